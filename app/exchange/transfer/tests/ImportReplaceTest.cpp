// Imports that replace a submission, a work file's data or a project's
// profile, cut short at every copy and every row write: by a failure (the run
// goes on to its end) and by a kill (a child process ends at the step without
// any clean-up, and the folder is opened afresh), and killed just after every
// commit. Whatever the step, the areas are in step afterwards (every node has
// its rows and its data, nothing lies on disk without its node, nothing stays
// held), the submission is the old one whole or the new one whole, a replaced
// file is old with the old rows or new with the new, and the same import run
// again succeeds. The folder import and both layouts of the project import
// alike.

#include "TransferTestSupport.h"

#include "DbException.h"
#include "transfer/ProjectImport.h"

#include <SQLiteCpp/Database.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string ReplacementRoot(const std::string& attributes, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot version=\"2.4.1.0\"" + attributes + ">" + body +
           "</zuroot>\n";
}

// The id ties the element to its data in the zip: id 3 in the work area goes with W3.dat, id 23 in
// the submit area with S23.dat. The texts are put in without escaping, so they must not contain
// quotes, "<" or "&".
std::string FileElement(int id, const std::string& name, const std::string& remarks = "")
{
    return "<file id=\"" + std::to_string(id) + "\" name=\"" + name + "\" file_name=\"" + name +
           "\" remarks=\"" + remarks + "\" org_file_name=\"\" org_form_type=\"\" org_last_update=\"\" org_uri=\"0\" up_to_Date=\"1\"/>";
}

// Just the start tag; RunNodeLayout adds the content and the end tag. The submitter bob differs
// from the alice of BuildProject, so the reference row alone tells the new submission from the old
// one.
const char kSubmission[] = "<submission reference_no=\"S123\" submission_type=\"1\" last_sub_no=\"\" reply_no=\"\" "
                           "submission_date=\"07-Mar-2004 14:05:09\" submitted_by=\"bob\" status=\"SUCCESS\">";

// One row of a table-layout file.
std::string TableRow(const std::vector<std::pair<std::string, std::string>>& columns)
{
    // A vector of pairs keeps the columns in the order given. Names and values go in unescaped.
    std::string text = "<rec_group>";
    for (const auto& [column, value] : columns)
        text += "<" + column + ">" + value + "</" + column + ">";
    return text + "</rec_group>";
}

std::string AreaRow(int id, int parent, const std::string& name, const std::string& type)
{
    // Parent 0 is the root of the area; any other parent must be the id of another row of the same
    // table. AreaRow(3, 2, "a.pdf", "FL") puts a file below the folder with id 2.
    return TableRow({{"node_id", std::to_string(id)},
                     {"parent_node_id", std::to_string(parent)},
                     {"name", name},
                     {"node_type", type},
                     {"checklist_id", "0"},
                     {"selected", "0"},
                     {"submitted", "1"}});
}

std::string FileRow(int id)
{
    // The row belongs to the AreaRow with the same id, which is the one that carries the node's
    // name and its place in the tree.
    return TableRow({{"node_id", std::to_string(id)}, {"file_name", "x"}, {"remarks", "r"}, {"current_sub", "0"},
                     {"org_file_name", ""}, {"org_form_type", ""}, {"org_last_update", ""}, {"up_to_date", "1"}});
}

// "Yes" to every question, for all that follow.
class CYesToAll final : public CImportQuestions {
public:
    // The answer goes out through the pointers; the return value tells that the question was
    // closed with OK.
    int AskFolder(const std::string&, bool* pbApplyAll, bool* pbYes) override
    {
        *pbApplyAll = *pbYes = true;
        return IDOK;
    }
    int AskSubmission(const std::string&, bool* pbApplyAll, bool* pbYes) override
    {
        *pbApplyAll = *pbYes = true;
        return IDOK;
    }
    int AskFile(const std::string&, bool* pbApplyAll, bool* pbReplace, bool* pbOverwrite) override
    {
        *pbApplyAll = *pbReplace = *pbOverwrite = true;
        return IDOK;
    }
};

// How an import of one kind is laid out and run.
struct CImportKind {
    const char* pszName;
    // The areas before the import: one submission that the import replaces.
    std::function<void()> build;
    // One run over the whole file, its questions answered "Yes" to all.
    std::function<bool()> run;
    // The folder of the submission that is replaced; "" when none is.
    std::string strSubmission;
    // The work files whose data the import replaces: path below the work
    // folder and node id.
    std::vector<std::pair<std::string, int>> replacedFiles;
};

// Commit: the kill comes just after the commit.
enum class EStep { Copy, RowWrite, Commit };
enum class EEnd { Failure, Kill };

// One test parameter. nKind is the case number in Kind() and also the index into the names in
// CaseName, so a new kind needs an entry in both and a higher bound in AllCases.
struct CCase {
    int nKind;
    EStep eStep;
    EEnd eEnd;
};

// For each parameter LearnStates records the areas before and after one undisturbed import. The
// test then rebuilds the areas and imports again with a stop at step 1, 2, 3 and so on, set by
// Hook, in this process or in a child by RunKilledAt. After each stop the areas are compared with
// the two recorded states, through Submission and Replaced, and checked for agreement by
// ExpectInStep.
class ImportReplaceTest : public TransferTest, public ::testing::WithParamInterface<CCase> {
public:
    fs::path ProfileFolder() const { return m_pApp->DataRoot() / "ProjectProfile"; }

