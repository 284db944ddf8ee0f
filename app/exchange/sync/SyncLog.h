#pragma once
// The sync log: the text file "SyncLog.txt" in the document's Temp folder into
// which the synchronisation driver, the submission preparation and the kinds
// write what they do. Each run creates it anew; the program's texts go into it
// exactly as given (they carry their own "\n"), through a 4096-byte buffer.
//
// The values in a line (names and texts the service sent) are written escaped
// (EscapeLogText): a line feed, a carriage return, a line separator or a
// control of text direction in one would otherwise put lines of the service's
// making into the log and into the summary that shows it. A line is therefore
// written as a format of the program's with its values (Write), never as a
// text formatted beforehand. The format is checked against its values when
// the program is compiled, and each value is written by its own type, so no
// value can be read as another.

#include <array>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace synclogformat {

// What a conversion of a format takes.
enum class EValue { Integer, Floating, Text, Pointer, Unfit };

// One conversion after its '%': flags, a width ("*" or digits), a precision
// ("." then "*" or digits), a length and the conversion character. The
// character is '\0' for what this log does not write: a positional argument
// ("%1$s"), "%n", a wide text, an unknown or unfinished conversion.
struct CConversion {
    std::string_view flags, width, precision, length;
    char cConversion = '\0';
    std::size_t nSize = 0;  // characters after the '%'
};

constexpr bool IsIn(std::string_view set, char c)
{
    return set.find(c) != std::string_view::npos;
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr EValue ValueOfConversion(char c)
{
    if (IsIn("diouxXc", c))
        return EValue::Integer;
    if (IsIn("fFeEgGaA", c))
        return EValue::Floating;
    if (c == 's')
        return EValue::Text;
    if (c == 'p')
        return EValue::Pointer;
    return EValue::Unfit;
}

constexpr CConversion ReadConversion(std::string_view spec)
{
    CConversion conversion;
    std::size_t i = 0;
    const auto take = [&](auto belongs) {
        const std::size_t start = i;
        while (i < spec.size() && belongs(spec[i]))
            ++i;
        return spec.substr(start, i - start);
    };
    const auto takeNumber = [&] { return i < spec.size() && spec[i] == '*' ? spec.substr(i++, 1) : take(IsDigit); };
    if (!spec.empty() && spec[0] == '%') {
        conversion.cConversion = '%';
        conversion.nSize = 1;
        return conversion;
    }
    conversion.flags = take([](char c) { return IsIn("-+ #0", c); });
    conversion.width = takeNumber();
    if (i < spec.size() && spec[i] == '.') {
        ++i;
        conversion.precision = takeNumber();
        if (conversion.precision.empty())
            conversion.precision = "0";  // "%.s" as printf reads it
    }
    conversion.length = take([](char c) { return IsIn("hlLqjzt", c); });
    if (i == spec.size())
        return conversion;
    const char c = spec[i++];
    conversion.nSize = i;
    const std::string_view length = conversion.length;
    const EValue value = ValueOfConversion(c);
    const bool bLengthFits =
        length.empty() ||
        (value == EValue::Integer && c != 'c' &&
         (length == "hh" || length == "h" || length == "l" || length == "ll" || length == "q" || length == "j" ||
          length == "z" || length == "t")) ||
        (value == EValue::Floating && (length == "l" || length == "L"));
    if (value != EValue::Unfit && bLengthFits)
        conversion.cConversion = c;
    return conversion;
}

// What a value of type T is to a conversion.
template <typename T>
constexpr EValue ValueOfType()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_integral_v<U>)
        return EValue::Integer;
    else if constexpr (std::is_floating_point_v<U>)
        return EValue::Floating;
    else if constexpr (std::is_convertible_v<const U&, std::string_view>)
        return EValue::Text;
    else if constexpr (std::is_pointer_v<std::decay_t<U>> || std::is_null_pointer_v<U>)
        return EValue::Pointer;
    else
        return EValue::Unfit;
}

// True when each conversion has its value, of its kind, and no value is left
// over; a "*" width or precision takes an integer value of its own.
constexpr bool FormatFits(std::string_view format, std::initializer_list<EValue> values)
{
    const EValue* next = values.begin();
    const auto take = [&](EValue wanted) { return next != values.end() && *next++ == wanted; };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        const CConversion conversion = ReadConversion(format.substr(i + 1));
        if (conversion.cConversion == '\0')
            return false;
        i += conversion.nSize;
        if (conversion.cConversion == '%')
            continue;
        if ((conversion.width == "*" && !take(EValue::Integer)) ||
            (conversion.precision == "*" && !take(EValue::Integer)) ||
            !take(ValueOfConversion(conversion.cConversion)))
            return false;
    }
    return next == values.end();
}

