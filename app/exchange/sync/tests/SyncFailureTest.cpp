// A kind that fails anywhere leaves its tables, its stored date and the
// template folder as they were: faults of the service, a table that refuses
// its n-th row, the program killed at the n-th row or just after the commit.
// The run after it succeeds.
#include "SyncTestSupport.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct CKindFiles {
    ESyncKind eKind;
    const char* servlet;
    const char* full;
};

const CKindFiles kKinds[] = {
    {ESyncKind::Checklists, "QoChecklistSyncServlet", "checklist_full.xml"},
    {ESyncKind::Templates, "QoFormTemplateAreaSyncServlet", "template_full.xml"},
    {ESyncKind::Folders, "QoFolderSyncServlet", "folder_full.xml"},
};

class SyncFailureTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        SetSwitch("CHECKLIST_ON", true);
        SetSwitch("FormPublish_On", true);
    }
    // Each kind synchronised once from its full file (the templates also by
    // PrepareTemplates, with local copies).
    void SynchroniseAll(bool bTemplates = true)
    {
        for (const CKindFiles& k : kKinds) {
            if (k.eKind == ESyncKind::Templates && !bTemplates)
                continue;
            m_service->PutSyncFile(GetSyncKindInfo(k.eKind).pszDownloadType, "", Fixture(k.full));
            ASSERT_TRUE(Run(k.eKind)) << k.servlet;
        }
        m_prompter.Clear();
    }

    // Runs the kind in a child process of its own that dies by SIGKILL at the
    // step; true when it did.
    bool RunKilled(ESyncKind eKind, ESyncStep eStep, int nRow)
    {
        CloseDoc();
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
            __lsan_disable();
#endif
            CPalodinDoc doc(m_config);
            SetWorkDocument(&doc);
            if (!doc.OnNewDocument())
                ::_exit(2);
            doc.m_strLoginUserId = kSyncUser;
            doc.SetTemplateFormDownloader([&doc](CTemplateForm* pForm) { return doc.DownloadTemplateForm(pForm); });
            SetSyncStepHook([&](ESyncStep step, int n) {
                if (step == eStep && (step == ESyncStep::Committed || n == nRow))
                    ::raise(SIGKILL);
            });
            CSyncLog log;
            log.Create(LogFile());
            if (eKind == ESyncKind::Checklists)
                doc.SyncChecklists(log, true);
            else if (eKind == ESyncKind::Templates)
                doc.SyncTemplates(log, true, true);
            else
                doc.SyncFolders(log, true);
            ::_exit(3);  // the step was never reached
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child)
            return false;
        OpenDoc();  // the fresh start
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(SyncFailureTest, FaultsOfTheServiceChangeNothing)
{
    SynchroniseAll();
    const struct {
        const char* fault;
        bool bDownloadFails;  // the download itself fails, else the file read or applied
        const char* firstMessage;
    } faults[] = {
        {"error", true, "9999 - Fault set for this call"},
        {"error 200 17 Denied", true, "17 - Denied"},
        {"drop", true, nullptr},
        {"lost", true, nullptr},
        {"malformed", false, nullptr},
        {"html", false, nullptr},
    };
    for (const CKindFiles& k : kKinds) {
        const CSyncKindInfo& info = GetSyncKindInfo(k.eKind);
        for (const auto& f : faults) {
            const std::string before = Snapshot();
            m_prompter.Clear();
            ASSERT_TRUE(m_service->SetFaults(std::string(k.servlet) + " * " + f.fault));
            EXPECT_FALSE(Run(k.eKind)) << k.servlet << " " << f.fault;
            m_service->ClearFaults();
            EXPECT_EQ(Snapshot(), before) << k.servlet << " " << f.fault;
            ASSERT_FALSE(m_prompter.Messages().empty()) << k.servlet << " " << f.fault;
            const std::string last = m_prompter.Texts().back();
            if (f.firstMessage != nullptr) {
                EXPECT_EQ(m_prompter.Texts().front(), f.firstMessage);
            }
            if (f.bDownloadFails) {
                EXPECT_EQ(last, info.pszDownloadFailed) << f.fault;
                // No end line: the kind ended at its download.
                EXPECT_EQ(m_strLog, info.pszBeginLine) << f.fault;
            } else if (std::string(f.fault) == "malformed") {
                EXPECT_EQ(last.rfind("E8051 - Unable to load xml file ", 0), 0U) << last;
                EXPECT_EQ(m_strLog, info.pszBeginLine);
            } else {
                // A page that parses but is no synchronisation file.
                EXPECT_EQ(last, info.pszApplyFailed);
                EXPECT_EQ(m_strLog, std::string(info.pszBeginLine) + info.pszFailureLine);
            }
        }
        // The service answers again: the run succeeds.
        EXPECT_TRUE(Run(k.eKind)) << k.servlet;
    }
}

