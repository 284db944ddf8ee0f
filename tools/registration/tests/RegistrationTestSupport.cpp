#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "BrevantStrings.h"
#include "CodeRows.h"
#include "Database.h"
#include "InfoTipWnd.h"
#include "ListCtrl.h"
#include "SortListCtrl.h"
#include "UikitModule.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <QApplication>
#include <QStyle>
#include <QTest>

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace fs = std::filesystem;

namespace brevant_test {

namespace {

const CLvsdkSegment g_segment("brevanttest");

// The style's own pictures stand in for the buttons' of the members page.
QIcon StandardIcon(int id)
{
    QStyle* style = QApplication::style();
    switch (id) {
    case 172: return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    case 173: return style->standardIcon(QStyle::SP_TrashIcon);
    case 176: return style->standardIcon(QStyle::SP_BrowserReload);
    case 181: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case 184: return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    default: return QIcon();
    }
}

CIconLoader g_previousLoader;

}  // namespace

void EnsureApplication()
{
    EnsureTestApplication();
    RegisterBrevantStrings();
}

const CSeedCode kSeedCodes[] = {
    {"MK_TS_CODE", "05", "MUKIM 05", "A"},
    {"MK_TS_CODE", "M1", "MUKIM 1", "A"},
    {"MK_TS_CODE", "M10", "MUKIM 10", "A"},
    {"MK_TS_CODE", "TS17", "TOWN SUBDIVISION 17", "A"},
    {"MK_TS_CODE", "OLD", "MUKIM RETIRED", "I"},
    {"CATEGORY_CODE", "CAT01", "INDUSTRIAL", "A"},
    {"CATEGORY_CODE", "CAT02", "RESIDENTIAL", "A"},
    {"CATEGORY_CODE", "CAT09", "RETIRED CATEGORY", "I"},
    {"CLASSIFIED_CODE", "CLS01", "NEW ERECTION", "A"},
    {"CLASSIFIED_CODE", "CLS02", "ADDITION AND ALTERATION", "A"},
    {"LAND_OWNERSHIP_CODE", "LO1", "PRIVATE", "A"},
    {"LAND_OWNERSHIP_CODE", "LO2", "STATE LAND", "A"},
};
const int kSeedCodeCount = static_cast<int>(std::size(kSeedCodes));

void ClickRow(CListCtrl* pList, int nRow)
{
    QTreeWidgetItem* item = pList->topLevelItem(nRow);
    ASSERT_NE(item, nullptr) << "row " << nRow;
    pList->scrollToItem(item);
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, pList->visualItemRect(item).center());
}

CFixedTimeZone::CFixedTimeZone(const char* zone)
{
    m_env.emplace("TZ", std::string(zone));
    tzset();
}

CFixedTimeZone::~CFixedTimeZone()
{
    // The variable first, then tzset: localtime_r reads the zone tzset set.
    m_env.reset();
    tzset();
}

// ---- the start-up and the main dialog

void PrintTo(const CProjectRow& row, std::ostream* os)
{
    *os << "{" << row.ref << ", work " << row.work << ", submit " << row.submit << "}";
}

CBrevantTest::CBrevantTest()
{
    // The program's table too, also for a test that makes a dialog without
    // the application object.
    EnsureApplication();
    m_stateEnv = std::make_unique<CScopedEnv>("XDG_STATE_HOME", m_state.Path().string());
    m_app = std::make_unique<CFreshAppFolder>(true);
    const fs::path db = m_app->Database();
    AddRoads(db, {{"R01", "ORCHARD ROAD"}, {"R02", "BEACH ROAD"}, {"R03", "ANG MO KIO AVENUE 3"}});
    AddCodes(db, {{"CATEGORY_CODE", "NEW", "NEW ERECTION"},
                  {"CATEGORY_CODE", "A&A", "ADDITION AND ALTERATION"},
                  {"CLASSIFIED_CODE", "RES", "RESIDENTIAL"},
                  {"CLASSIFIED_CODE", "COM", "COMMERCIAL"},
                  {"LAND_OWNERSHIP_CODE", "PTE", "PRIVATE LAND"},
                  {"LAND_OWNERSHIP_CODE", "STATE", "STATE LAND"},
                  {"MK_TS_CODE", "MK01", "MUKIM 01"},
                  {"MK_TS_CODE", "TS21", "TOWN SUBDIVISION 21"},
                  {"MEMBER_ROLE_CODE", "ARCH", "ARCHITECT"},
                  {"MEMBER_ROLE_CODE", "PE", "PROFESSIONAL ENGINEER"},
                  {"MEMBER_ROLE_CODE", "DEV", "DEVELOPER"},
                  {"QUALIFIED_PERSON_CODE", "ARCH", "Architect"},
                  {"QUALIFIED_PERSON_CODE", "PE", "Professional Engineer"},
                  {"PROJECT_PREFIX_CODE", "ARCH", "A"},
                  {"PROJECT_PREFIX_CODE", "PE", "E"}});
    AddCountries(db, {"Singapore", "Malaysia"});
}

