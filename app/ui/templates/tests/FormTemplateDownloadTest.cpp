// The form template page's Download against the service double: the marked
// forms are fetched after the synchronisation, and every way out before.
#include "AppConfig.h"
#include "ClientConnect.h"
#include "FrameInterface.h"
#include "FreshAppFolder.h"
#include "Golden.h"
#include "LVSDK.h"
#include "PalodinDoc.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "ServiceDouble.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "properties/FormTemplatePage.h"
#include "sync/SyncLog.h"
#include "templates/FormTemplateCommands.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"
#include "templates/TemplateTree.h"
#include "workarea/ProjectNode.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the page's download command end to end against a local service and checks what it leaves
// behind. The fixture builds a document, logs in and synchronises once, so the tests start from a
// filled template tree. A test then marks nodes, queues dialog answers and calls OnDownload, which
// drives the login, the synchronisation, the confirming list and the fetch. Results are read from
// the tree, the files, the recorded frame calls and the service's request record. That record is
// not cleared by the fixture, so request counts run on through a whole test.
constexpr char kPassword[] = "Wonder1and";

const CLvsdkSegment g_segment("ui-test", CLvsdkSegment::EKeyFile::OwnFolder);

// Stands in for the main window and keeps the wait and close calls as text in the order they came.
// The tests compare whole strings, so a changed prefix here breaks their lookups. There are no
// area trees, hence the null from GetAreaTree.
class CFrameRecord : public CMainFrameInterface {
public:
    void FillShortcutBar() override {}
    void CreateToolBars() override {}
    void PruneMenus() override {}
    void ShowWaitMessage(const std::string& text) override { m_calls.push_back("wait: " + text); }
    void HideWaitMessage() override { m_calls.push_back("wait hidden"); }
    void ShowFrame(int, const QRect&) override {}
    void ActivateFrame() override {}
    CAreaTreeInterface* GetAreaTree(int) override { return nullptr; }
    void ShowManual(const std::string&) override {}
    void CloseHelpWindows() override {}
    void CloseFrame() override { m_calls.push_back("closed"); }
    std::vector<std::string> m_calls;
};

// The node id is part of the content, so a file saved for the wrong form differs from the expected
// one: 11 gives "form 11".
std::string FormContent(int nNodeId)
{
    return "<?xml version=\"1.0\"?>\n<XFDL version=\"7.5\">form " + std::to_string(nNodeId) + "</XFDL>\n";
}

class FormTemplateDownloadTest : public ::testing::Test {
protected:
    // The order matters: the service has to run before its address goes into the application
    // folder, and the configuration needs that folder's path before the document is built from it.
    void SetUp() override
    {
        EnsureApplication();
        m_service = std::make_unique<CServiceDouble>(m_tmp.Path() / "service");
        m_service->AddUser("ALICE", kPassword);
        ASSERT_TRUE(m_service->Start());
        m_app = std::make_unique<CFreshAppFolder>(true, m_service->BaseUrl());
        m_config.m_strAppPath = m_app->Path().string();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
        m_pDoc->SetMainFrame(&m_frame);
        m_pDoc->SetTemplateFormDownloader([this](CTemplateForm* pForm) { return m_pDoc->DownloadTemplateForm(pForm); });
        SetLoginUserID("");
        SetLoginPassword("");
        // The template trees as a first full synchronisation makes them:
        // Building (10) with Plan (11) and Old (13) with Legacy (14); Cover (12).
        m_service->PutSyncFile("TEMPLATELIST", "", ReadFile(SourcePath("app/exchange/sync/tests/data/template_full.xml")));
        // 10 and 13 are folders, so they get no content.
        for (int id : {11, 12, 14})
            m_service->PutForm(id, FormContent(id));
        // A session for the first synchronisation, as the login library's post makes it.
        const std::string prefix = m_config.m_strServletInfo;
        // The path gets a leading slash with or without a prefix: an empty prefix gives
        // "/QoVarnelLoginServlet", a prefix "abc" gives "/abc/QoVarnelLoginServlet".
        CClientConnect::RunServletExUsingPost(m_service->BaseUrl(),
                                              (prefix.empty() ? "" : "/" + prefix) + "/QoVarnelLoginServlet",
                                              std::string("USERID=ALICE&PASSWORD=") + kPassword +
                                                  "&VERSION=2.4.1.0&ALICE_09%3A00%3A00",
                                              0);
        ASSERT_EQ(CClientConnect::m_bStatus, 1) << CClientConnect::m_strErrorMessage;
        m_pDoc->m_strLoginUserId = "ALICE";
        CSyncLog log;
        ASSERT_TRUE(log.Create(m_app->DataRoot() / "Temp" / "first.txt"));
        // The last prompt is added to a failure so the cause can be read; back() needs the check
        // for an empty list.
        ASSERT_TRUE(m_pDoc->SyncTemplates(log, true, false)) << (m_prompter.Texts().empty() ? "" : m_prompter.Texts().back());
        log.Close();
        // Mark and several tests use the result of Form without a null check, so a tree without
        // the form has to stop the test here.
        ASSERT_NE(Form(11), nullptr);
        m_page = std::make_unique<CFormTemplatePage>(*m_pDoc);
        m_page->resize(420, 420);
        m_page->show();
        m_page->OnSetActive();
        // Drops what the preparation recorded, so the tests see messages and frame calls of their
        // own command.
        m_prompter.Clear();
        m_frame.m_calls.clear();
    }
    void TearDown() override
    {
        // The page holds a reference to the document and goes first. The global work document and
        // the frame pointer are cleared while the document still exists, and the database is
        // closed after it.
        m_page.reset();
        SetWorkDocument(nullptr);
        m_pDoc->SetMainFrame(nullptr);
        m_pDoc.reset();
        ZU_CloseDB();
    }

