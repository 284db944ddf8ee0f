#pragma once
// A calendar date and time with the three states the suite's records need:
// a valid value, an invalid one (a text that could not be read, a value out of
// range) and null (a date column without a value).

#include <compare>
#include <optional>
#include <string>

class CDateTime {
public:
    enum class Status { Valid, Invalid, Null };

    // A null date.
    CDateTime() = default;
    // Set from parts; values out of range give the invalid status.
    CDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static CDateTime Null() { return CDateTime(); }
    static CDateTime Invalid();
    // The local time now, to the second.
    static CDateTime GetCurrentTime();

    // Sets from parts; false (and the invalid status) when a part is out of range.
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    void SetStatus(Status status) { m_status = status; }

    Status GetStatus() const { return m_status; }
    bool IsValid() const { return m_status == Status::Valid; }
    bool IsNull() const { return m_status == Status::Null; }

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }
    // 1 Sunday to 7 Saturday.
    int GetDayOfWeek() const;

    // strftime-like: %d %m %Y %y %H %M %S %b (English month abbreviation),
    // %B (full English month name), %%. Empty for a date that is not valid.
    std::string Format(const std::string& format) const;

    // The storage form of the local database: "YYYY-MM-DD HH:MM:SS".
    std::string ToIso() const;
    // Reads the storage form (a date alone is midnight); nullopt when malformed.
    static std::optional<CDateTime> FromIso(const std::string& text);

    // Seconds since 1970-01-01 00:00:00, the date taken as UTC (for differences).
    long long ToSerialSeconds() const;
    static CDateTime FromSerialSeconds(long long seconds);
    CDateTime AddSeconds(long long seconds) const { return FromSerialSeconds(ToSerialSeconds() + seconds); }

    // Valid dates compare by value; a date that is not valid compares below every valid one.
    bool operator==(const CDateTime& other) const;
    std::strong_ordering operator<=>(const CDateTime& other) const;

    static int DaysInMonth(int year, int month);

private:
    Status m_status = Status::Null;
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
};

// English month abbreviations "Jan".."Dec" (index 1..12); "" outside.
const char* MonthAbbreviation(int month);