CBrevantTest::~CBrevantTest()
{
    // Whatever the test opened goes, so that the next test in this process
    // opens its own folder.
    if (m_pAppDB != nullptr)
        m_pAppDB->Reset();
    else
        CAppDB::GetAppDB().Reset();
    m_app.reset();
    m_stateEnv.reset();
}

fs::path CBrevantTest::TempProfile() const
{
    return m_app->DataRoot() / "Temp" / "MasterProfile.XML";
}

fs::path CBrevantTest::LogFile(const std::string& name) const
{
    return m_state.Path() / "VARNEL" / (name + ".log");
}

std::string CBrevantTest::LogText(const std::string& name) const
{
    std::ifstream in(LogFile(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<CProjectRow> CBrevantTest::ProjectRows() const
{
    CDatabase db;
    db.Open(m_app->Database());
    std::vector<CProjectRow> rows;
    for (const CDbRow& row : db.Query("SELECT PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID FROM ZU_ProjectRef ORDER BY rowid"))
        rows.push_back(CProjectRow{row.at(0).AsText(), row.at(1).AsInteger(), row.at(2).AsInteger()});
    return rows;
}

void CBrevantTest::AddProjectRow(const CProjectRow& row)
{
    CDatabase db;
    db.Open(m_app->Database());
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES (?, ?, ?)",
               {row.ref, row.work, row.submit});
}

void CBrevantTest::Execute(const std::string& sql) const
{
    CDatabase db;
    db.Open(m_app->Database());
    db.Execute(sql);
}

CAppDB& CBrevantTest::AppDB()
{
    if (m_pAppDB == nullptr)
        m_pAppDB = XZU_GetAppDB();
    return *m_pAppDB;
}

int CBrevantTest::Run(const QStringList& arguments, const std::vector<std::function<int(CBrevantDlg&)>>& steps,
                      const std::string& startedAs)
{
    for (const auto& step : steps) {
        m_runner.Then([step](QDialog& dialog) {
            auto* dlg = dynamic_cast<CBrevantDlg*>(&dialog);
            EXPECT_NE(dlg, nullptr) << "the dialog run is " << dialog.objectName().toStdString();
            return dlg != nullptr ? step(*dlg) : QDialog::Rejected;
        });
    }
    CBrevantApp app(startedAs);
    return app.Run(arguments);
}

// ---- the members page

CMemberFields ValidMember(const std::string& name, const std::string& nric)
{
    CMemberFields f;
    f.name = name;
    f.identityType = "Y";
    f.prefix = "S";
    f.nric = nric;
    f.country = "Singapore";
    f.coordinator = true;
    f.firm = "TAN & PARTNERS";
    f.designation = "DIRECTOR";
    f.formatted = true;
    f.road = "ORCHARD ROAD";
    f.block = "391A";
    f.postal = "238801";
    f.tel = "61234567";
    f.email = "tan@example.sg";
    SetRoles(f, {{"ARCHITECT", "1234"}});
    return f;
}

void SetRoles(CMemberFields& f, const std::vector<std::pair<std::string, std::string>>& roles)
{
    f.roles.RemoveAll();
    for (const auto& [role, number] : roles) {
        const int row = f.roles.AddRow();
        f.roles.SetAt(row, 0, role);
        f.roles.SetAt(row, 1, number);
    }
}

CHostDialog::CHostDialog()
    : CToolTipDialog(102), m_projectPage(this, 129), m_members(this), m_pSheet(new CToolTipPropertySheet(this, this))
{
    setWindowTitle(QStringLiteral("PROJECT Registration Information"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    m_projectPage.setWindowTitle(QStringLiteral("Project Information *"));
    m_pSheet->AddPage(&m_projectPage);
    m_pSheet->AddPage(&m_members);
    m_pSheet->setGeometry(MapDialogRect(7, 7, 420, 292));
    resize(MapDialogRect(0, 0, 434, 306).size());
    move(30, 30);
    m_members.m_onProfessionalNumber = [this](const QString& number) {
        m_professionalNumbers.push_back(number.toStdString());
    };
}

CHostDialog::~CHostDialog()
{
    delete m_pSheet;
}

void MemberInfoTest::SetUp()
{
    EnsureApplication();
    g_previousLoader = SetIconLoader(StandardIcon);
    m_app = std::make_unique<CFreshAppFolder>(true);
    const fs::path db = m_app->Database();
    AddRoads(db, {{"R01", "ORCHARD ROAD"},
                  {"R02", "BEACH ROAD"},
                  {"R03", "ANG MO KIO AVENUE 3"},
                  {"R09", "OLD JETTY ROAD", "I"}});
    AddCodes(db, {{"MEMBER_ROLE_CODE", "ARCH", "ARCHITECT"},
                  {"MEMBER_ROLE_CODE", "PE", "PROFESSIONAL ENGINEER"},
                  {"MEMBER_ROLE_CODE", "RS", "REGISTERED SURVEYOR"},
                  {"MEMBER_ROLE_CODE", "DEV", "DEVELOPER"},
                  {"MEMBER_ROLE_CODE", "OLD", "CLERK OF WORKS", "I"},
                  {"QUALIFIED_PERSON_CODE", "ARCH", "Architect"},
                  {"QUALIFIED_PERSON_CODE", "PE", "Professional Engineer"},
                  {"LICENSED_PERSON_CODE", "RS", "Registered Surveyor"},
                  {"PROJECT_PREFIX_CODE", "ARCH", "A"},
                  {"PROJECT_PREFIX_CODE", "PE", "E"},
                  {"PROJECT_PREFIX_CODE", "RS", "S"}});
    AddCountries(db, {"Singapore", "Malaysia", "Brunei"});
    m_dataEnv.emplace("XDG_DATA_HOME", m_data.Path().string());

    // The road rows the program loads once and every road combo shares.
    m_roadRows = std::make_unique<CQueryArray>();
    CAppDB::GetAppDB().LoadQueryToArray("SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD order by ROAD_NAME",
                                        m_roadRows.get());
    m_roads = std::make_unique<CVariantRowSet>(m_roadRows.get());
    m_host = std::make_unique<CHostDialog>();
    Page().m_memberAddress.SetRoadSource(m_roads.get());
}

void MemberInfoTest::TearDown()
{
    m_host.reset();
    m_dataEnv.reset();
    SetViewOnlyPolicy(CViewOnlyPolicy());
    SetIconLoader(g_previousLoader);
    CAppDB::GetAppDB().Reset();
    m_app.reset();
}

void MemberInfoTest::Show()
{
    m_host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    ASSERT_TRUE(m_host->m_pSheet->SetActivePage(&Page()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Page().IsWindowCreated());
}

bool MemberInfoTest::ShowActive()
{
    Show();
    m_host->activateWindow();
    return QTest::qWaitForWindowActive(m_host.get());
}

CSortListCtrl* MemberInfoTest::List()
{
    return qobject_cast<CSortListCtrl*>(Page().GetDlgItem(1061));
}

QAbstractButton* MemberInfoTest::Button(int id)
{
    return qobject_cast<QAbstractButton*>(Page().GetDlgItem(id));
}

void MemberInfoTest::Click(int id)
{
    QAbstractButton* button = Button(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
    QCoreApplication::processEvents();
}

void MemberInfoTest::ClickRow(int row)
{
    CSortListCtrl* list = List();
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr) << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCoreApplication::processEvents();
}

int MemberInfoTest::CurrentRow()
{
    return List() != nullptr ? List()->GetCurrentRow() : -2;
}

std::vector<std::string> MemberInfoTest::ListNames()
{
    std::vector<std::string> names;
    for (int i = 0; List() != nullptr && i < List()->GetItemCount(); ++i)
        names.push_back(List()->GetItemText(i, 0).toStdString());
    return names;
}

void MemberInfoTest::Fill(const CMemberFields& fields)
{
    CToolTipPropertySheet* sheet = Page().GetMemberSheet();
    ASSERT_NE(sheet, nullptr);
    // Every page gets its window, as when the user goes through them.
    for (int i = sheet->GetPageCount() - 1; i >= 0; --i)
        ASSERT_TRUE(sheet->SetActivePage(i));
    SetMemberFields(Page().m_general, Page().m_memberAddress, Page().m_contact, fields);
    Page().m_general.UpdateData(false);
    Page().m_memberAddress.UpdateData(false);
    Page().m_contact.UpdateData(false);
    QCoreApplication::processEvents();
}

CMemberFields MemberInfoTest::PageFields()
{
    for (CToolTipPropertyPage* page : {static_cast<CToolTipPropertyPage*>(&Page().m_general),
                                       static_cast<CToolTipPropertyPage*>(&Page().m_memberAddress),
                                       static_cast<CToolTipPropertyPage*>(&Page().m_contact)}) {
        if (page->IsWindowCreated()) {
            EXPECT_TRUE(page->UpdateData(true));
        }
    }
    return GetMemberFields(Page().m_general, Page().m_memberAddress, Page().m_contact);
}

void MemberInfoTest::Add(const CMemberFields& fields)
{
    Fill(fields);
    Click(1067);
}

void MemberInfoTest::LoadGroup(const std::string& inner)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadMemory("<zuroot><project><member_group>" + inner + "</member_group></project></zuroot>"));
    const CXmlNode group = GetNode(&doc, doc.DocumentNode(), "/zuroot/project/member_group", 0, "");
    ASSERT_TRUE(group);
    EXPECT_EQ(Page().LoadFromXml(&doc, group), "");
}

// ---- the project information page

CProjectTablesFixture::CProjectTablesFixture()
{
    EnsureApplication();
    m_app = std::make_unique<CFreshAppFolder>(true);
    const fs::path db = m_app->Database();
    std::vector<CCodeRow> codes;
    for (const CSeedCode& c : kSeedCodes)
        codes.push_back({c.type, c.code, c.description, c.status});
    AddCodes(db, codes);
    AddRoads(db, {{"R01", "MAIN ROAD"},
                  {"R02", "BEACH ROAD"},
                  {"R03", "ORCHARD ROAD"},
                  {"R04", "NORTH ROAD"},
                  {"R05", "SOUTH ROAD"},
                  {"R06", "EAST ROAD"},
                  {"R07", "BEACH ROAD EXTENSION"}});
    CAppDB& appDb = CAppDB::GetAppDB();
    appDb.LoadQueryToArray("SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD order by ROAD_NAME", &m_roadRows);
    m_roads.SetArray(&m_roadRows);
}

CProjectTablesFixture::~CProjectTablesFixture()
{
    CAppDB::GetAppDB().Reset();
    m_app.reset();
}

CViewOnlyScope::CViewOnlyScope(bool bViewOnly)
{
    SetViewOnlyPolicy(CViewOnlyPolicy{bViewOnly, nullptr});
}

CViewOnlyScope::~CViewOnlyScope()
{
    SetViewOnlyPolicy(CViewOnlyPolicy());
}

CProjectHostDialog::CProjectHostDialog(CListSearch* pRoads)
    : CToolTipDialog(102), m_info(this), m_pSheet(new CToolTipPropertySheet(this, this))
{
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    m_info.m_address.SetRoadSource(pRoads);
    m_info.m_siteDesc.SetRoadSource(pRoads);
    m_pSheet->AddPage(&m_info);
    m_pSheet->setGeometry(MapDialogRect(0, 0, 400, 312));
    resize(m_pSheet->size());
    move(40, 40);
}

CProjectHostDialog::~CProjectHostDialog()
{
    delete m_pSheet;
}

bool CProjectHostDialog::OnInitDialog()
{
    const bool result = CToolTipDialog::OnInitDialog();
    CreateInfoTip(this);
    return result;
}

CShownProjectPages::CShownProjectPages() : m_dialog(std::make_unique<CProjectHostDialog>(&m_tables.m_roads))
{
    m_dialog->show();
    m_dialog->activateWindow();
    m_bActive = QTest::qWaitForWindowActive(m_dialog.get());
}

CShownProjectPages::~CShownProjectPages()
{
    m_dialog.reset();
}

void CShownProjectPages::ShowNested(int nPage)
{
    m_dialog->m_info.GetNestedSheet()->SetActivePage(nPage);
    QCoreApplication::processEvents();
}

}  // namespace brevant_test
