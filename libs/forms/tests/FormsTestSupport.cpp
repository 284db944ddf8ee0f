/*
 * Gives each test a fresh application folder with its database and puts a recorder in place of the
 * form opener. SetUp makes the folder, empties the shared list of opened forms and installs the
 * recorder; TearDown takes the recorder out before the folder goes. AddWorkFile writes a form and
 * enters its rows through Execute, keeping the node ids by file name. AssignRecipients and Bill
 * look the ids up there, so a file must be added before either is called for it.
 */
#include "FormsTestSupport.h"

#include "Database.h"
#include "Golden.h"
#include "TestEnvironment.h"

#include <QApplication>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

const CLvsdkSegment g_segment("formstest");

// Opens nothing: the path is noted for the test to check, and the answer is 1 whatever the path.
int RecordOpen(const char* path, int /*wait*/)
{
    OpenedForms().push_back(path);
    return 1;
}

} // namespace

void EnsureQtApplication()
{
    if (QApplication::instance() == nullptr) {
        // Static because QApplication keeps references to argc and argv, which must stay valid as
        // long as it lives.
        static int argc = 1;
        static char name[] = "test_forms";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the process
    }
}

fs::path FormFixture(const std::string& name)
{
    return SourcePath("libs/forms/tests/fixtures/" + name);
}

fs::path GoldenFile(const std::string& name)
{
    return SourcePath("libs/forms/tests/golden/" + name);
}

fs::path ProfileFixture()
{
    return SourcePath("libs/codetables/tests/fixtures/MasterProfile.XML");
}

std::string ReplaceOnce(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // An EXPECT and not an ASSERT, which cannot be used in a function that returns a value; so the
    // missing text is handled by hand below.
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos)
        return text;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "more than once: " << from;
    std::string result = text;
    result.replace(at, from.size(), to);
    return result;
}

std::vector<std::string>& OpenedForms()
{
    static std::vector<std::string> opened;
    return opened;
}

void CFormsTest::SetUp()
{
    EnsureQtApplication();
    m_app = std::make_unique<CFreshAppFolder>(true);
    OpenedForms().clear();
    SetFormOpener(&RecordOpen);
}

void CFormsTest::TearDown()
{
    SetFormOpener(nullptr);
    m_app.reset();
}

void CFormsTest::Execute(const std::string& sql, const std::vector<std::string>& values)
{
    CDatabase db;
    db.Open(m_app->Database());
    CDbParams params;
    for (const std::string& v : values)
        params.emplace_back(v);
    db.Execute(sql, params);
}

std::string CFormsTest::AddWorkFile(const std::string& name, const std::string& text, const std::string& projectFolder)
{
    if (m_projects.count(projectFolder) == 0) {
        // Projects and files draw from one counter because both are NODE_IDs of the same table:
        // the first call in a test makes project 1 and file 2 with parent 1.
        const int id = m_nextNode++;
        m_projects[projectFolder] = id;
        // The table holds the project's name in upper case; paths are found without regard to case.
        Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, 0, ?, 'PJ')",
                {std::to_string(id), QString::fromStdString(projectFolder).toUpper().toStdString()});
    }
    const fs::path file = m_app->DataRoot() / "work" / projectFolder / name;
    fs::create_directories(file.parent_path());
    WriteFile(file, text);
    // Adding a name again rewrites the file but keeps its row and node id, and with them its
    // recipients and bill.
    if (m_nodes.count(name) == 0) {
        const int id = m_nextNode++;
        m_nodes[name] = id;
        Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?, ?, ?, 'FL')",
                {std::to_string(id), std::to_string(m_projects[projectFolder]), name});
    }
    return file.string();
}

std::string CFormsTest::AddWorkFileFrom(const std::string& name, const std::string& fixture)
{
    return AddWorkFile(name, ReadFile(FormFixture(fixture)));
}

void CFormsTest::AssignRecipients(const std::string& name, const std::vector<std::string>& ids)
{
    for (const std::string& id : ids) {
        // Several files may share a recipient, so one that is already there is passed over; the
        // assignment below is made for each file.
        Execute("INSERT OR IGNORE INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES (?, ?, 'A')", {id, "Agency " + id});
        Execute("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?, ?, 0)",
                {std::to_string(m_nodes.at(name)), id});
    }
}

std::optional<std::pair<double, std::string>> CFormsTest::Bill(const std::string& name)
{
    CDatabase db;
    db.Open(m_app->Database());
    const std::vector<CDbRow> rows = db.Query(
        "SELECT PAYMENT_AMOUNT, PAYMENT_MODE_CODE FROM ZU_BILL WHERE NODE_ID=? AND TYPE=0", {m_nodes.at(name)});
    if (rows.empty())
        return std::nullopt;
    return std::make_pair(rows[0][0].AsReal(), rows[0][1].AsText());
}
