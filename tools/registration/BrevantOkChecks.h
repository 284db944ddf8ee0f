#pragma once
// CBrevantOkChecks: what the main dialog's Ok checks before anything is
// written, without a screen. The dialog answers the questions through
// CBrevantOkSubject (over its pages); the checks give the joined messages
// and the page and control that take the focus for the first finding.
//
// Two tables run in order: records left unsaved on the record pages (asked
// about, Yes goes on), then the field checks (refused). The reference's three
// parts must also have their shape before the project is created or renamed
// under it or a folder is made of it: professional number 1 to 35 letters or
// digits, serial number 1 to 5 digits, year 4 digits.

#include <QString>

#include <ctime>
#include <string>

// The pages of the main sheet.
enum : int { BREVANT_PAGE_PROJECT = 0, BREVANT_PAGE_MEMBERS = 1 };
// The nested pages of the project information page, and the general page of
// the member information page's sheet.
enum : int { BREVANT_NESTED_NONE = -1, BREVANT_NESTED_LAND_LOTS = 0, BREVANT_NESTED_ADDRESS = 1,
             BREVANT_NESTED_MEMBER_GENERAL = 0 };

// Controls the checks focus.
enum : int {
    IDC_BREVANT_PROF_NO = 1000,
    IDC_BREVANT_SERIAL_NO = 1001,
    IDC_BREVANT_YEAR = 1002,
    IDC_BREVANT_TITLE = 1004,
    IDC_BREVANT_COMPLETE_DATE = 1006,
    IDC_BREVANT_CLASSIFICATION = 1007,
    IDC_BREVANT_LAND_OWNERSHIP = 1008,
    IDC_BREVANT_COORDINATOR = 1010,
    IDC_BREVANT_RECORD_ENTRY = 1012,
    IDC_BREVANT_MUKIM_TS = 1018,
    IDC_BREVANT_MEMBER_NAME = 1032,
    IDC_BREVANT_CATEGORY = 1054,
};

struct CBrevantFocus {
    int nPage = -1;
    int nNested = BREVANT_NESTED_NONE;
    int nControl = 0;
    bool operator==(const CBrevantFocus&) const = default;
};

struct CBrevantCheckResult {
    // Each finding's message followed by "\n"; empty when every check passed.
    std::string strText;
    // Where the first finding is shown.
    CBrevantFocus focus;
    bool Failed() const { return !strText.empty(); }
};

// What the checks ask of the pages, in the order they ask it.
class CBrevantOkSubject {
public:
    virtual ~CBrevantOkSubject() = default;

    // Records left unsaved.
    virtual bool MemberRecordPending() = 0;
    virtual bool LandLotRecordPending() = 0;
    virtual bool AddressRecordPending() = 0;

    // Project fields whose characters or length their controls refuse (a line
    // break in the title, an over-long loaded text): true with the findings
    // (each followed by "\n") and the place of the first. Asked before the
    // field checks.
    virtual bool FieldContentsRefused(std::string& strMessage, CBrevantFocus& focus)
    {
        (void)strMessage;
        (void)focus;
        return false;
    }

    virtual QString ProfessionalNumber() = 0;
    virtual QString SerialNumber() = 0;
    virtual QString Year() = 0;
    // The title without white space at both ends; the page keeps it trimmed.
    virtual QString TrimTitle() = 0;
    virtual std::time_t Commencement() = 0;
    virtual std::time_t Completion() = 0;
    virtual QString Category() = 0;
    virtual QString Classification() = 0;
    virtual QString LandOwnership() = 0;
    virtual int LandLotCount() = 0;
    virtual int AddressCount() = 0;
    virtual int RoadCount() = 0;
    virtual int MemberCount() = 0;
    virtual bool HasCoordinator() = 0;
    // Rewrites the professional number from the co-ordinator's role; false
    // when no co-ordinator row has a role table.
    virtual bool ApplyCoordinatorPrefix() = 0;
};

class CBrevantOkChecks {
public:
    // The unsaved records; a failed result's text ends with the question
    // whether to discard them and go on.
    static CBrevantCheckResult CheckPendingRecords(CBrevantOkSubject& subject);
    // The field checks in table order, the first finding deciding the focus;
    // then the reference's shape once more, since the co-ordinator check may
    // have rewritten the professional number.
    static CBrevantCheckResult CheckFields(CBrevantOkSubject& subject);

    // 0 when the three parts have their shape, else the control of the first
    // part that has not.
    static int CheckReference(const QString& strProfNo, const QString& strSerialNo, const QString& strYear);
};
