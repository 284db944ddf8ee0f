/*
 * Turns the answers of a CBrevantOkSubject into one message text and one place to focus. Findings
 * collect, so the user sees them together; only refused field contents are returned alone.
 * CheckFields is more than a reading pass: it has the subject trim the title and rewrite the
 * professional number, so the order of its questions matters.
 */
#include "BrevantOkChecks.h"

#include "BrevantStrings.h"
#include "XLVSdk.h"

namespace {

// QChar::isDigit would also take the digits of other scripts, which the reference must not hold.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetterOrDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// An empty text passes, so CheckReference tests the length itself.
bool AllOf(const QString& text, bool (*pred)(QChar))
{
    for (const QChar c : text) {
        if (!pred(c))
            return false;
    }
    return true;
}

// Appends a finding; the first one decides the focus.
void Add(CBrevantCheckResult& result, unsigned nString, const CBrevantFocus& focus)
{
    // The text doubles as the marker for the first finding, so this test has to come before the
    // append.
    if (result.strText.empty())
        result.focus = focus;
    result.strText += GetRCString(nString) + "\n";
}

CBrevantFocus Project(int nControl, int nNested = BREVANT_NESTED_NONE)
{
    return CBrevantFocus{BREVANT_PAGE_PROJECT, nNested, nControl};
}

CBrevantFocus Members(int nControl, int nNested = BREVANT_NESTED_NONE)
{
    return CBrevantFocus{BREVANT_PAGE_MEMBERS, nNested, nControl};
}

}  // namespace

// The result serves as both flag and target: "AB12", "123", "24" gives IDC_BREVANT_YEAR, because
// the year needs exactly four digits.
int CBrevantOkChecks::CheckReference(const QString& strProfNo, const QString& strSerialNo, const QString& strYear)
{
    if (strProfNo.isEmpty() || strProfNo.size() > 35 || !AllOf(strProfNo, IsAsciiLetterOrDigit))
        return IDC_BREVANT_PROF_NO;
    if (strSerialNo.isEmpty() || strSerialNo.size() > 5 || !AllOf(strSerialNo, IsAsciiDigit))
        return IDC_BREVANT_SERIAL_NO;
    if (strYear.size() != 4 || !AllOf(strYear, IsAsciiDigit))
        return IDC_BREVANT_YEAR;
    return 0;
}

CBrevantCheckResult CBrevantOkChecks::CheckPendingRecords(CBrevantOkSubject& subject)
{
    CBrevantCheckResult result;
    if (subject.MemberRecordPending())
        Add(result, IDS_BREVANT_MEMBER_PENDING, Members(IDC_BREVANT_RECORD_ENTRY));
    if (subject.LandLotRecordPending())
        Add(result, IDS_BREVANT_LAND_LOT_PENDING, Project(IDC_BREVANT_RECORD_ENTRY, BREVANT_NESTED_LAND_LOTS));
    if (subject.AddressRecordPending())
        Add(result, IDS_BREVANT_ADDRESS_PENDING, Project(IDC_BREVANT_RECORD_ENTRY, BREVANT_NESTED_ADDRESS));
    // The question is added only after a finding; on its own it would make a passing result count
    // as failed. One pending record thus gives two messages.
    if (result.Failed())
        result.strText += GetRCString(IDS_BREVANT_DISCARD_AND_SAVE) + "\n";
    return result;
}

CBrevantCheckResult CBrevantOkChecks::CheckFields(CBrevantOkSubject& subject)
{
    CBrevantCheckResult result;
    std::string strRefused;
    CBrevantFocus refusedAt;
    // These findings already end in line breaks, so they are taken over whole instead of through
    // Add, and the checks below do not run.
    if (subject.FieldContentsRefused(strRefused, refusedAt)) {
        result.strText = strRefused;
        result.focus = refusedAt;
        return result;
    }

    if (const int nBad = CheckReference(subject.ProfessionalNumber(), subject.SerialNumber(), subject.Year()))
        Add(result, IDS_BREVANT_INVALID_REFERENCE, Project(nBad));
    if (subject.TrimTitle().isEmpty())
        Add(result, IDS_BREVANT_TITLE_MANDATORY, Project(IDC_BREVANT_TITLE));
    // Equal times pass; only a start later than the completion is a finding.
    if (subject.Commencement() > subject.Completion())
        Add(result, IDS_BREVANT_COMPLETION_DATE, Project(IDC_BREVANT_COMPLETE_DATE));
    if (subject.Category().isEmpty())
        Add(result, IDS_BREVANT_CATEGORY_MANDATORY, Project(IDC_BREVANT_CATEGORY));
    if (subject.Classification().isEmpty())
        Add(result, IDS_BREVANT_CLASSIFICATION_MANDATORY, Project(IDC_BREVANT_CLASSIFICATION));
    if (subject.LandOwnership().isEmpty())
        Add(result, IDS_BREVANT_LAND_OWNERSHIP_MANDATORY, Project(IDC_BREVANT_LAND_OWNERSHIP));
    // One entry of the three kinds is enough: counts of 0, 0 and 1 pass. When all are zero the
    // focus goes to the land lots page.
    if (subject.LandLotCount() == 0 && subject.AddressCount() == 0 && subject.RoadCount() == 0)
        Add(result, IDS_BREVANT_LAND_REQUIRED, Project(IDC_BREVANT_MUKIM_TS, BREVANT_NESTED_LAND_LOTS));
    if (subject.MemberCount() == 0)
        Add(result, IDS_BREVANT_MEMBER_REQUIRED, Members(IDC_BREVANT_MEMBER_NAME, BREVANT_NESTED_MEMBER_GENERAL));
    // Without a co-ordinator the second co-ordinator row fails as well; the
    // message is given once.
    const bool bCoordinator = subject.HasCoordinator();
    if (!bCoordinator)
        Add(result, IDS_BREVANT_NO_COORDINATOR, Members(IDC_BREVANT_COORDINATOR));
    // The call stands first in the condition so that it runs even without a co-ordinator or after
    // earlier findings; with the operands swapped, short-circuiting would skip it.
    if (!subject.ApplyCoordinatorPrefix() && bCoordinator)
        Add(result, IDS_BREVANT_NO_COORDINATOR, Members(IDC_BREVANT_COORDINATOR));

    // Asks for the number afresh, so a rewrite that leaves 36 characters is refused here. Running
    // only on a clean result keeps the reference message from appearing twice.
    if (!result.Failed()) {
        if (const int nBad = CheckReference(subject.ProfessionalNumber(), subject.SerialNumber(), subject.Year()))
            Add(result, IDS_BREVANT_INVALID_REFERENCE, Project(nBad));
    }
    return result;
}
