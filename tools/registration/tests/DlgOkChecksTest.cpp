// The main dialog's Ok check tables: records left unsaved, then the field
// checks, with the messages in table order and the focus of the first; and
// the reference's shape.
#include "RegistrationTestSupport.h"

#include "BrevantOkChecks.h"
#include "BrevantStrings.h"
#include "XLVSdk.h"

#include <gtest/gtest.h>

using namespace brevant_test;

namespace {

// A project that passes every check; each case changes what it tests.
class CFakeSubject final : public CBrevantOkSubject {
public:
    bool MemberRecordPending() override { return bMemberPending; }
    bool LandLotRecordPending() override { return bLandPending; }
    bool AddressRecordPending() override { return bAddressPending; }
    QString ProfessionalNumber() override { return strProfNo; }
    QString SerialNumber() override { return strSerial; }
    QString Year() override { return strYear; }
    // Trims the stored title and not just the returned copy, so a test can see afterwards that the
    // check has cleaned the field.
    QString TrimTitle() override
    {
        strTitle = strTitle.trimmed();
        return strTitle;
    }
    std::time_t Commencement() override { return commence; }
    std::time_t Completion() override { return complete; }
    QString Category() override { return strCategory; }
    QString Classification() override { return strClassification; }
    QString LandOwnership() override { return strLandOwnership; }
    int LandLotCount() override { return nLandLots; }
    int AddressCount() override { return nAddresses; }
    int RoadCount() override { return nRoads; }
    int MemberCount() override { return nMembers; }
    bool HasCoordinator() override { return bCoordinator; }
    // Stands in for the step that writes the co-ordinator's number into the reference. Without a
    // role table it fails and leaves the number alone; otherwise it overwrites whatever was there.
    // The calls are counted in both cases.
    bool ApplyCoordinatorPrefix() override
    {
        ++nPrefixCalls;
        if (!bRoleTable)
            return false;
        strProfNo = strCoordinatorNumber;
        return true;
    }

    bool bMemberPending = false;
    bool bLandPending = false;
    bool bAddressPending = false;
    QString strProfNo = QStringLiteral("E123");
    QString strSerial = QStringLiteral("7");
    QString strYear = QStringLiteral("2026");
    // The blanks at both ends let a test see whether the title was trimmed.
    QString strTitle = QStringLiteral("  Two houses  ");
    std::time_t commence = 1767225600;
    // One day, 86400 seconds, after the commencement.
    std::time_t complete = 1767225600 + 86400;
    QString strCategory = QStringLiteral("NEW ERECTION");
    QString strClassification = QStringLiteral("RESIDENTIAL");
    QString strLandOwnership = QStringLiteral("PRIVATE LAND");
    // One land lot is enough for the site check, so with no addresses or roads a case needs to
    // change just this count to make it fail.
    int nLandLots = 1;
    int nAddresses = 0;
    int nRoads = 0;
    int nMembers = 1;
    bool bCoordinator = true;
    bool bRoleTable = true;
    // The same as strProfNo, so applying the co-ordinator changes nothing unless a test sets one
    // of the two.
    QString strCoordinatorNumber = QStringLiteral("E123");
    int nPrefixCalls = 0;
};

// The checks end each message with a line break, also the last, so expected texts are built by
// plain joining.
std::string Text(unsigned id)
{
    return GetRCString(id) + "\n";
}

class DlgOkChecks : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so the call is repeated, and a test that is run
    // alone through a filter has its application too.
    DlgOkChecks()
    {
        EnsureApplication();
    }
};

// The three places share control 1012 and differ by page and nested page, so a focus has to be
// compared as a whole.
constexpr CBrevantFocus kMembers1012{BREVANT_PAGE_MEMBERS, BREVANT_NESTED_NONE, 1012};
constexpr CBrevantFocus kLandLots1012{BREVANT_PAGE_PROJECT, BREVANT_NESTED_LAND_LOTS, 1012};
constexpr CBrevantFocus kAddress1012{BREVANT_PAGE_PROJECT, BREVANT_NESTED_ADDRESS, 1012};

}  // namespace