    // ---- the three kinds ----

    //   Plans (2) / Sub (3) / c.pdf (5); Plans / a.pdf (4); S123 (10) / b.pdf (11)
    void BuildFolders()
    {
        AddWorkFolder(2, 0, "Plans", true, "Plans");
        AddWorkFolder(3, 2, "Sub", false, "Plans/Sub");
        AddWorkFile(5, 3, "c.pdf", "Plans/Sub/c.pdf", "old c");
        AddWorkFile(4, 2, "a.pdf", "Plans/a.pdf", "old a");
        AddSubmission(10, "S123");
        AddSubmittedFile(11, 10, "b.pdf", "S123/b.pdf", "old b");
        OpenDoc();
    }
    bool RunFolders()
    {
        const fs::path zip = m_dir / "folders.zip";
        // Answers.XML describes the tree and the .dat entries hold the data. Their texts differ
        // from the "old ..." texts of BuildFolders, so the content of a file shows whether it was
        // replaced.
        MakeZip(zip, {{"Export.XML", ReadFile(SourcePath("app/exchange/transfer/tests/data/Answers.XML"))},
                      {"W4.dat", "new a"},
                      {"W5.dat", "new c"},
                      {"W6.dat", "new txt"},
                      {"W8.dat", "other"},
                      {"S12.dat", "form"},
                      {"S13.dat", "new b"}});
        CYesToAll questions;
        return Import(zip, &questions);
    }

