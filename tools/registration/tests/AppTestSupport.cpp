/*
 * Builds the surroundings in which the registration program can run inside a test process, and
 * gives tests a way to look at what it leaves behind. The CBrevantTest constructor makes the
 * application object, registers the strings, points the log folder at a temporary one and seeds a
 * fresh database; its destructor resets the code-table object before the folder goes. Run queues
 * the dialog steps first and then starts the program, which meets them when its dialogs run. The
 * database helpers open a connection of their own for each call, apart from the code-table object.
 */
#include "AppTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "BrevantStrings.h"
#include "Database.h"
#include "XLVSdk.h"

#include "WidgetPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

namespace fs = std::filesystem;

namespace brevant_test {

namespace {

// The login library keeps its state in shared memory; these tests use their own.
struct CLvsdkSegment {
    // The process number in the name keeps test programs that run at the same time out of each
    // other's segment.
    std::string name = "/VARNEL.LVSDK_SH.brevanttest-" + std::to_string(::getpid());
    pid_t pid = ::getpid();
    // The final 0 means do not overwrite: a name already set in the environment stays in force.
    CLvsdkSegment() { setenv("VARNEL_LVSDK_SHM", name.c_str(), 0); }
    ~CLvsdkSegment()
    {
        // A forked child that exits normally runs this destructor too; without the check it would
        // remove the segment its parent still uses.
        if (::getpid() == pid)
            ::shm_unlink(name.c_str());
    }
};
const CLvsdkSegment g_segment;

// Reads the flags first and changes one bit, so that the other attributes of the file survive.
// False means that the file could not be opened or that the file system or the caller's rights do
// not allow the change.
bool SetImmutable(const fs::path& path, bool on)
{
    // O_NONBLOCK keeps the open from hanging on a path such as a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Tests compare against these names and codes, so a change here has to be followed in their
// expectations. The roads are deliberately usable as a sorting check: R01 to R03 are not in name
// order.
void SeedCodes(const fs::path& database)
{
    CDatabase db;
    db.Open(database);
    // Runs the statement once per row, binding the values to the question marks from left to
    // right; each row needs as many values as the statement has marks.
    auto insert = [&db](const std::string& sql, const std::vector<std::vector<std::string>>& rows) {
        for (const std::vector<std::string>& row : rows) {
            CDbParams params;
            for (const std::string& value : row)
                params.emplace_back(value);
            db.Execute(sql, params);
        }
    };
    insert("INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES (?, ?, 'A')",
           {{"R01", "ORCHARD ROAD"}, {"R02", "BEACH ROAD"}, {"R03", "ANG MO KIO AVENUE 3"}});
    insert("INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, 'A')",
           {{"CATEGORY_CODE", "NEW", "NEW ERECTION"},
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
    insert("INSERT INTO ZU_COUNTRY (DESCRIPTION, STATUS) VALUES (?, 'A')", {{"Singapore"}, {"Malaysia"}});
}

}  // namespace

void EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // QApplication keeps references to argc and argv, so both must live as long as it does; hence
    // static. The object is not deleted here and serves all tests of the process.
    static int argc = 1;
    static char name[] = "test_registration";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The condition is tested before the clock, so one that already holds gives true even with a
// timeout of 0. Events are handled between tests, in slices of up to 20 ms.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

bool SaveComposite(QWidget& dialog, const std::vector<QWidget*>& popups, const std::string& name)
{
    // The canvas covers the dialog's frame and all popups in screen coordinates, and each part is
    // drawn relative to its corner. With a frame at (100,100) of 400x300 and a popup at (450,380)
    // of 100x40, the canvas is 450x320 and the popup is drawn at (350,280).
    QRect area = dialog.frameGeometry();
    for (QWidget* popup : popups)
        area = area.united(popup->geometry());
    QPixmap canvas(area.size());
    canvas.fill(QColor(90, 110, 130));
    {
        // The inner block ends the painter before the canvas is handed to the label.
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

CScopedEnv::CScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
{
    // The old value is copied before the change, since setenv may invalidate the pointer from
    // getenv. A variable that was not set leaves m_old empty, which the destructor answers with
    // unsetenv.
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// Scopes on the same variable must end in reverse order of their start, as locals do, or an inner
// value would be left behind.
CScopedEnv::~CScopedEnv()
{
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

CImmutable::CImmutable(const fs::path& path) : m_path(path)
{
    // Mode bits do not stop the superuser, so root needs the immutable attribute. Other users get
    // a folder without write permission; a plain file stays inactive for them.
    if (::geteuid() == 0) {
        m_bActive = SetImmutable(path, true);
        return;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        // Active only if a real access test confirms that writing is refused, not merely because
        // chmod succeeded.
        m_bActive = ::chmod(path.c_str(), 0500) == 0 && ::access(path.c_str(), W_OK) != 0;
        m_bChmod = true;
    }
}

CImmutable::~CImmutable()
{
    if (m_bChmod)
        ::chmod(m_path.c_str(), 0700);
    else if (m_bActive)
        SetImmutable(m_path, false);
}

// GoogleTest finds this by argument-dependent lookup and uses it to print rows in failure
// messages, so it must stay in the namespace of CProjectRow.
void PrintTo(const CProjectRow& row, std::ostream* os)
{
    *os << "{" << row.ref << ", work " << row.work << ", submit " << row.submit << "}";
}

CBrevantTest::CBrevantTest()
{
    EnsureApplication();
    // The program's table, also for a test that makes a dialog without the
    // application object.
    RegisterBrevantStrings();
    m_stateEnv = std::make_unique<CScopedEnv>("XDG_STATE_HOME", m_state.Path().string());
    m_app = std::make_unique<CFreshAppFolder>(true);
    SeedCodes(m_app->Database());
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

// A log that does not exist reads as empty text. Binary mode keeps the \r\n line ends that tests
// search for.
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
    // Fetched on first use and kept, which also tells the destructor which object to reset.
    if (m_pAppDB == nullptr)
        m_pAppDB = XZU_GetAppDB();
    return *m_pAppDB;
}

int CBrevantTest::Run(const QStringList& arguments, const std::vector<std::function<int(CBrevantDlg&)>>& steps,
                      const std::string& startedAs)
{
    for (const auto& step : steps) {
        // The step is copied into the runner's closure, so it does not depend on the caller's
        // vector. A dialog of another type fails the test and is answered with Rejected, so the
        // run can still end.
        m_runner.Then([step](QDialog& dialog) {
            auto* dlg = dynamic_cast<CBrevantDlg*>(&dialog);
            EXPECT_NE(dlg, nullptr) << "the dialog run is " << dialog.objectName().toStdString();
            return dlg != nullptr ? step(*dlg) : QDialog::Rejected;
        });
    }
    // The application object is local: it is destroyed before the test sees the status, so checks
    // after Run see the state after exit.
    CBrevantApp app(startedAs);
    return app.Run(arguments);
}

}  // namespace brevant_test