TEST_F(DlgOkChecks, UnsavedRecordsAreListedInOrderWithTheQuestionLast)
{
    struct CCase {
        const char* name;
        bool member, land, address;
        std::vector<unsigned> messages;
        CBrevantFocus focus;
    };
    // The order is member, land lot, address, which is not the order of the string numbers: all
    // three give 147, 145, 146. The focus goes with the first message, so land lot and address
    // together lead to the land lots.
    const CCase cases[] = {
        {"member", true, false, false, {147}, kMembers1012},
        {"land lot", false, true, false, {145}, kLandLots1012},
        {"address", false, false, true, {146}, kAddress1012},
        {"land lot and address", false, true, true, {145, 146}, kLandLots1012},
        {"all three", true, true, true, {147, 145, 146}, kMembers1012},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeSubject subject;
        subject.bMemberPending = c.member;
        subject.bLandPending = c.land;
        subject.bAddressPending = c.address;
        const CBrevantCheckResult result = CBrevantOkChecks::CheckPendingRecords(subject);
        std::string expected;
        for (unsigned id : c.messages)
            expected += Text(id);
        // The closing question appears once, however many records are pending.
        expected += Text(148);
        EXPECT_EQ(result.strText, expected);
        EXPECT_EQ(result.focus, c.focus);
    }
    // With nothing pending there must be no result at all, not the question by itself.
    CFakeSubject clean;
    EXPECT_FALSE(CBrevantOkChecks::CheckPendingRecords(clean).Failed());
}