    // The project in both areas:
    //   P1 (1) / Plans (2) / a.pdf (3);  P1 (20) / S123 (21) / Forms (22) / f.xfdl (23), old.pdf (24)
    void BuildProject(const std::string& strProject, bool bWork)
    {
        SetSwitch("Project_On", true);
        // The node ids must match the rows inserted below: 20 is the project in the submit area, 1
        // the one in the work area, and 0 stands for a project without a work area node.
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES (?, 2, ?, 20)",
             {strProject, bWork ? 1 : 0});
        WriteFile(ProfileFolder() / strProject / "MasterProfile.XML", "<zuroot><project/></zuroot>\n");
        if (bWork) {
            Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, ?, 'PJ')",
                 {strProject});
            // The project node is inserted by plain SQL, so its folder has to be made here.
            // Without it ExpectInStep would find a node that has no folder on the disk.
            fs::create_directories(WorkFolder() / strProject);
            AddWorkFolder(2, 1, "Plans", true, strProject + "/Plans");
            AddWorkFile(3, 2, "a.pdf", strProject + "/Plans/a.pdf", "old a");
        }
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (20, 0, ?, 'PJ')",
             {strProject});
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) "
             "VALUES (21, 20, 'S123', 'SM', 1)");
        Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
             "VALUES (21, 'S123', 1, '2004-03-07 14:05:09', 'SUCCESS', 'alice')");
        fs::create_directories(SubmitFolder() / strProject / "S123");
        AddSubmittedFolder(22, 21, "Forms", strProject + "/S123/Forms");
        AddSubmittedFile(23, 22, "f.xfdl", strProject + "/S123/Forms/f.xfdl", "old f");
        AddSubmittedFile(24, 21, "old.pdf", strProject + "/S123/old.pdf", "old");
        // Opened last, when all rows and files are in place, so the trees are loaded from the
        // finished state.
        OpenDoc();
    }
    bool RunNodeLayout(bool bOverProfile)
    {
        const std::string project = "<project reference_no=\"P1\" type=\"2\" register_status=\"0\">";
        // Measured against BuildProject, the file brings every case at once: a.pdf (3) and f.xfdl
        // (23) have new data, b.pdf (4) and n.pdf (25) are additional, and old.pdf (24) is
        // missing. A whole new submission therefore has no old.pdf. The remarks "new a" make the
        // row of a.pdf change along with its data.
        const std::string xml = ReplacementRoot(
            " project_name=\"P1\"",
            "<work_area>" + project +
                "<folder id=\"2\" name=\"Plans\" fixed=\"1\" original_name=\"Plans\" from=\"0\" "
                "original_node_id=\"0\" checkable=\"0\">" +
                FileElement(3, "a.pdf", "new a") + FileElement(4, "b.pdf") + "</folder></project></work_area><submit_area>" +
                project + kSubmission +
                "<folder id=\"22\" name=\"Forms\" fixed=\"1\" original_name=\"Forms\" from=\"1\" "
                "original_node_id=\"45\">" +
                FileElement(23, "f.xfdl") + "</folder>" + FileElement(25, "n.pdf") +
                "</submission></project></submit_area>");
        const fs::path zip = m_dir / "P1.ZIP";
        MakeZip(zip, {{"PROJECT.XML", xml},
                      {"MasterProfile.XML", "<zuroot><project name=\"new\"/></zuroot>\n"},
                      {"W3.dat", "new a"},
                      {"W4.dat", "new b"},
                      {"S23.dat", "new f"},
                      {"S25.dat", "new n"}});
        CScriptedPrompter prompter;
        // The project exists in both areas: continue, and keep its profile
        // or overwrite it.
        const int nProfile = bOverProfile ? IDYES : IDNO;
        // Two answers for each area, in the order of the questions. Without bOverProfile they are
        // Yes, No, Yes, No, and the old profile has to survive the import.
        for (int nAnswer : std::initializer_list<int>{IDYES, nProfile, IDYES, nProfile})
            prompter.Answer(nAnswer);
        // Declared before the import that keeps a pointer to it, so it is destroyed after the
        // import.
        CYesToAll questions;
        CProjectImport import;
        import.m_pQuestions = &questions;
        return import.Open(zip.string()) && import.ImportProject();
    }
    bool RunTableLayout()
    {
        // Here the tree is spread over flat tables joined by node_id: in the submit area 20 holds
        // 21, which holds the folder 22 with file 23, and the file 25. Each file id needs an area
        // row, a file row and a data entry in the zip. The submission 21 also needs its row in the
        // reference table.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zuroot><table_group>"
            "<zu_projectref_table>" +
            TableRow({{"project_ref", "P9"}, {"formatted_name", "Nine"}, {"register_date", ""}, {"registered", "0"}}) +
            "</zu_projectref_table><zu_workarea_table>" + AreaRow(1, 0, "P9", "PJ") + AreaRow(2, 1, "Plans", "FD") +
            AreaRow(3, 2, "a.pdf", "FL") + "</zu_workarea_table><zu_workfile_table>" + FileRow(3) +
            "</zu_workfile_table><zu_submitarea_table>" + AreaRow(20, 0, "P9", "PJ") + AreaRow(21, 20, "S123", "SM") +
            AreaRow(22, 21, "Forms", "FD") + AreaRow(23, 22, "f.xfdl", "FL") + AreaRow(25, 21, "n.pdf", "FL") +
            "</zu_submitarea_table><zu_submitfile_table>" + FileRow(23) + FileRow(25) +
            "</zu_submitfile_table><zu_submissionref_table>" +
            TableRow({{"node_id", "21"}, {"sub_ref", "x"}, {"sub_type", "1"}, {"sub_date", "07-Mar-2004 14:05:09"},
                      {"total_packets", "3"}, {"current_packet", "3"}, {"status", "SUCCESS"}, {"remarks", ""},
                      {"last_sub_user", "bob"}}) +
            "</zu_submissionref_table><zu_recipientassign_table/><zu_filedepend_table/><zu_bill_table/>"
            "</table_group></zuroot>";
        const fs::path zip = m_dir / "P9.ZIP";
        MakeZip(zip, {{"PROJECT.XML", xml}, {"W3.dat", "new a"}, {"S23.dat", "new f"}, {"S25.dat", "new n"}});
        CYesToAll questions;
        CProjectImport import;
        import.m_pQuestions = &questions;
        return import.Open(zip.string()) && import.ImportProject();
    }

    // A project new to both areas whose profile an earlier project of that
    // name left: P8 (1) / Plans (2) / a.pdf (3), b.pdf (4).
    void BuildLeftProfile()
    {
        SetSwitch("Project_On", true);
        // The profile is on the disk but no project reference row goes with it, so by the rows the
        // project is new while its file already exists.
        WriteFile(ProfileFolder() / "P8" / "MasterProfile.XML", "<zuroot><project left=\"1\"/></zuroot>\n");
        OpenDoc();
    }
    bool RunNewTableProject()
    {
        // The submit tables are present but empty, so this run touches the work area, the project
        // reference and the profile, and has no submission to replace.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zuroot><table_group>"
            "<zu_projectref_table>" +
            TableRow({{"project_ref", "P8"}, {"formatted_name", "Eight"}, {"register_date", ""}, {"registered", "0"}}) +
            "</zu_projectref_table><zu_workarea_table>" + AreaRow(1, 0, "P8", "PJ") + AreaRow(2, 1, "Plans", "FD") +
            AreaRow(3, 2, "a.pdf", "FL") + AreaRow(4, 2, "b.pdf", "FL") + "</zu_workarea_table><zu_workfile_table>" +
            FileRow(3) + FileRow(4) + "</zu_workfile_table><zu_submitarea_table/><zu_submitfile_table/><zu_submissionref_table/>"
            "<zu_recipientassign_table/><zu_filedepend_table/><zu_bill_table/></table_group></zuroot>";
        const fs::path zip = m_dir / "P8.ZIP";
        MakeZip(zip, {{"PROJECT.XML", xml}, {"W3.dat", "new a"}, {"W4.dat", "new b"}});
        CYesToAll questions;
        CProjectImport import;
        import.m_pQuestions = &questions;
        return import.Open(zip.string()) && import.ImportProject();
    }

    // The functions in the result capture this, so a kind must not be used beyond the life of the
    // fixture. Paths of submissions and files are relative to their area's folder. The default
    // branch serves number 4.
    CImportKind Kind(int nKind)
    {
        switch (nKind) {
        case 0:
            return {"folder import", [this] { BuildFolders(); }, [this] { return RunFolders(); }, "S123",
                    {{"Plans/a.pdf", 4}, {"Plans/Sub/c.pdf", 5}}};
        case 1:
            return {"node-layout project import", [this] { BuildProject("P1", true); },
                    [this] { return RunNodeLayout(false); }, "P1/S123", {{"P1/Plans/a.pdf", 3}}};
        case 2:
            // The Work Area gets the project anew.
            return {"table-layout project import", [this] { BuildProject("P9", false); },
                    [this] { return RunTableLayout(); }, "P9/S123", {}};
        case 3:
            return {"node-layout project import over the profile", [this] { BuildProject("P1", true); },
                    [this] { return RunNodeLayout(true); }, "P1/S123", {{"P1/Plans/a.pdf", 3}}};
        default:
            return {"table-layout import of a new project over a profile left behind",
                    [this] { BuildLeftProfile(); }, [this] { return RunNewTableProject(); }, "", {}};
        }
    }

    // ---- what is checked ----

    // The trees, the rows and the disk agree, and nothing is held.
    void ExpectInStep()
    {
        // The paths from the trees in memory are compared with the disk first, and the number of
        // rows with the number of paths after that. Two nodes with the same path would merge into
        // one entry of the set and then show up as one row too many.
        std::set<std::string> work;
        TreePaths<CProjectNode>(&WorkRoot(), "", work);
        std::set<std::string> submitted;
        TreePaths<CSubmissionNode>(&SubRoot(), "", submitted);
        EXPECT_EQ(DiskPaths(WorkFolder()), work);
        EXPECT_EQ(DiskPaths(SubmitFolder()), submitted);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA"), static_cast<long long>(work.size()));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_SUBMITAREA"), static_cast<long long>(submitted.size()));
        // Files and submissions are checked in both directions: no node without its detail row and
        // no detail row without its node. Submitted folders are checked in one direction, so a
        // folder node may do without a row in ZU_SUBMITFOLDER.
        const char* orphans[] = {
            "SELECT COUNT(*) FROM ZU_WORKAREA WHERE NODE_TYPE = 'FL' AND NODE_ID NOT IN (SELECT NODE_ID FROM ZU_WORKFILE)",
            "SELECT COUNT(*) FROM ZU_WORKFILE WHERE NODE_ID NOT IN (SELECT NODE_ID FROM ZU_WORKAREA)",
            "SELECT COUNT(*) FROM ZU_SUBMITAREA WHERE NODE_TYPE = 'FL' AND NODE_ID NOT IN (SELECT NODE_ID FROM "
            "ZU_SUBMITFILE)",
            "SELECT COUNT(*) FROM ZU_SUBMITFILE WHERE NODE_ID NOT IN (SELECT NODE_ID FROM ZU_SUBMITAREA)",
            "SELECT COUNT(*) FROM ZU_SUBMITFOLDER WHERE NODE_ID NOT IN (SELECT NODE_ID FROM ZU_SUBMITAREA)",
            "SELECT COUNT(*) FROM ZU_SUBMISSIONREF WHERE NODE_ID NOT IN (SELECT NODE_ID FROM ZU_SUBMITAREA)",
            "SELECT COUNT(*) FROM ZU_SUBMITAREA WHERE NODE_TYPE = 'SM' AND NODE_ID NOT IN (SELECT NODE_ID FROM "
            "ZU_SUBMISSIONREF)",
        };
        for (const char* sql : orphans)
            EXPECT_EQ(Count(sql), 0) << sql;
        EXPECT_EQ(DiskSnapshot(HoldingFolder()), "");
    }

    // The replaced submission as the user sees it: its files and their
    // content, and its reference row.
    std::string Submission(const CImportKind& kind)
    {
        if (kind.strSubmission.empty())
            return std::string();
        // The whole reference table is read, so a second row left behind changes the text too. The
        // node id is not part of it, so a replacement under another id compares equal if files and
        // reference are the same.
        return DiskSnapshot(SubmitFolder() / kind.strSubmission) +
               Rows("SELECT SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER FROM ZU_SUBMISSIONREF");
    }

    // What the import replaces in place, each with the rows its unit writes:
    // the profiles with the project references, each replaced work file with
    // its row.
    using CReplacedState = std::vector<std::pair<std::string, std::string>>;
    CReplacedState Replaced(const CImportKind& kind)
    {
        // Entry 0 is the profile folder with the project references; entry i from 1 on belongs to
        // replacedFiles[i - 1]. LearnStates relies on this offset.
        CReplacedState state{{DiskSnapshot(ProfileFolder()),
                              Rows("SELECT PROJECT_REF, UPDATE_FROM FROM ZU_ProjectRef ORDER BY PROJECT_REF")}};
        // The row is looked up by the id the file had before the import, so a replaced file is
        // expected to keep its node.
        for (const auto& [path, nNodeId] : kind.replacedFiles)
            state.emplace_back(ReadFile(WorkFolder() / path),
                               Rows("SELECT REMARKS FROM ZU_WORKFILE WHERE NODE_ID=" + std::to_string(nNodeId)));
        return state;
    }
    // Each replaced thing is old with its old rows or new with its new rows.
    void ExpectReplacedWhole(const CImportKind& kind)
    {
        const CReplacedState now = Replaced(kind);
        // Stops before the loop when the lists differ in length, as the loop indexes all three
        // with the same i.
        ASSERT_EQ(now.size(), m_replacedOld.size());
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_TRUE(now[i] == m_replacedOld[i] || now[i] == m_replacedNew[i])
                << now[i].first << "with the rows\n"
                << now[i].second;
    }

    // The kind's areas in a fresh folder; the submission before and after a
    // clean import.
    void Start(const CImportKind& kind)
    {
        Reset();
        kind.build();
    }
    void LearnStates(const CImportKind& kind)
    {
        Start(kind);
        m_strOld = Submission(kind);
        m_replacedOld = Replaced(kind);
        ASSERT_TRUE(kind.run()) << ::testing::PrintToString(m_prompter.Texts());
        m_strNew = Submission(kind);
        m_replacedNew = Replaced(kind);
        // If old and new were the same, the later "old or new" checks would pass without telling
        // anything.
        ASSERT_TRUE(m_strOld != m_strNew || m_replacedOld != m_replacedNew);
        // Begins at 1 because entry 0, the profile, may rightly stay the same, as when
        // RunNodeLayout answers No to overwriting it. The replaced files have to differ.
        for (std::size_t i = 1; i < m_replacedOld.size(); ++i)
            ASSERT_NE(m_replacedOld[i], m_replacedNew[i]) << kind.replacedFiles[i - 1].first;
        ExpectInStep();
    }

    // Installs the hook of the step on the open document: it calls stop at
    // the n-th step and counts the steps in nSeen.
    void Hook(EStep eStep, int n, int& nSeen, std::function<void()> stop)
    {
        // This hook stands in front of the statement, so it carries out the COMMIT itself on the
        // bare connection, which does not come back here, and then stops. A stop that returned
        // would let the database run COMMIT a second time with no transaction open; AllCases
        // therefore combines Commit with Kill alone.
        if (eStep == EStep::Commit) {
            CDatabase& db = m_pDoc->m_database;
            db.SetFaultHook([n, &nSeen, stop, &db](const std::string& sql) {
                if (sql != "COMMIT" || ++nSeen != n)
                    return;
                // Committed, and nothing after it runs.
                db.GetConnection().exec("COMMIT");
                stop();
            });
            return;
        }
        if (eStep == EStep::Copy) {
            SetCopyFaultHook([n, &nSeen, stop](const std::string&, const std::string&) {
                // True lets a copy go ahead, false makes it fail. The count goes on after step n,
                // so one copy fails and the copies made afterwards work again.
                if (++nSeen != n)
                    return true;
                stop();
                return false;
            });
            return;
        }
        m_pDoc->m_database.SetFaultHook([n, &nSeen, stop](const std::string& sql) {
            // rfind with position 0 tests whether the text begins with the word. COMMIT counts as
            // a write, so the loop also covers the moment when a whole unit is about to be stored;
            // BEGIN and ROLLBACK pass uncounted.
            const bool bWrite = sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0 ||
                                sql.rfind("DELETE", 0) == 0 || sql.rfind("COMMIT", 0) == 0;
            if (!bWrite || ++nSeen != n)
                return;
            // In a kill the process ends inside stop and the exception is not reached. In a
            // failure stop does nothing and the exception plays the part of a database error.
            stop();
            throw CDbException("disk I/O error (fault of the test)", 10);
        });
    }
    void Unhook()
    {
        // The copy hook does not belong to the document and would stay in force for later copies.
        // Both hooks refer to the caller's nSeen, so they have to go before that variable does.
        SetCopyFaultHook(nullptr);
        if (m_pDoc)
            m_pDoc->m_database.SetFaultHook(nullptr);
    }

    // Runs the import in a child that ends at step n without any clean-up;
    // false when the import ended before step n.
    bool RunKilledAt(const CImportKind& kind, EStep eStep, int n)
    {
        // An open SQLite connection must not be carried over a fork, so the document is closed
        // first; the child and the parent each open their own.
        CloseDoc();
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
            // The child ends with its objects still allocated, and the leak checker is not to
            // report them.
            __lsan_disable();
#endif
            OpenDoc();
            int nSeen = 0;
            // _exit runs no destructors, so an open transaction and half-made files stay as a kill
            // would leave them. Code 0 means that step n was reached, code 3 that the import ended
            // before it.
            Hook(eStep, n, nSeen, [] { ::_exit(0); });
            kind.run();
            ::_exit(3);  // the step was never reached
        }
        int status = 0;
        // The parent has to wait before it opens the document: until the child has ended, both
        // would work on the same database and folders.
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        OpenDoc();  // the fresh start
        // A child that died from a signal has crashed on its own, which fails the test instead of
        // passing for the intended kill.
        EXPECT_TRUE(WIFEXITED(status));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string m_strOld;
    std::string m_strNew;
    CReplacedState m_replacedOld;
    CReplacedState m_replacedNew;
};

