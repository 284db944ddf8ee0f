/*
 * Gives the project page tests their surroundings: a Qt application, a freshly seeded database, a
 * host dialog and helpers that click, wait and take pictures. CProjectTablesFixture fills the
 * database and loads the road list, which CProjectHostDialog passes on to the address and site
 * pages. CShownProjectPages puts both together and shows the dialog. The order of set-up and
 * tear-down matters throughout, since the pages use the tables, the road list refers to loaded
 * rows, and the application database reads from a temporary folder.
 */
#include "ProjectTestSupport.h"

#include "BrevantStrings.h"
#include "Database.h"
#include "InfoTipWnd.h"
#include "ListCtrl.h"
#include "UikitModule.h"
#include "WidgetPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// The login library keeps its state in shared memory; these tests use their own.
struct CLvsdkSegment {
    // The process id in the name keeps test programs running at the same time apart.
    std::string name = "/VARNEL.LVSDK_SH.projtest-" + std::to_string(::getpid());
    pid_t pid = ::getpid();
    // The final 0 leaves a value already set in the environment as it is.
    CLvsdkSegment() { setenv("VARNEL_LVSDK_SHM", name.c_str(), 0); }
    ~CLvsdkSegment()
    {
        // A forked child that exits normally also runs this destructor; the comparison keeps it
        // from removing the segment its parent still uses.
        if (::getpid() == pid)
            ::shm_unlink(name.c_str());
    }
};
const CLvsdkSegment g_segment;

// Runs the statement once for each row, binding the row's values to the question marks in order,
// so each row needs as many values as there are marks.
void Execute(CDatabase& db, const std::string& sql, const std::vector<std::vector<std::string>>& rows)
{
    for (const std::vector<std::string>& row : rows) {
        CDbParams params;
        for (const std::string& value : row)
            params.emplace_back(value);
        db.Execute(sql, params);
    }
}

}  // namespace

// Each row gives type, code, description and status. The tests rely on the two rows with status I,
// OLD and CAT09, as codes that profiles may still hold but whose descriptions are no longer found.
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

void EnsureProjectTestApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must outlast this call. Qt allows one application per process, hence the check above.
        static int argc = 1;
        static char name[] = "test_registration";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    RegisterBrevantStrings();
}

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool SaveComposite(QWidget& dialog, const std::vector<QWidget*>& popups, const std::string& name)
{
    // The area is the smallest rectangle around the dialog and popups. With a dialog at (40,40) of
    // 400 by 300 and a popup at (420,320) of 100 by 50, it is 480 by 330, and the popup is drawn
    // at (380,280).
    QRect area = dialog.frameGeometry();
    for (QWidget* popup : popups)
        area = area.united(popup->geometry());
    QPixmap canvas(area.size());
    canvas.fill(QColor(90, 110, 130));
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&canvas);
        painter.drawPixmap(dialog.geometry().topLeft() - area.topLeft(), dialog.grab());
        for (QWidget* popup : popups)
            painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    }
    QLabel picture;
    picture.setPixmap(canvas);
    picture.resize(canvas.size());
    return SaveWidgetPicture(picture, name);
}

void ClickRow(CListCtrl* pList, int nRow)
{
    QTreeWidgetItem* item = pList->topLevelItem(nRow);
    // Stops this function but not the test that called it.
    ASSERT_NE(item, nullptr) << "row " << nRow;
    // The click uses viewport coordinates, so the row must be scrolled into view first.
    pList->scrollToItem(item);
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, pList->visualItemRect(item).center());
}

CProjectTablesFixture::CProjectTablesFixture()
{
    EnsureProjectTestApplication();
    m_app = std::make_unique<CFreshAppFolder>(true);
    {
        // The block closes this connection before the application database runs its query.
        CDatabase db;
        db.Open(m_app->Database());
        std::vector<std::vector<std::string>> codes;
        for (const CSeedCode& c : kSeedCodes)
            codes.push_back({c.type, c.code, c.description, c.status});
        Execute(db, "INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, ?)",
                codes);
        Execute(db, "INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES (?, ?, 'A')",
                {{"R01", "MAIN ROAD"},
                 {"R02", "BEACH ROAD"},
                 {"R03", "ORCHARD ROAD"},
                 {"R04", "NORTH ROAD"},
                 {"R05", "SOUTH ROAD"},
                 {"R06", "EAST ROAD"},
                 {"R07", "BEACH ROAD EXTENSION"}});
    }
    CAppDB& appDb = CAppDB::GetAppDB();
    appDb.LoadQueryToArray("SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD order by ROAD_NAME", &m_roadRows);
    m_roads.SetArray(&m_roadRows);
}

CProjectTablesFixture::~CProjectTablesFixture()
{
    // The application database lets go before the folder with its file is removed.
    CAppDB::GetAppDB().Reset();
    m_app.reset();
}

CViewOnlyScope::CViewOnlyScope(bool bViewOnly)
{
    SetViewOnlyPolicy(CViewOnlyPolicy{bViewOnly, nullptr});
}

CViewOnlyScope::~CViewOnlyScope()
{
    // Puts back the default policy, not the one before, so these scopes must not be nested.
    SetViewOnlyPolicy(CViewOnlyPolicy());
}

CProjectHostDialog::CProjectHostDialog(CListSearch* pRoads)
    : CToolTipDialog(102), m_info(this), m_pSheet(new CToolTipPropertySheet(this, this))
{
    // Dialog units depend on the font, so it is set before MapDialogRect converts 400 by 312 units
    // to pixels.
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
    // Deleted here while m_info still exists. Left to its Qt parent, the sheet would go after the
    // members, with its page already destroyed.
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
    // The dialog uses the road list in m_tables, so it goes first.
    m_dialog.reset();
}

void CShownProjectPages::ShowNested(int nPage)
{
    m_dialog->m_info.GetNestedSheet()->SetActivePage(nPage);
    QCoreApplication::processEvents();
}