    // Searches the current tree on every call, because a synchronisation can take nodes away. Null
    // means there is no tree, no such id, or a node that is not a form, such as folder 10.
    CTemplateForm* Form(int id)
    {
        CTemplate* pRoot = m_pDoc->m_pTemplateArea->m_pTemplateRoot;
        return pRoot != nullptr ? dynamic_cast<CTemplateForm*>(pRoot->FindNode(id)) : nullptr;
    }
    // Sets the mark on the nodes directly, not through the page's check boxes. Every id must name
    // a form in the tree.
    void Mark(std::vector<int> ids)
    {
        for (int id : ids)
            Form(id)->SetSelected(true);
    }
    // The login dialog is answered as alice; dialog 157 with nAnswer.
    void ScriptDialogs(int nAnswer, bool bLogin = true)
    {
        // Two equal steps are queued, one for the login and one for dialog 157. The handler tells
        // them apart by object name, so it does not depend on which comes first.
        for (int i = 0; i < 2; ++i)
            m_runner->Then([this, nAnswer, bLogin](QDialog& dlg) {
                if (dlg.objectName() == "157") {
                    auto* pList = dlg.findChild<QTreeWidget*>("1192");
                    // The names are collected before the answer is given, so a cancelled dialog
                    // leaves its list in m_listed too.
                    for (int r = 0; pList != nullptr && r < pList->topLevelItemCount(); ++r)
                        m_listed.push_back(pList->topLevelItem(r)->text(0).toStdString());
                    if (m_bPicture)
                        SaveWidgetPicture(dlg, "DownloadTemplatesDlg");
                    return nAnswer;
                }
                if (!bLogin)
                    return static_cast<int>(QDialog::Rejected);
                dlg.findChild<QLineEdit*>("1194")->setText("alice");
                dlg.findChild<QLineEdit*>("1190")->setText(kPassword);
                // The click goes through the dialog's own handling, and the result that this sets
                // is passed on.
                dlg.findChild<QPushButton*>("1")->click();
                return dlg.result();
            });
    }
    // Counts from the start of the fixture, including requests made in SetUp.
    int Calls(const std::string& servlet) const
    {
        int n = 0;
        for (const CRequestRecord& r : m_service->Requests())
            n += r.servlet == servlet ? 1 : 0;
        return n;
    }
    // A form that has left the tree counts as having no copy.
    bool HasLocalCopy(int id) { return Form(id) != nullptr && Form(id)->HasLocalCopy(); }
    std::string Log() { return ReadFile(m_app->DataRoot() / "Temp" / "SyncLog.txt"); }

public:
    CTempDir m_tmp;
    std::unique_ptr<CServiceDouble> m_service;
    std::unique_ptr<CFreshAppFolder> m_app;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    CFrameRecord m_frame;
    CScriptedPrompter m_prompter;
    // Held by pointer so that a test can replace the whole script between cases.
    std::unique_ptr<CScriptedDialogRunner> m_runner = std::make_unique<CScriptedDialogRunner>();
    std::unique_ptr<CFormTemplatePage> m_page;
    std::vector<std::string> m_listed;
    bool m_bPicture = false;
};