TEST_F(SyncFailureTest, ATableThatRefusesARowRollsTheKindBack)
{
    // Rows in use and local form copies that must survive.
    PrepareTemplates();
    SynchroniseAll(false);
    const struct {
        const char* name;
        ESyncKind eKind;
        bool bSinceLastSync;
        const char* trigger;
    } cases[] = {
        {"checklist item while staging", ESyncKind::Checklists, false,
         "BEFORE INSERT ON ZU_Checklist_Item WHEN (SELECT count(*) FROM ZU_Checklist_Item WHERE SYNC_STATUS=1) >= 2"},
        {"checklist commit", ESyncKind::Checklists, false, "BEFORE UPDATE ON ZU_Checklist_Item WHEN NEW.SYNC_STATUS=0"},
        {"folder commit after the rows in use went", ESyncKind::Folders, false,
         "BEFORE UPDATE ON ZU_Folder WHEN NEW.SYNC_STATUS=0"},
        {"folder assignment", ESyncKind::Folders, false, "BEFORE INSERT ON ZU_Folder_ChecklistAssign"},
        {"template form of a full run", ESyncKind::Templates, false,
         "BEFORE INSERT ON ZU_Form WHEN (SELECT count(*) FROM ZU_Form) >= 2"},
        {"template recipient of a run of changes", ESyncKind::Templates, true,
         "BEFORE DELETE ON ZU_Form_RecipientAssign"},
        {"the stored date", ESyncKind::Templates, true, "BEFORE UPDATE ON ZU_Last_Syn_Date"},
    };
    for (const auto& c : cases) {
        const CSyncKindInfo& info = GetSyncKindInfo(c.eKind);
        const std::string before = Snapshot();
        Exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        m_prompter.Clear();
        m_hints.clear();
        EXPECT_FALSE(Run(c.eKind, c.bSinceLastSync)) << c.name;
        Exec("DROP TRIGGER refuse");
        EXPECT_EQ(Snapshot(), before) << c.name;
        EXPECT_EQ(m_prompter.Texts().back(), info.pszApplyFailed) << c.name;
        EXPECT_TRUE(m_strLog.ends_with(info.pszFailureLine)) << c.name;
        if (c.eKind == ESyncKind::Templates) {
            // The trees are read again from the unchanged tables.
            EXPECT_NE(std::find(m_hints.begin(), m_hints.end(), HINT_TEMPLATES_REBUILT), m_hints.end());
            ASSERT_NE(Form(12), nullptr) << c.name;
            EXPECT_TRUE(Form(12)->HasLocalCopy()) << c.name;
        }
    }
    // The same runs go through once nothing refuses.
    EXPECT_TRUE(Run(ESyncKind::Templates));
    EXPECT_EQ(Disk(), "Building-Works/\nBuilding-Works/plan.xfdl 400 form 11 revision 4\n"
                      "cover-v2.xfdl 400 form 12 revision 1\n");
    EXPECT_TRUE(Run(ESyncKind::Checklists, false));
    EXPECT_TRUE(Run(ESyncKind::Folders));
}

TEST_F(SyncFailureTest, KilledAtARowTheKindLeavesTheOldRows)
{
    PrepareTemplates();
    SynchroniseAll(false);
    m_service->PutSyncFile("CHECKLIST", "25/12/2025 14:03:00", Fixture("checklist_incremental.xml"));
    for (const CKindFiles& k : kKinds) {
        for (int nRow : {1, 3}) {
            const std::string before = Snapshot();
            ASSERT_TRUE(RunKilled(k.eKind, ESyncStep::RowWritten, nRow)) << k.servlet << " " << nRow;
            EXPECT_EQ(Snapshot(), before) << k.servlet << " " << nRow;
        }
        EXPECT_TRUE(Run(k.eKind)) << k.servlet;
    }
    EXPECT_EQ(StoredDate("CHECKLIST"), "2025-12-26 09:00:00");
    EXPECT_EQ(StoredDate("TEMPLATE"), "2025-12-26 09:00:00");
}

TEST_F(SyncFailureTest, KilledAfterTheCommitTheNextRunFetchesTheCopiesThatDidNotFollow)
{
    PrepareTemplates();
    ASSERT_TRUE(RunKilled(ESyncKind::Templates, ESyncStep::Committed, 0));
    // The rows are those of the changes; nothing on disk moved yet.
    EXPECT_EQ(StoredDate("TEMPLATE"), "2025-12-26 09:00:00");
    EXPECT_EQ(Rows("SELECT FOLDER_NAME FROM ZU_TemplateFolder WHERE NODE_ID=10"), "Building-Works\n");
    EXPECT_EQ(Rows("SELECT FORM_NODEID, FILENAME, URI FROM ZU_LOCAL_FORM ORDER BY FORM_NODEID"),
              "11|plan.xfdl|3\n12|cover-v2.xfdl|1\n");
    EXPECT_FALSE(std::filesystem::exists(TemplateFolder() / "cover-v2.xfdl"));

    // The next run finds both copies missing at their places and fetches them.
    m_prompter.Clear();
    ASSERT_TRUE(Run(ESyncKind::Templates));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    EXPECT_EQ(ReadFile(TemplateFolder() / "Building-Works" / "plan.xfdl"), FormContent(11, 4));
    EXPECT_EQ(ReadFile(TemplateFolder() / "cover-v2.xfdl"), FormContent(12, 1));
    EXPECT_EQ(Rows("SELECT FORM_NODEID, FILENAME, URI, LAST_UPDATE FROM ZU_LOCAL_FORM ORDER BY FORM_NODEID"),
              "11|plan.xfdl|4|2025-12-26 09:00:00\n12|cover-v2.xfdl|1|2025-12-26 09:00:00\n");
    EXPECT_TRUE(Form(11)->IsLocalUpToDate());
}

} // namespace
