/*
 * Builds the surroundings in which the member pages run under test: icons, message texts, code
 * tables on disk and a dialog around the pages. A test that needs real code rows holds the
 * fixture, which writes them into a fresh folder and then opens the code tables; one that needs
 * only lookups uses the in-memory codes, which follow the same three roles. The host dialog hands
 * its pages a small road list of its own and answers their co-ordinator question from a member
 * that the test sets.
 */
#include "MembersTestSupport.h"

#include "CodeRows.h"
#include "InfoTipWnd.h"
#include "TestEnvironment.h"
#include "UikitModule.h"
#include "XLVSdk.h"

#include <QStyle>

#include <iterator>

namespace {

const CLvsdkSegment g_segment("memtest");

}  // namespace

// The icon loader is set only when EnsureTestApplication answers true; otherwise the function
// leaves at once.
void EnsureApplication()
{
    if (!EnsureTestApplication())
        return;
    // The style is asked at each call, not kept. An id other than the two gets an empty icon.
    SetIconLoader([](int id) {
        QStyle* style = QApplication::style();
        return id == 184 ? style->standardIcon(QStyle::SP_FileDialogNewFolder)
               : id == 173 ? style->standardIcon(QStyle::SP_TrashIcon)
                           : QIcon();
    });
}

void RegisterMemberStrings()
{
    // Static, so that pointers to the entries stay valid after the function returns.
    static const XLVStringEntry registration[] = {
        {113, "Confirm delete selected record?"},
        {125, "Invalid email address"},
        {126, "Member's project role is required"},
        {127, "Professional number is mandatory for this role"},
        {130, "Member name is mandatory"},
        {131, "Member's ID info is required"},
        {132, "Invalid NRIC number"},
        {133, "Road name is mandatory for formatted address"},
        {134, "Postal code is mandatory for formatted address"},
        {135, "Invalid postal code"},
        {136, "Line 1 is mandatory for unformatted address"},
        {137, "Invalid alternate email address"},
        {138, "Telephone or mobile number is required for project coordinator"},
        {154, "Duplicate record detected. Please verify data"},
        {155, "NRIC No./ Passport No. and Country must be unique to each member"},
        {156, "Country is mandatory"},
        {158, "Member project role is mandatory"},
        {159, "Invalid telephone number"},
        {160, "Invalid telephone extension number"},
        {161, "Invalid fax number"},
        {162, "Invalid mobile phone number"},
        {163, "Invalid page number"},
        {177, "The member cannot be the Project Co-ordinator. Check the member roles."},
        {1033, "Click to enter NRIC number"},
        {1042, "Tick if member is project coordinator. Must be a PE/Arch/RS"},
        {1047, "Mandatory for Project Coordinator. Max. 12 digits"},
        {1060, "List of project roles added [MANDATORY]. Click on record to edit"},
    };
    RegisterStringTable("", registration, static_cast<int>(std::size(registration)));
    // The same text can have another id here: the 12-digit hint is 1041 in this table and 1047 in
    // the one above.
    static const XLVStringEntry contacts[] = {
        {125, "Invalid email address"},
        {130, "Member name is mandatory"},
        {132, "Invalid NRIC number"},
        {135, "Invalid postal code"},
        {137, "Invalid alternate email address"},
        {1041, "Mandatory for Project Coordinator. Max. 12 digits"},
    };
    RegisterStringTable("VarnelContacts", contacts, static_cast<int>(std::size(contacts)));
}

// The match is exact, case included. "ARCHITECT" gives "ARCH", from which the two lookups below
// give "ARCH" and "A"; "DEVELOPER" gives "DEV", for which both give an empty string.
std::string CFakeMemberCodes::GetRoleCode(const std::string& description)
{
    if (description == "ARCHITECT")
        return "ARCH";
    if (description == "PROFESSIONAL ENGINEER")
        return "PE";
    if (description == "DEVELOPER")
        return "DEV";
    return "";
}