TEST_F(FormTemplateDownloadTest, MarkedFormsAreFetchedAfterTheSynchronisation)
{
    Mark({11, 12});
    m_page->OnSetActive();
    m_page->OnDocumentUpdate(0, nullptr);
    SaveWidgetPicture(*m_page, "FormTemplatePage");
    ScriptDialogs(QDialog::Accepted);
    m_bPicture = true;
    m_page->OnDownload();
    // Legacy is in the tree but unmarked, so it must not be listed. Plan comes first because it
    // lies in a folder, while Cover is at the root.
    EXPECT_EQ(m_listed, (std::vector<std::string>{"Plan", "Cover"}));
    EXPECT_TRUE(HasLocalCopy(11));
    EXPECT_TRUE(HasLocalCopy(12));
    EXPECT_FALSE(Form(11)->IsSelected());
    EXPECT_EQ(ReadFile(m_app->DataRoot() / "Template" / "building" / "plan.xfdl"), FormContent(11));
    // The items show the copies.
    QTreeWidgetItem* pItem = m_page->Tree()->FindKey(CTemplateKey{0, 11});
    ASSERT_NE(pItem, nullptr);
    // A null value means the item has no check box at all, which differs from an unchecked one.
    EXPECT_TRUE(pItem->data(0, Qt::CheckStateRole).isNull());
    EXPECT_EQ(pItem->data(0, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    // The log and the wait messages; checklists only with CHECKLIST_ON.
    const std::string log = Log();
    // rfind with position 0 can match only at the start, so this is a test for the log's
    // beginning: 0 on a match, npos otherwise.
    EXPECT_EQ(log.rfind("Synchronization begin\n\nApplication version checking\n\t\tPassed\n", 0), 0u) << log;
    EXPECT_EQ(Calls("QoChecklistSyncServlet"), 0);
    const std::vector<std::string> waits = {"wait: Synchronising templates.\nPlease wait...",
                                            "wait: Synchronizing ZU_Folder \nPlease wait..."};
    for (const std::string& wait : waits)
        EXPECT_NE(std::find(m_frame.m_calls.begin(), m_frame.m_calls.end(), wait), m_frame.m_calls.end()) << wait;
    EXPECT_EQ(std::find(m_frame.m_calls.begin(), m_frame.m_calls.end(), "wait: Synchronising check list.\nPlease wait..."),
              m_frame.m_calls.end());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
}

TEST_F(FormTemplateDownloadTest, NothingMarkedAsksNobody)
{
    // SetUp has already made requests, so the number is compared with this one and not with zero.
    const std::size_t nBefore = m_service->Requests().size();
    m_page->OnDownload();
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{TEMPL_MSG_NONE_MARKED}));
    EXPECT_EQ(m_service->Requests().size(), nBefore);
    EXPECT_TRUE(m_runner->Dialogs().empty());
}

