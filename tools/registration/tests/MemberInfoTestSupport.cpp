/*
 * Gives the members page's tests a small world of their own: a private shared memory name, one
 * QApplication, a database with seeded code tables, a temporary XDG_DATA_HOME and a host dialog
 * that holds the page. SetUp builds these in the order they depend on each other, and TearDown
 * starts its undoing with the dialog. Data goes in as XML through LoadGroup or as field values
 * through Fill and Add, and comes back through PageFields, ListNames and CurrentRow. Show brings
 * up the host and its page, on whose controls the clicking helpers then act by id.
 */
#include "MemberInfoTestSupport.h"

#include "AppDB.h"
#include "BrevantStrings.h"
#include "Database.h"
#include "ListSearch.h"
#include "SortListCtrl.h"
#include "UikitModule.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <QApplication>
#include <QStyle>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace membertest {

namespace {

// The login library keeps its state in shared memory; these tests use their own.
struct CLvsdkSegment {
    // The process id keeps test programs that run side by side apart: process 4711 uses the name
    // ending in regmem-4711.
    std::string name = "/VARNEL.LVSDK_SH.regmem-" + std::to_string(::getpid());
    pid_t pid = ::getpid();
    // The last argument 0 means that a value already in the environment wins over the name built
    // here.
    CLvsdkSegment() { setenv("VARNEL_LVSDK_SHM", name.c_str(), 0); }
    ~CLvsdkSegment()
    {
        // A forked child that runs the static destructors has another process id, so it leaves
        // alone the segment its parent may still use.
        if (::getpid() == pid)
            ::shm_unlink(name.c_str());
    }
};
const CLvsdkSegment g_segment;

// Runs the one statement once per row, binding the row's strings in order to its ? marks. A row
// therefore needs as many strings as there are marks, and an empty list of rows runs nothing.
void Execute(const fs::path& database, const std::string& sql, const std::vector<std::vector<std::string>>& rows)
{
    CDatabase db;
    db.Open(database);
    for (const std::vector<std::string>& row : rows) {
        CDbParams params;
        for (const std::string& value : row)
            params.emplace_back(value);
        db.Execute(sql, params);
    }
}

// Draws on the current Qt style, so the application must exist before it is called. An id not
// listed gets a null icon.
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

// Holds the loader found by SetUp until TearDown puts it back. One variable is enough, as tests in
// a process run one after another.
CIconLoader g_previousLoader;

}  // namespace

void EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and not locals of this call.
    static int argc = 1;
    static char name[] = "test_registration";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The nric is the part after the prefix, which is set apart as S: a caller passes "7654321F", not
// "S7654321F". The road and the role match rows that SetUp seeds, so a change there needs the same
// change here.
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
    // The given roles replace the old ones. Column 0 takes the role's description and column 1 the
    // professional number.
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
    // The sheet keeps a margin of 7 on every side of the dialog: 7 + 420 + 7 = 434 across and 7 +
    // 292 + 7 = 306 down.
    m_pSheet->setGeometry(MapDialogRect(7, 7, 420, 292));
    resize(MapDialogRect(0, 0, 434, 306).size());
    move(30, 30);
    m_members.m_onProfessionalNumber = [this](const QString& number) {
        m_professionalNumbers.push_back(number.toStdString());
    };
}

CHostDialog::~CHostDialog()
{
    // This body runs before the members are destroyed, so the sheet goes while both pages it was
    // given still exist.
    delete m_pSheet;
}