std::string CFakeMemberCodes::GetProjectCoordinatorCode(const std::string& code)
{
    return code == "ARCH" || code == "PE" ? code : "";
}

std::string CFakeMemberCodes::GetProjectPrefixDescription(const std::string& code)
{
    return code == "ARCH" ? "A" : code == "PE" ? "E" : "";
}

CCodeTablesFixture::CCodeTablesFixture()
{
    EnsureApplication();
    // The folder comes before the rows, because it supplies the path of the database they are
    // written to.
    m_app = std::make_unique<CFreshAppFolder>(true);
    const std::filesystem::path db = m_app->Database();
    AddRoads(db, {{"R01", "ORCHARD ROAD"}, {"R02", "BEACH ROAD"}, {"R03", "ANG MO KIO AVENUE 3"}});
    // The developer has a role row but no qualified-person or prefix row, which matches the empty
    // answers of CFakeMemberCodes.
    AddCodes(db, {{"MEMBER_ROLE_CODE", "ARCH", "ARCHITECT"},
                  {"MEMBER_ROLE_CODE", "PE", "PROFESSIONAL ENGINEER"},
                  {"MEMBER_ROLE_CODE", "DEV", "DEVELOPER"},
                  {"QUALIFIED_PERSON_CODE", "ARCH", "Architect"},
                  {"QUALIFIED_PERSON_CODE", "PE", "Professional Engineer"},
                  {"PROJECT_PREFIX_CODE", "ARCH", "A"},
                  {"PROJECT_PREFIX_CODE", "PE", "E"}});
    AddCountries(db, {"Singapore", "Malaysia", "Brunei"});
    // Called for its effect alone, and only after all rows are written.
    CAppDB::GetAppDB();
}

CCodeTablesFixture::~CCodeTablesFixture()
{
    // The code tables are reset while the folder object still exists; it is let go afterwards.
    CAppDB::GetAppDB().Reset();
    m_app.reset();
}

CMemberHostDialog::CMemberHostDialog(EMemberVariant variant)
    : CToolTipDialog(130),
      m_variant(variant),
      m_roadRows(2, 2),
      m_general(variant, this, this),
      m_address(variant, this),
      m_contact(variant, this),
      m_pSheet(new CToolTipPropertySheet(this, this))
{
    // Set before MapDialogRect is used below, since that measures the window's font.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The first index is the column (code, name) and the second the row, so the list reads BEACH
    // ROAD, then ORCHARD ROAD.
    m_roadRows.Cell(0, 0) = std::string("R02");
    m_roadRows.Cell(1, 0) = std::string("BEACH ROAD");
    m_roadRows.Cell(0, 1) = std::string("R01");
    m_roadRows.Cell(1, 1) = std::string("ORCHARD ROAD");
    m_roads.SetArray(&m_roadRows);
    m_address.SetRoadSource(&m_roads);
    m_pSheet->AddPage(&m_general);
    m_pSheet->AddPage(&m_address);
    m_pSheet->AddPage(&m_contact);
    m_pSheet->setGeometry(MapDialogRect(0, 0, 392, 164));
    resize(m_pSheet->size());
    move(40, 40);
}

CMemberHostDialog::~CMemberHostDialog()
{
    // Runs before the member pages are destroyed, so the sheet goes while its pages exist. Left to
    // a Qt parent, it would go only in the base class, after them.
    delete m_pSheet;
}

bool CMemberHostDialog::OnInitDialog()
{
    const bool result = CToolTipDialog::OnInitDialog();
    CreateInfoTip(this);
    return result;
}

void CMemberHostDialog::AddTools(QWidget* pWnd)
{
    // Bound to this call: the scope ends once the base has added the tools.
    const CStringModuleScope scope(MemberStringModule(m_variant));
    CToolTipDialog::AddTools(pWnd);
}

std::string CMemberHostDialog::FindCoordinator(bool)
{
    // Counts the calls for the tests. The argument makes no difference to the answer.
    ++m_nFindCalls;
    return m_coordinator;
}