TEST_F(FormTemplateDownloadTest, WaysOutBeforeTheDownload)
{
    struct Case {
        const char* name;
        std::function<void(FormTemplateDownloadTest&)> arrange;
        int nAnswer;
        bool bLogin;
        const char* message;  // the last message, if any
        bool bSynced;         // the synchronisation ran
        bool bClosed;
    } cases[] = {
        {"157 cancelled", [](FormTemplateDownloadTest&) {}, QDialog::Rejected, true, nullptr, true, false},
        {"login cancelled", [](FormTemplateDownloadTest&) {}, QDialog::Accepted, false, nullptr, false, false},
        {"version check failed",
         [](FormTemplateDownloadTest& t) { t.m_service->SetFaults("QoApplicationVersionSyncServlet * drop"); },
         QDialog::Accepted, true, nullptr, false, false},
        {"synchronisation failed",
         [](FormTemplateDownloadTest& t) { t.m_service->SetFaults("QoFormTemplateAreaSyncServlet * drop"); }, QDialog::Accepted,
         true, nullptr, true, false},
        // Last: a refused version refuses every later login too.
        {"version refused", [](FormTemplateDownloadTest& t) { t.m_service->SetVersionReply("N", "Y"); },
         QDialog::Accepted, true, "E8650", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one service, so faults and version reply go back to normal before
        // arrange sets its own.
        m_service->ClearFaults();
        m_service->SetVersionReply("Y", "N");
        c.arrange(*this);
        // An earlier case may have logged in; clearing the user makes this case start without one.
        SetLoginUserID("");
        m_prompter.Clear();
        m_frame.m_calls.clear();
        m_listed.clear();
        Mark({11});
        ScriptDialogs(c.nAnswer, c.bLogin);
        m_page->OnDownload();
        EXPECT_FALSE(HasLocalCopy(11));
        EXPECT_TRUE(Form(11)->IsSelected());
        EXPECT_EQ(Calls("QoFormDownloadServlet"), 0);
        const auto waited = [this](const char* pszWait) {
            return std::find(m_frame.m_calls.begin(), m_frame.m_calls.end(), std::string("wait: ") + pszWait) !=
                   m_frame.m_calls.end();
        };
        // The wait message appears before the request is answered, so the failed synchronisation
        // counts as run. The folder message below is expected for "157 cancelled" (true and
        // Rejected) but not for "synchronisation failed" (true and Accepted).
        EXPECT_EQ(waited("Synchronising templates.\nPlease wait..."), c.bSynced);
        // A failed step ends the command before the next one.
        EXPECT_EQ(waited("Synchronizing ZU_Folder \nPlease wait..."), c.bSynced && c.nAnswer == QDialog::Rejected);
        // A null message means the prompts are not checked, not that there must be none.
        if (c.message != nullptr) {
            ASSERT_FALSE(m_prompter.Texts().empty());
            EXPECT_EQ(m_prompter.Texts().back().rfind(c.message, 0), 0u) << m_prompter.Texts().back();
        }
        EXPECT_EQ(std::count(m_frame.m_calls.begin(), m_frame.m_calls.end(), "closed"), c.bClosed ? 1 : 0);
        // A fresh script for the next case (the old one uninstalls itself first).
        m_runner.reset();
        // A case that ends early leaves queued steps unused; a new runner keeps them from
        // answering the next case's dialogs.
        m_runner = std::make_unique<CScriptedDialogRunner>();
    }
}

TEST_F(FormTemplateDownloadTest, WithdrawnFormsAndAFailureAtTheSecondForm)
{
    // The second form fails: the first stays downloaded, the third is not asked
    // for. Folders come before forms: Legacy (14), Plan (11), Cover (12).
    Mark({11, 12, 14});
    // The fault hits the second download request. In list order that is Plan, after Legacy has
    // arrived.
    ASSERT_TRUE(m_service->SetFaults("QoFormDownloadServlet 2 drop"));
    ScriptDialogs(QDialog::Accepted);
    m_page->OnDownload();
    EXPECT_EQ(m_listed, (std::vector<std::string>{"Legacy", "Plan", "Cover"}));
    EXPECT_TRUE(HasLocalCopy(14));
    EXPECT_FALSE(HasLocalCopy(11));
    EXPECT_FALSE(HasLocalCopy(12));
    // One request for Legacy, one failed for Plan, none for Cover.
    EXPECT_EQ(Calls("QoFormDownloadServlet"), 2);
    EXPECT_TRUE(m_prompter.Saw("E8351"));

    // A synchronisation that withdraws every marked form: nothing is fetched.
    m_service->ClearFaults();
    m_prompter.Clear();
    m_listed.clear();
    // Without stored dates the next synchronisation is a first one again, like the one in SetUp,
    // and takes the list put below.
    m_pDoc->m_database.Execute("DELETE FROM ZU_Last_Syn_Date");
    m_service->PutSyncFile("TEMPLATELIST", "", "<?xml version=\"1.0\"?><zuroot><synchronization_date>26/12/2025 "
                                               "10:00:00</synchronization_date><template_area_group/></zuroot>");
    ScriptDialogs(QDialog::Accepted);
    m_page->OnDownload();
    // This differs from the message for nothing marked: marks left from the failed download
    // existed when the command began, and the synchronisation removed their forms.
    EXPECT_TRUE(m_prompter.Saw(TEMPL_MSG_ALL_REMOVED));
    EXPECT_TRUE(m_listed.empty());
    // Still the two requests of the first half, as the count was not reset.
    EXPECT_EQ(Calls("QoFormDownloadServlet"), 2);
}

} // namespace