// Never defined: a format that does not fit its values calls it, and so
// cannot be compiled.
void FormatDoesNotFitItsValues();

// A format of the program's (a literal), checked against the types of the
// values it is written with.
template <typename... Args>
class CFormat {
public:
    template <std::size_t N>
    consteval CFormat(const char (&format)[N]) : m_text(format, N - 1)
    {
        if (!FormatFits(m_text, {ValueOfType<Args>()...}))
            FormatDoesNotFitItsValues();
    }
    std::string_view Text() const { return m_text; }

private:
    std::string_view m_text;
};

// A value as the line is written with it: an integer both as its type's
// signed and unsigned form (as printf reads it under d or under u, x, o).
struct CValue {
    long long nSigned = 0;
    unsigned long long nUnsigned = 0;
    double dValue = 0;
    long double ldValue = 0;
    bool bLongDouble = false;
    const void* pValue = nullptr;
    std::string_view text;
};

template <typename T>
CValue MakeValue(const T& value)
{
    CValue made;
    if constexpr (std::is_integral_v<T>) {
        const auto promoted = +value;
        using P = decltype(promoted);
        made.nSigned = static_cast<long long>(static_cast<std::make_signed_t<P>>(promoted));
        made.nUnsigned = static_cast<unsigned long long>(static_cast<std::make_unsigned_t<P>>(promoted));
    } else if constexpr (std::is_same_v<T, long double>) {
        made.ldValue = value;
        made.bLongDouble = true;
    } else if constexpr (std::is_floating_point_v<T>) {
        made.dValue = value;
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        const char* text = value;
        made.text = text != nullptr ? text : "(null)";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        made.text = value;
    } else {
        made.pValue = static_cast<const void*>(value);
    }
    return made;
}

}  // namespace synclogformat

inline constexpr char SYNC_LOG_FILE[] = "SyncLog.txt";

class CSyncLog {
public:
    static constexpr std::size_t BufferSize = 4096;

    CSyncLog() = default;
    ~CSyncLog();
    CSyncLog(const CSyncLog&) = delete;
    CSyncLog& operator=(const CSyncLog&) = delete;

    // Creates the file anew for its user only (0600), emptying one an earlier
    // run left, and opens it for reading and writing. False when it cannot be
    // made (a link standing at its place is not followed).
    bool Create(const std::filesystem::path& path);
    bool IsOpen() const { return m_fd >= 0; }
    const std::filesystem::path& GetPath() const { return m_path; }

    // Writes the format's own text exactly, without a line end of its own,
    // and each value in its place as printf would put it, a text value (%s,
    // %c) escaped. The format is the program's, a literal, and must fit its
    // values: flags, widths and precisions (also "*"), the lengths of
    // printf and d i o u x X c s p f F e E g G a A %. A positional argument
    // or %n does not compile. A precision cuts a text before it is escaped,
    // never an escape in two; a value is written as its own type holds it,
    // whatever length the conversion names.
    template <typename... Args>
    void Write(synclogformat::CFormat<std::type_identity_t<Args>...> format, const Args&... args)
    {
        // One more than the values, so that a line without any has an array too.
        const synclogformat::CValue values[] = {synclogformat::MakeValue(args)..., synclogformat::CValue{}};
        WriteFormatted(format.Text(), std::span<const synclogformat::CValue>(values, sizeof...(Args)));
    }
    // Writes a text of the program's exactly (a fixed line held in a table).
    void WriteText(std::string_view text);
    // Writes the buffer out; false when the file refused something written so far.
    bool Flush();
    // Flushes, then reads the whole file from its start as lines (a line ends
    // at "\n", which is not part of it; a last line without one counts too).
    bool ReadLines(std::vector<std::string>& lines);
    // Flushes and closes the file; it stays on disk.
    bool Close();
    // The length of what was written so far, and taking back everything
    // written after such a length (a kind whose file turned out unreadable
    // midway leaves no lines).
    long long Tell() const;
    bool Rewind(long long nLength);

private:
    void WriteFormatted(std::string_view format, std::span<const synclogformat::CValue> values);

    int m_fd = -1;
    std::filesystem::path m_path;
    std::array<char, BufferSize> m_buffer{};
    std::size_t m_nUsed = 0;
    bool m_bFailed = false;
};