TEST_F(DlgOkChecks, EachFieldCheckHasItsMessageAndFocus)
{
    // change breaks one thing in a project that otherwise passes, so the expected text is a single
    // message.
    struct CCase {
        const char* name;
        std::function<void(CFakeSubject&)> change;
        unsigned message;
        CBrevantFocus focus;
    };
    // An empty serial number and an empty year share message 114 and differ by control, 1001 or
    // 1002. A commencement one second after the completion is already too late. A co-ordinator
    // without a role table is reported just like a missing one.
    const CCase cases[] = {
        {"serial empty", [](CFakeSubject& s) { s.strSerial.clear(); }, 114, {BREVANT_PAGE_PROJECT, -1, 1001}},
        {"year empty", [](CFakeSubject& s) { s.strYear.clear(); }, 114, {BREVANT_PAGE_PROJECT, -1, 1002}},
        {"title blank", [](CFakeSubject& s) { s.strTitle = QStringLiteral(" \t "); }, 115,
         {BREVANT_PAGE_PROJECT, -1, 1004}},
        {"completion before commencement", [](CFakeSubject& s) { s.commence = s.complete + 1; }, 116,
         {BREVANT_PAGE_PROJECT, -1, 1006}},
        {"no category", [](CFakeSubject& s) { s.strCategory.clear(); }, 117, {BREVANT_PAGE_PROJECT, -1, 1054}},
        {"no classification", [](CFakeSubject& s) { s.strClassification.clear(); }, 118,
         {BREVANT_PAGE_PROJECT, -1, 1007}},
        {"no land ownership", [](CFakeSubject& s) { s.strLandOwnership.clear(); }, 119,
         {BREVANT_PAGE_PROJECT, -1, 1008}},
        {"no land lot, address or road", [](CFakeSubject& s) { s.nLandLots = 0; }, 120,
         {BREVANT_PAGE_PROJECT, BREVANT_NESTED_LAND_LOTS, 1018}},
        {"no member", [](CFakeSubject& s) { s.nMembers = 0; }, 121,
         {BREVANT_PAGE_MEMBERS, BREVANT_NESTED_MEMBER_GENERAL, 1032}},
        {"no co-ordinator", [](CFakeSubject& s) { s.bCoordinator = false; }, 143, {BREVANT_PAGE_MEMBERS, -1, 1010}},
        {"co-ordinator without a role table", [](CFakeSubject& s) { s.bRoleTable = false; }, 143,
         {BREVANT_PAGE_MEMBERS, -1, 1010}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeSubject subject;
        c.change(subject);
        const CBrevantCheckResult result = CBrevantOkChecks::CheckFields(subject);
        // The whole text is compared, so a change that also set off another check would fail here.
        EXPECT_EQ(result.strText, Text(c.message));
        EXPECT_EQ(result.focus, c.focus);
    }
}

TEST_F(DlgOkChecks, SeveralFindingsAreJoinedInTableOrderAndTheFirstTakesTheFocus)
{
    CFakeSubject subject;
    // The fields are cleared in another order than their messages appear, which shows that the
    // order comes from the table of checks.
    subject.strLandOwnership.clear();
    subject.strClassification.clear();
    subject.strTitle.clear();
    subject.nMembers = 0;
    const CBrevantCheckResult result = CBrevantOkChecks::CheckFields(subject);
    EXPECT_EQ(result.strText, Text(115) + Text(118) + Text(119) + Text(121));
    // The title is the first finding, so it gets the focus, although the last one is on the member
    // page.
    EXPECT_EQ(result.focus, (CBrevantFocus{BREVANT_PAGE_PROJECT, -1, 1004}));
}

TEST_F(DlgOkChecks, PassingChecksTrimTheTitleAndAcceptEqualDatesAndRoadsAlone)
{
    CFakeSubject subject;
    // Equal dates pass; the completion is refused just when it is earlier. Below, a single road
    // replaces the land lot as the site.
    subject.complete = subject.commence;
    subject.nLandLots = 0;
    subject.nRoads = 1;
    EXPECT_FALSE(CBrevantOkChecks::CheckFields(subject).Failed());
    EXPECT_EQ(subject.strTitle.toStdString(), "Two houses");
    // One pass over the checks applies the co-ordinator once, although other checks look at the
    // co-ordinator as well.
    EXPECT_EQ(subject.nPrefixCalls, 1);
}

TEST_F(DlgOkChecks, CoordinatorFillsAnEmptyProfessionalNumberForTheNextOk)
{
    CFakeSubject subject;
    subject.strProfNo.clear();
    // The empty number is reported, and the same call then fills it in from the co-ordinator. The
    // finding stands, so the user sees the new number before a second Ok accepts it.
    CBrevantCheckResult first = CBrevantOkChecks::CheckFields(subject);
    EXPECT_EQ(first.strText, Text(114));
    EXPECT_EQ(first.focus, (CBrevantFocus{BREVANT_PAGE_PROJECT, -1, 1000}));
    EXPECT_EQ(subject.strProfNo.toStdString(), "E123");
    EXPECT_FALSE(CBrevantOkChecks::CheckFields(subject).Failed());
}

TEST_F(DlgOkChecks, NoCoordinatorIsReportedOnce)
{
    CFakeSubject subject;
    // Both causes of message 143 are set, no co-ordinator and no role table, and the text must
    // still hold it once.
    subject.bCoordinator = false;
    subject.bRoleTable = false;
    EXPECT_EQ(CBrevantOkChecks::CheckFields(subject).strText, Text(143));
}

TEST_F(DlgOkChecks, ReferenceMustHaveItsShape)
{
    struct CCase {
        const char* name;
        const char* profNo;
        const char* serial;
        const char* year;
        // The control of the first part that is wrong, 1000 for the professional number, 1001 for
        // the serial number or 1002 for the year; 0 when all three are right.
        int nBad;
    };
    // The cases keep pointers from c_str, so both strings have to live, unchanged, as long as the
    // table.
    const std::string longest(35, '9');
    const std::string tooLong(36, '9');
    // The limits are tried from both sides: "00007" passes and "123456" does not, "2026" passes
    // and "02" does not. Slashes and dots are refused in the professional number, as is a letter
    // outside ASCII, written here as its two UTF-8 bytes.
    const CCase cases[] = {
        {"plain", "E123", "7", "2026", 0},
        {"35 characters", longest.c_str(), "00007", "2026", 0},
        {"slash", "PE/12", "7", "2026", 1000},
        {"path climb", "../x", "7", "2026", 1000},
        {"36 characters", tooLong.c_str(), "7", "2026", 1000},
        {"blank inside", "E 12", "7", "2026", 1000},
        {"non-ASCII letter", "E\xc3\xa9", "7", "2026", 1000},
        {"serial with a letter", "E123", "12a", "2026", 1001},
        {"serial of six digits", "E123", "123456", "2026", 1001},
        {"two-digit year", "E123", "7", "02", 1002},
        {"year with a letter", "E123", "7", "20x6", 1002},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CBrevantOkChecks::CheckReference(QString::fromUtf8(c.profNo), QString::fromUtf8(c.serial),
                                                   QString::fromUtf8(c.year)),
                  c.nBad);
        CFakeSubject subject;
        subject.strProfNo = QString::fromUtf8(c.profNo);
        // CheckFields lets the co-ordinator overwrite the number. Left at "E123", it would replace
        // the value under test with one that passes.
        subject.strCoordinatorNumber = subject.strProfNo;
        subject.strSerial = QString::fromUtf8(c.serial);
        subject.strYear = QString::fromUtf8(c.year);
        const CBrevantCheckResult result = CBrevantOkChecks::CheckFields(subject);
        EXPECT_EQ(result.Failed(), c.nBad != 0);
        // All three parts share one message, so the control is what tells which of them was
        // refused.
        if (c.nBad != 0) {
            EXPECT_EQ(result.strText, Text(114));
            EXPECT_EQ(result.focus.nControl, c.nBad);
        }
    }
}

TEST_F(DlgOkChecks, ProfessionalNumberRewrittenByTheCoordinatorIsCheckedToo)
{
    CFakeSubject subject;
    // The number starts as "E123", which passes, and turns bad when the co-ordinator is applied.
    // Checking it just before that step would let "E/../1" through.
    subject.strCoordinatorNumber = QStringLiteral("E/../1");
    const CBrevantCheckResult result = CBrevantOkChecks::CheckFields(subject);
    EXPECT_EQ(result.strText, Text(114));
    EXPECT_EQ(result.focus, (CBrevantFocus{BREVANT_PAGE_PROJECT, -1, 1000}));
}