void MemberInfoTest::SetUp()
{
    EnsureApplication();
    RegisterBrevantStrings();
    g_previousLoader = SetIconLoader(StandardIcon);
    m_app = std::make_unique<CFreshAppFolder>(true);
    const fs::path db = m_app->Database();
    Execute(db, "INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES (?, ?, ?)",
            {{"R01", "ORCHARD ROAD", "A"},
             {"R02", "BEACH ROAD", "A"},
             {"R03", "ANG MO KIO AVENUE 3", "A"},
             {"R09", "OLD JETTY ROAD", "I"}});
    // ARCH and PE have a qualified person code and RS a licensed person code, each with a prefix,
    // such as A for ARCH. DEV has none of these, and OLD is the inactive role.
    Execute(db, "INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, ?)",
            {{"MEMBER_ROLE_CODE", "ARCH", "ARCHITECT", "A"},
             {"MEMBER_ROLE_CODE", "PE", "PROFESSIONAL ENGINEER", "A"},
             {"MEMBER_ROLE_CODE", "RS", "REGISTERED SURVEYOR", "A"},
             {"MEMBER_ROLE_CODE", "DEV", "DEVELOPER", "A"},
             {"MEMBER_ROLE_CODE", "OLD", "CLERK OF WORKS", "I"},
             {"QUALIFIED_PERSON_CODE", "ARCH", "Architect", "A"},
             {"QUALIFIED_PERSON_CODE", "PE", "Professional Engineer", "A"},
             {"LICENSED_PERSON_CODE", "RS", "Registered Surveyor", "A"},
             {"PROJECT_PREFIX_CODE", "ARCH", "A", "A"},
             {"PROJECT_PREFIX_CODE", "PE", "E", "A"},
             {"PROJECT_PREFIX_CODE", "RS", "S", "A"}});
    Execute(db, "INSERT INTO ZU_COUNTRY (DESCRIPTION, STATUS) VALUES (?, 'A')",
            {{"Singapore"}, {"Malaysia"}, {"Brunei"}});
    // Stays empty when the variable was not set, so that TearDown can tell "unset" from "set to an
    // empty text". The value is copied before setenv, which may invalidate the pointer.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"))
        m_oldXdg = xdg;
    setenv("XDG_DATA_HOME", m_data.Path().c_str(), 1);

    // The road rows the program loads once and every road combo shares.
    m_roadRows = std::make_unique<CQueryArray>();
    // The query does not filter on the status, so the inactive OLD JETTY ROAD is among the four
    // rows, between BEACH ROAD and ORCHARD ROAD.
    CAppDB::GetAppDB().LoadQueryToArray("SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD order by ROAD_NAME",
                                        m_roadRows.get());
    m_roads = std::make_unique<CVariantRowSet>(m_roadRows.get());
    m_host = std::make_unique<CHostDialog>();
    Page().m_memberAddress.SetRoadSource(m_roads.get());
}

void MemberInfoTest::TearDown()
{
    // The dialog goes first, while the road rows, the icon loader and the database its pages were
    // set up with are still there.
    m_host.reset();
    if (m_oldXdg)
        setenv("XDG_DATA_HOME", m_oldXdg->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // A test may set a view-only policy and leave it; the default is restored here for the next
    // one.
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
    // Qt's click() does nothing on a disabled button, so a test that needs the effect has to check
    // it.
    button->click();
    QCoreApplication::processEvents();
}

void MemberInfoTest::ClickRow(int row)
{
    CSortListCtrl* list = List();
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr) << row;
    // A real mouse click at the centre of the row. Nothing scrolls here, so the row must lie in
    // the visible part of the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCoreApplication::processEvents();
}

int MemberInfoTest::CurrentRow()
{
    // -2 stands for a missing list and cannot be taken for a row index.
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
    // The values go into the pages' variables first, and UpdateData(false) then carries them to
    // the controls, which is why each page was activated above. That loop runs downwards, so the
    // first page ends up active.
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
        // A page never opened has no controls to read, so its variables count as they stand. The
        // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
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
    // The inner text is pasted in unescaped, so the caller has to write &amp; for an ampersand.
    ASSERT_TRUE(doc.LoadMemory("<zuroot><project><member_group>" + inner + "</member_group></project></zuroot>"));
    const CXmlNode group = GetNode(&doc, doc.DocumentNode(), "/zuroot/project/member_group", 0, "");
    ASSERT_TRUE(group);
    EXPECT_EQ(Page().LoadFromXml(&doc, group), "");
}

}  // namespace membertest