TEST_P(ImportReplaceTest, EveryStepCutShortLeavesTheOldSubmissionOrTheNewWhole)
{
    const CCase c = GetParam();
    const CImportKind kind = Kind(c.nKind);
    LearnStates(kind);
    // An ASSERT inside LearnStates leaves just that function, so the test has to ask whether it
    // failed; without the recorded states the loop would have nothing valid to compare with.
    if (HasFatalFailure())
        return;
    int nStopped = 0;
    // The number of steps is not known beforehand, so n rises until an import ends without
    // reaching step n. With 7 copies, n = 1 to 7 are stopped, n = 8 runs through and ends the
    // loop, and nStopped is 7.
    for (int n = 1;; ++n) {
        const char* steps[] = {"copy ", "row write ", "commit "};
        SCOPED_TRACE(std::string(kind.pszName) +
                     (c.eEnd == EEnd::Failure ? ", failing at "
                                              : (c.eStep == EStep::Commit ? ", killed after " : ", killed at ")) +
                     steps[static_cast<int>(c.eStep)] + std::to_string(n));
        // Each step starts from freshly built areas, so the outcome of one stop cannot influence
        // the next.
        Start(kind);
        if (c.eEnd == EEnd::Kill) {
            if (!RunKilledAt(kind, c.eStep, n))
                break;
        } else {
            int nSeen = 0;
            // stop does nothing here: the failure itself comes from the hook, as a false result
            // for a copy or an exception for a row write.
            Hook(c.eStep, n, nSeen, [] {});
            const bool bDone = kind.run();
            Unhook();
            // The hook did not strike, so this was an undisturbed import and has to succeed.
            if (nSeen < n) {
                EXPECT_TRUE(bDone);
                break;
            }
            // A run with a failed step must report it, even if all the other parts went in.
            EXPECT_FALSE(bDone);
            // At once, before any new start.
            {
                SCOPED_TRACE("before a new start");
                ExpectInStep();
                const std::string now = Submission(kind);
                EXPECT_TRUE(now == m_strOld || now == m_strNew) << now;
                ExpectReplacedWhole(kind);
            }
            // Opening the document again runs what a start does with left-over records. The same
            // checks follow, so a start must not spoil a state that was already right.
            OpenDoc();
        }
        ++nStopped;
        ExpectInStep();
        const std::string after = Submission(kind);
        EXPECT_TRUE(after == m_strOld || after == m_strNew) << after;
        ExpectReplacedWhole(kind);

        // The same import again: nothing it made before stands in its way.
        m_prompter.Clear();
        EXPECT_TRUE(kind.run()) << ::testing::PrintToString(m_prompter.Texts());
        // After the second run "old or new" is no longer enough: the submission and the replaced
        // files must be exactly those of the undisturbed import.
        EXPECT_EQ(Submission(kind), m_strNew);
        EXPECT_EQ(Replaced(kind), m_replacedNew);
        ExpectInStep();
        if (HasFailure())
            break;  // one step's report is enough
    }
    // Every import copies and writes rows in many steps.
    EXPECT_GE(nStopped, 3);
}

std::vector<CCase> AllCases()
{
    std::vector<CCase> cases;
    // Five kinds with two steps times two ends, plus the kill after a commit, give 5 * (4 + 1) =
    // 25 cases.
    for (int nKind = 0; nKind < 5; ++nKind) {
        for (EStep eStep : {EStep::Copy, EStep::RowWrite})
            for (EEnd eEnd : {EEnd::Failure, EEnd::Kill})
                cases.push_back({nKind, eStep, eEnd});
        cases.push_back({nKind, EStep::Commit, EEnd::Kill});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<CCase>& info)
{
    // Both tables are indexed by number, so their order must follow Kind() and EStep. GoogleTest
    // demands unique names without blanks or punctuation; {1, Commit, Kill} becomes
    // "NodeLayoutCommitKilledAfter".
    const char* kinds[] = {"FolderImport", "NodeLayout", "TableLayout", "NodeLayoutOverProfile",
                           "TableLayoutOverLeftProfile"};
    const char* steps[] = {"Copy", "RowWrite", "Commit"};
    return std::string(kinds[info.param.nKind]) + steps[static_cast<int>(info.param.eStep)] +
           (info.param.eEnd == EEnd::Kill ? (info.param.eStep == EStep::Commit ? "KilledAfter" : "Killed")
                                          : "Failing");
}

INSTANTIATE_TEST_SUITE_P(Imports, ImportReplaceTest, ::testing::ValuesIn(AllCases()), CaseName);

// ---- what a start finds -----------------------------------------------------------------------

class ImportRecoveryTest : public TransferTest {
public:
    std::string SubmitRows()
    {
        // The area rows come first and the reference rows after them: in "10|0|S123",
        // "11|10|b.pdf", "10|S123" the last one is the reference of node 10.
        return Rows("SELECT NODE_ID, PARENT_NODEID, NAME FROM ZU_SUBMITAREA ORDER BY NODE_ID") +
               Rows("SELECT NODE_ID, SUB_REF FROM ZU_SUBMISSIONREF ORDER BY NODE_ID");
    }
};

TEST_F(ImportRecoveryTest, AStartFinishesOrUndoesAReplacementByTheRowsItFinds)
{
    // S123 (10) / b.pdf (11) is replaced by S123 (30) / n.pdf (31); the
    // program ended somewhere on the way.
    const std::string oldRows = "10|0|S123\n11|10|b.pdf\n10|S123\n";
    const std::string newRows = "30|0|S123\n31|30|n.pdf\n30|S123\n";
    // Builds what a replacement leaves in the holding folder: an entry named after the old node's
    // id, with the old data under "node" and the id of the new node in "new".
    const auto setAside = [this] {
        const fs::path entry = HoldingFolder() / "replace-10";
        fs::create_directories(entry);
        fs::rename(SubmitFolder() / "S123", entry / "node");
        WriteFile(entry / "new", "30\n");
    };
    const auto newOne = [this] {
        AddSubmission(30, "S123");
        AddSubmittedFile(31, 30, "n.pdf", "S123/n.pdf", "new n");
    };
    const struct {
        const char* pszCase;
        std::function<void()> arrange;
        std::string strDisk;
        std::string strRows;
    } cases[] = {
        {"set aside in the rows, the new one partly in: undone",
         [&] {
             setAside();
             // A node that is its own parent hangs below no root any more. This is how the old
             // submission is set aside in the rows while they still exist, and a start can undo
             // it.
             Exec("UPDATE ZU_SUBMITAREA SET PARENT_NODEID=10 WHERE NODE_ID=10");
             newOne();
         },
         "S123: dir\nS123/b.pdf: old b\n", oldRows},
        {"the old rows gone: finished",
         [&] {
             setAside();
             // With the old rows deleted there is nothing left to go back to, so the start has to
             // keep the new submission and drop the held data. The table of references has no row
             // 11, and the statement simply matches none there.
             for (const char* table : {"ZU_SUBMITAREA", "ZU_SUBMISSIONREF", "ZU_SUBMITFILE"})
                 Exec(std::string("DELETE FROM ") + table + " WHERE NODE_ID IN (10, 11)");
             newOne();
         },
         "S123: dir\nS123/n.pdf: new n\n", newRows},
        {"the data held, the rows never set aside: the data goes back", [&] { setAside(); },
         "S123: dir\nS123/b.pdf: old b\n", oldRows},
        {"the new one named in another case, partly in: undone",
         [&] {
             setAside();
             Exec("UPDATE ZU_SUBMITAREA SET PARENT_NODEID=10 WHERE NODE_ID=10");
             // Where the file system tells case apart, s123 is a second folder beside the place of
             // S123. The expected disk names S123 alone, so the start has to remove the new folder
             // by its own spelling.
             AddSubmission(30, "s123");
             AddSubmittedFile(31, 30, "n.pdf", "s123/n.pdf", "new n");
         },
         "S123: dir\nS123/b.pdf: old b\n", oldRows},
        {"the new one's own unit never committed: what it made goes first",
         [&] {
             setAside();
             Exec("UPDATE ZU_SUBMITAREA SET PARENT_NODEID=10 WHERE NODE_ID=10");
             // Writing this file makes the folder S123 again, right where the held data has to
             // return. The list in made-1 names that folder with the proof "S" and 30; as no row
             // 30 exists, the folder goes first and the old data can move back.
             WriteFile(SubmitFolder() / "S123/n.pdf", "cut short");
             WriteFile(HoldingFolder() / "made-1/list", "S\n30\n" + (SubmitFolder() / "S123").string() + "\n");
         },
         "S123: dir\nS123/b.pdf: old b\n", oldRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Reset();
        AddSubmission(10, "S123");
        AddSubmittedFile(11, 10, "b.pdf", "S123/b.pdf", "old b");
        CloseDoc();
        // The state is arranged while the document is closed, as if the program had ended there;
        // the OpenDoc that follows is the start under test.
        c.arrange();
        OpenDoc();
        EXPECT_EQ(DiskSnapshot(SubmitFolder()), c.strDisk);
        EXPECT_EQ(SubmitRows(), c.strRows);
        EXPECT_EQ(DiskSnapshot(HoldingFolder()), "");
        // FindChild may give null, and the next check dereferences its result. The tree in memory
        // must show the outcome as well as the rows and the disk.
        ASSERT_NE(SubRoot().FindChild("S123"), nullptr);
        EXPECT_EQ(SubRoot().FindChild("S123")->m_pFirstChild->m_strName, c.strDisk.find("old") != std::string::npos
                                                                              ? "b.pdf"
                                                                              : "n.pdf");
        EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    }
}

TEST_F(ImportRecoveryTest, AStartRemovesWhatAUnitMadeWithoutCommitting)
{
    // A record names what a unit was about to make and the row its commit writes.
    const struct {
        // The proof is a code and a key on two lines: W with a work node, S with a submitted node,
        // R with a project reference. If that row exists, the unit was committed and its path
        // stays. Without the row the path goes, unless a node stands on it or it lies outside the
        // data folders.
        const char* pszCase;
        std::string strProof;  // code and key
        std::string strPath;   // relative to the data root, or absolute
        bool bGoes;
    } cases[] = {
        {"work node not committed", "W\n50", "work/Plans/n.txt", true},
        {"work node committed", "W\n4", "work/Plans/n.txt", false},
        {"a node stands on it", "W\n50", "work/Plans/a.pdf", false},
        {"submitted node not committed", "S\n70", "submit/S9", true},
        {"project reference not committed", "R\nP8", "ProjectProfile/P8", true},
        {"project reference committed", "R\nP9", "ProjectProfile/P9", false},
        {"outside the data folders", "W\n50", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Reset();
        AddWorkFolder(2, 0, "Plans", true, "Plans");
        AddWorkFile(4, 2, "a.pdf", "Plans/a.pdf", "old a");
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF) VALUES ('P9')");
        CloseDoc();
        // An empty strPath stands for a file beside the data root. The record names it and no row
        // vouches for it, yet it must stay.
        const fs::path path = c.strPath.empty() ? m_dir / "outside.txt" : m_pApp->DataRoot() / c.strPath;
        // An existing file is left alone: a.pdf belongs to node 4 and keeps its "old a", which the
        // last check of the loop reads.
        if (!fs::exists(path))
            WriteFile(path, "made");
        // A copy cut short leaves its temporary file beside the target.
        const fs::path leftover = path.parent_path() / ("." + path.filename().string() + ".Ab12Cd");
        // The name is a dot, the target's name and a random-looking ending, as in ".n.txt.Ab12Cd".
        // It is expected to share the fate of its target: removed with it, or kept with it.
        WriteFile(leftover, "half");
        WriteFile(HoldingFolder() / "made-3/list", c.strProof + "\n" + path.string() + "\n");
        OpenDoc();
        EXPECT_EQ(fs::exists(path), !c.bGoes);
        EXPECT_EQ(fs::exists(leftover), !c.bGoes);
        // The record itself goes in each case, also when its path is kept, so the next start does
        // not judge it again.
        EXPECT_FALSE(fs::exists(HoldingFolder() / "made-3"));
        EXPECT_EQ(ReadFile(WorkFolder() / "Plans/a.pdf"), "old a");
    }
}

}  // namespace

TEST_F(ImportRecoveryTest, ANumberInAnotherCaseReplacesOrLeavesTheOldOneWhole)
{
    const fs::path zip = m_dir / "lower.zip";
    // The file brings the number as s123 while the areas hold S123. The two must be taken for the
    // same submission, or both would stand side by side after the import.
    MakeZip(zip, {{"Export.XML", ReplacementRoot("", std::string("<submit_area>") +
                                                "<submission reference_no=\"s123\" submission_type=\"1\" "
                                                "submission_date=\"07-Mar-2004 14:05:09\" status=\"SUCCESS\">" +
                                                FileElement(13, "n.pdf") + "</submission></submit_area>")},
                  {"S13.dat", "new n"}});
    const struct {
        const char* pszCase;
        bool bCopyFails;
        std::string strDisk;
        const char* pszLogEnd;
    } cases[] = {
        {"the new one's file cannot be copied", true, "S123: dir\nS123/b.pdf: old b\n",
         "Import stopped at /s123/n.pdf\r\nExisting submission S123 put back\r\n"},
        {"the whole new one is in", false, "s123: dir\ns123/n.pdf: new n\n", "Import successful.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Reset();
        AddSubmission(10, "S123");
        AddSubmittedFile(11, 10, "b.pdf", "S123/b.pdf", "old b");
        OpenDoc();
        // Each copy fails while this hook is set, unlike in the step tests, where one does. The
        // expected return of S123 can therefore not rest on a copy that asks the hook.
        if (c.bCopyFails)
            SetCopyFaultHook([](const std::string&, const std::string&) { return false; });
        CYesToAll questions;
        EXPECT_EQ(Import(zip, &questions), !c.bCopyFails);
        // Taken away before the checks and the new start, since it would otherwise reach the next
        // case as well.
        SetCopyFaultHook(nullptr);
        const std::string log = m_pImport->m_strLog;
        // Compares the end of the log. min keeps the start position from wrapping below zero when
        // the log is shorter than the expected end; the whole log is compared then.
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), std::strlen(c.pszLogEnd))), c.pszLogEnd);
        // The first pass looks at the trees as the import left them in memory, the second at trees
        // loaded afresh. Both must show the same, so an import that mended the disk but not its
        // own trees would fail in the first pass.
        for (bool bRestarted : {false, true}) {
            SCOPED_TRACE(bRestarted ? "after a new start" : "before a new start");
            if (bRestarted)
                OpenDoc();
            EXPECT_EQ(DiskSnapshot(SubmitFolder()), c.strDisk);
            EXPECT_EQ(DiskSnapshot(HoldingFolder()), "");
            ASSERT_NE(SubRoot().m_pFirstChild, nullptr);
            // No sibling means that a single submission is left, in whichever spelling.
            EXPECT_EQ(SubRoot().m_pFirstChild->m_pNextSibling, nullptr);
            // The first four characters of strDisk are the number as it must be spelled, so the
            // expected text is "S123/b.pdf" after the failure and "s123/n.pdf" after the success.
            EXPECT_EQ(SubRoot().m_pFirstChild->m_strName + "/" + SubRoot().m_pFirstChild->m_pFirstChild->m_strName,
                      c.strDisk.substr(0, 4) + "/" + (c.bCopyFails ? "b.pdf" : "n.pdf"));
            // One row for the submission and one for its file; a third would be a remnant of the
            // other submission.
            EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_SUBMITAREA"), 2);
        }
    }
}
