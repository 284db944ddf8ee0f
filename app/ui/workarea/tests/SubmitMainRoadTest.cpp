// The main road of a submission in the real main window against the service
// double: Submit on a folder of signed files runs "Submission in Progress" to
// its end (frozen copies read-only and byte-identical to what the service
// unpacked, work files gone); a second submission whose second upload fails
// stays outstanding, and the next Submit offers it and resumes it.
#include "ServiceFrameTestSupport.h"
#include "UserInput.h"

#include "BrowserView.h"
#include "IniFile.h"
#include "WidgetPicture.h"
#include "dialogs/SubmissionProgressDlg.h"
#include "frame/CommandIds.h"
#include "properties/MyPropertyPage.h"
#include "properties/PropertyFormView.h"
#include "submission/SubmissionRun.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionManager.h"
#include "workarea/WorkEditing.h"

#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <map>

namespace {

using namespace service_test;

// Every file below a folder, by its path below it, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& root)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = ReadText(entry.path());
    return files;
}

bool HasWriteBit(const fs::path& path)
{
    const fs::perms p = fs::status(path).permissions();
    return (p & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) != fs::perms::none;
}

// P1 (1), registered, with its profile
//   Plans (2)        fixed, checkable
//     form.xfdl.ent (3), plan.pdf.ent (4)      signed, selected
//   Reports (5)      fixed, checkable
//     report.txt.ent (6), notes.txt.ent (7)    signed, selected
class SubmitMainRoadTest : public CServiceFrameTest {
protected:
    void SetUp() override
    {
        CServiceFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        {
            CWorkAreaFixture f(Folder());
            f.Switch("Recipient_On", "0");
            for (const auto& [item, value] : std::vector<std::pair<std::string, std::string>>{
                     {"XML_ZUSUBMISSION", "ZUSubmission.xml"},
                     {"XML_ZUSUBMISSIONZIP", "ZUSubmission.zip"},
                     {"XML_ZUCORRESPONDENCE", "ZUCorrespondence.xml"},
                     {"XML_ZUCORRESPONDENCEZIP", "ZUCorrespondence.zip"}})
                f.Switch(item, value);
            f.Db().Execute("INSERT INTO ZU_FILETYPE (EXTENSION, STATUS) VALUES ('xfdl','A'), ('pdf','A'), ('txt','A'), "
                           "('ent','A')");
            f.Db().Execute("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, CHECKABLE, AUTO_CREATABLE, "
                           "SORT_ORDER, STATUS) VALUES (100, 0, 'Plans', 1, 1, 1, 'A'), (101, 0, 'Reports', 1, 1, 2, 'A')");
            f.Project(1, "P1", 0, true);
            f.Folder(2, 1, "Plans", true, true);
            f.File(3, 2, "form.xfdl.ent", true, "signed form " + std::string(3000, 'f'));
            f.File(4, 2, "plan.pdf.ent", true, std::string("%PDF-1.4 signed\x01\x02", 17));
            f.Folder(5, 1, "Reports", true, true);
            f.File(6, 5, "report.txt.ent", true, "signed report");
            f.File(7, 5, "notes.txt.ent", true, "signed notes " + std::string(2000, 'n'));
            for (int nId : {3, 4, 6, 7})
                f.Select(nId, true);
            for (int nId : {2, 5})
                f.Db().Execute("UPDATE ZU_WorkFolder SET ORIGINAL_NODEID=? WHERE NODE_ID=?", {nId == 2 ? 100 : 101, nId});
        }
        // The run goes step after step without a pause.
        CIniFile(Folder().IniFile()).WriteString("Application", SUBMISSION_STEP_DELAY_KEY, "0");
        m_before = FilesBelow(Work() / "P1");
        // The program's own progress window, as the program installs it.
        ASSERT_NE(Start([] { InstallSubmissionProgressDialog(); }), nullptr);
        ExpandAll();
        m_prompter.Clear();
    }
    void TearDown() override
    {
        CServiceFrameTest::TearDown();
        SetSubmissionProgressRunner({});
    }

    // Answers every dialog the commands open: the login as the user, the
    // progress dialog let run to its end, the outstanding submission resumed.
    void ScriptDialogs(int nCount)
    {
        for (int i = 0; i < nCount; ++i)
            m_runner.Then([this](QDialog& dlg) {
                const std::string name = dlg.objectName().toStdString();
                if (auto* pProgress = dynamic_cast<CSubmissionProgressDlg*>(&dlg)) {
                    EXPECT_TRUE(ProcessEventsUntil([pProgress] { return pProgress->IsStopped(); }, 60000));
                    if (m_onRunEnded)
                        m_onRunEnded();
                    for (QLabel* pLabel : dlg.findChildren<QLabel*>())
                        m_progressTexts.push_back(pLabel->text().toStdString());
                    return static_cast<int>(QDialog::Accepted);
                }
                if (name == "223") {
                    dlg.findChild<QPushButton*>("1")->click();
                    return dlg.result();
                }
                auto* pUser = dlg.findChild<QLineEdit*>("1194");
                if (pUser == nullptr)
                    return static_cast<int>(QDialog::Rejected);
                if (pUser->isEnabled())
                    pUser->setText(QString::fromLatin1(kUser).toLower());
                dlg.findChild<QLineEdit*>("1190")->setText(kPassword);
                dlg.findChild<QPushButton*>("1")->click();
                return dlg.result();
            });
    }
    std::vector<std::string> DialogsSince(std::size_t nFrom)
    {
        const auto& all = m_runner.Dialogs();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(nFrom), all.end());
    }
    CSubmissionManager& SubRoot() { return *static_cast<CSubmissionManager*>(Doc().m_pSubmittedArea); }
    fs::path SubmissionDir(const std::string& number) { return Folder().DataRoot() / "submit" / "P1" / number; }

    // What the service unpacked is what was frozen, read-only; the files went
    // from the Work Area.
    void ExpectDelivered(const std::string& number, const std::vector<int>& fileIds,
                         const std::map<std::string, std::string>& sent)
    {
        SCOPED_TRACE(number);
        const CSubmissionOutcome outcome = m_service->ReadOutcome(number);
        ASSERT_TRUE(outcome.found);
        EXPECT_EQ(outcome.status, "ASSEMBLED") << outcome.message;
        EXPECT_EQ(FilesBelow(outcome.unzipFolder), sent);
        const std::map<std::string, std::string> frozen = FilesBelow(SubmissionDir(number));
        EXPECT_EQ(frozen, sent);
        for (const auto& [path, content] : frozen)
            EXPECT_FALSE(HasWriteBit(SubmissionDir(number) / path)) << path;
        for (const auto& [path, content] : sent)
            EXPECT_FALSE(fs::exists(Work() / "P1" / path)) << path;
        for (int nId : fileIds)
            EXPECT_EQ(Doc().m_pWorkArea->FindNode(nId), nullptr) << nId;
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF WHERE SUB_REF=? AND STATUS='SUCCESS'", {number}), 1);
    }
    std::map<std::string, std::string> Sent(const std::string& folder)
    {
        std::map<std::string, std::string> sent;
        for (const auto& [path, content] : m_before)
            if (path.rfind(folder + "/", 0) == 0)
                sent[path] = content;
        return sent;
    }
    // The Submitted Area's node names below a node, read through the core.
    static std::vector<std::string> Names(const CNode* pNode)
    {
        std::vector<std::string> names;
        for (const CNode* p = pNode != nullptr ? pNode->m_pFirstChild : nullptr; p != nullptr; p = p->m_pNextSibling)
            names.push_back(p->m_strName);
        return names;
    }

    std::map<std::string, std::string> m_before;
    std::vector<std::string> m_progressTexts;
    // Called as soon as the progress dialog shows that its run has stopped.
    std::function<void()> m_onRunEnded;
};

TEST_F(SubmitMainRoadTest, SubmitThenAFailedUploadResumed)
{
    // The checkable folder focused: it goes alone, without a question.
    SelectIds({2});
    ASSERT_TRUE(Commands().State(ID_SUBMIT).bEnabled);
    ScriptDialogs(2);
    std::size_t nDialogs = m_runner.Dialogs().size();
    ASSERT_TRUE(Commands().Run(ID_SUBMIT));
    EXPECT_EQ(DialogsSince(nDialogs).back(), "224");
    EXPECT_TRUE(m_prompter.Texts().empty()) << m_prompter.Texts().front();
    ExpectDelivered("SUB000001", {3, 4}, Sent("Plans"));
    // The Submitted Area: project, submission, folder, files.
    const CNode* pProject = SubRoot().FindChild("P1");
    ASSERT_NE(pProject, nullptr);
    EXPECT_EQ(Names(pProject), std::vector<std::string>{"SUB000001"});
    const CNode* pFolder = pProject->m_pFirstChild->m_pFirstChild;
    ASSERT_NE(pFolder, nullptr);
    EXPECT_EQ(pFolder->m_strName, "Plans");
    EXPECT_EQ(Names(pFolder), (std::vector<std::string>{"form.xfdl.ent", "plan.pdf.ent"}));
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
    QCoreApplication::processEvents();
    SaveWidgetPicture(*m_pFrame, "MainWindowAfterSubmission");

    // The other checkable folder; its second upload fails.
    ASSERT_TRUE(m_service->SetFaults("UPLOAD 2 error"));
    ExpandAll();
    SelectIds({5});
    m_prompter.Clear();
    m_progressTexts.clear();
    ScriptDialogs(2);
    nDialogs = m_runner.Dialogs().size();
    ASSERT_TRUE(Commands().Run(ID_SUBMIT));
    EXPECT_EQ(DialogsSince(nDialogs).back(), "224");
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"9999 - Fault set for this call",
                                                            "E8121 - Unable to upload files to server."}));
    EXPECT_NE(std::find(m_progressTexts.begin(), m_progressTexts.end(), "E8110 - Submission terminated."),
              m_progressTexts.end());
    CSubmission* pPending = SubRoot().FindPendingSubmission();
    ASSERT_NE(pPending, nullptr);
    EXPECT_EQ(pPending->m_strName, "SUB000002");
    // Its files wait in the Work Area, read-only.
    EXPECT_TRUE(fs::exists(Work() / "P1" / "Reports" / "report.txt.ent"));
    EXPECT_FALSE(HasWriteBit(Work() / "P1" / "Reports" / "report.txt.ent"));

    // Submit again: the outstanding submission is offered first and resumed;
    // the new one does not start.
    m_service->ClearFaults();
    SelectIds({5});
    m_prompter.Clear();
    ScriptDialogs(3);
    nDialogs = m_runner.Dialogs().size();
    ASSERT_TRUE(Commands().Run(ID_SUBMIT));
    const std::vector<std::string> dialogs = DialogsSince(nDialogs);
    ASSERT_GE(dialogs.size(), 2U);
    EXPECT_EQ(dialogs.front(), "223");
    EXPECT_EQ(dialogs.back(), "224");
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
    ExpectDelivered("SUB000002", {6, 7}, Sent("Reports"));
    EXPECT_EQ(m_service->Submissions().size(), 2U);
}

// A work file is focused when Submit starts, so the properties pane shows its
// page; the run takes the file away and the Submitted Area focuses the new
// submission: the pane follows that node. With the Template Group Area in the
// lower pane, it shows the new submission all the same.
TEST_F(SubmitMainRoadTest, AfterARunThePropertiesPaneShowsTheNewSubmission)
{
    auto* pPane = dynamic_cast<CPropertyFormView*>(m_pFrame->GetView(AREA_PROPERTIES));
    ASSERT_NE(pPane, nullptr);
    const CBrowserView& browser = *pPane->Sheet()->PropertiesPage()->Browser();
    const auto shown = [&browser] { return fs::path(browser.Page()).filename().string(); };
    const struct {
        const char* name;
        int nFile;
        bool bTemplateGroups;
        const char* number;
    } cases[] = {
        {"Submitted Area in the lower pane", 3, false, "SUB000001"},
        {"Template Group Area in the lower pane", 6, true, "SUB000002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bTemplateGroups) {
            m_pFrame->OnViewTemplateGroup();
            m_pFrame->SetActiveView(WorkView());
        }
        ExpandAll();
        SelectIds({c.nFile});
        ASSERT_EQ(shown(), "ProjectDoc.html");
        m_prompter.Clear();
        ScriptDialogs(2);
        ASSERT_TRUE(Commands().Run(ID_SUBMIT));
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_prompter.Texts().empty());
        EXPECT_EQ(Doc().m_pWorkArea->FindNode(c.nFile), nullptr);
        const CNode* pProject = SubRoot().FindChild("P1");
        ASSERT_NE(pProject, nullptr);
        const CNode* pSubmission = pProject->FindChild(c.number);
        ASSERT_NE(pSubmission, nullptr);
        if (!c.bTemplateGroups) {
            EXPECT_EQ(m_pFrame->GetView(AREA_SUBMITTED)->GetTree()->FocusedId(), pSubmission->m_nNodeId);
            SaveWidgetPicture(*m_pFrame, "MainWindowPaneAfterSubmission");
        }
        EXPECT_EQ(shown(), "Submission.html");
        EXPECT_NE(ReadText(Folder().DataRoot() / "XML" / "Submission.xml").find(std::string("number=\"") + c.number),
                  std::string::npos);
    }
}

// Submit chosen by hand from the folder's menu: while "Submission in Progress"
// is up, and once it is closed, the properties pane shows the node that is
// selected, the new submission the Submitted Area highlights, never the file
// the run took from the Work Area nor the general page.
TEST_F(SubmitMainRoadTest, WhileAndAfterARunThePaneShowsTheSelectedNode)
{
    auto* pPane = dynamic_cast<CPropertyFormView*>(m_pFrame->GetView(AREA_PROPERTIES));
    ASSERT_NE(pPane, nullptr);
    const CBrowserView& browser = *pPane->Sheet()->PropertiesPage()->Browser();
    const auto shown = [&browser] {
        const std::string page = fs::path(browser.Page()).filename().string();
        if (page != "Submission.html")
            return page;
        const std::string xml = ReadText(browser.Page().substr(0, browser.Page().size() - 4) + "xml");
        const std::size_t at = xml.find("number=\"");
        return at == std::string::npos ? page : page + " " + xml.substr(at + 8, 9);
    };
    const auto selectedSubmission = [this] {
        CAreaTree* pTree = m_pFrame->GetView(AREA_SUBMITTED)->GetTree();
        const std::vector<int> ids = pTree->SelectedIds();
        const CNode* pNode = ids.size() == 1 ? SubRoot().FindNode(ids.front()) : nullptr;
        return pNode != nullptr && pTree->FocusedId() == ids.front() ? pNode->m_strName : std::string();
    };
    m_pFrame->resize(900, 640);
    ASSERT_TRUE(ShowActive(*m_pFrame));

    hands::CModalHandsRunner hands;
    hands.Then([](QDialog& dlg) {
        hands::ClickAndType(dlg.findChild<QLineEdit*>("1194"), QString::fromLatin1(kUser).toLower());
        hands::ClickAndType(dlg.findChild<QLineEdit*>("1190"), QString::fromLatin1(kPassword));
        hands::Click(dlg.findChild<QPushButton*>("1"));
    });
    std::string whileUp, selectedWhileUp;
    hands.Then([&](QDialog& dlg) {
        auto* pProgress = dynamic_cast<CSubmissionProgressDlg*>(&dlg);
        ASSERT_NE(pProgress, nullptr);
        ASSERT_TRUE(hands::WaitFor([pProgress] { return pProgress->IsStopped(); }, 60000));
        hands::WaitFor([] { return false; }, 100);
        whileUp = shown();
        selectedWhileUp = selectedSubmission();
        hands::Click(dlg.findChild<QPushButton*>("2"));
    });

    // Plans clicked, then Submit from its menu.
    const QRect rect = Tree()->visualItemRect(Item(2));
    const QPoint label(rect.left() + 30, rect.center().y());
    hands::Click(Tree()->viewport(), label);
    ASSERT_EQ(shown(), "ProjectFolder.html");
    hands::Click(Tree()->viewport(), label, Qt::RightButton);
    QMenu* pMenu = Tree()->findChild<CWorkTreeInput*>()->LastMenu();
    ASSERT_NE(pMenu, nullptr);
    ASSERT_TRUE(hands::WaitFor([pMenu] { return pMenu->isVisible(); }));
    hands::Click(pMenu, pMenu->actionGeometry(Commands().Action(ID_SUBMIT)).center());
    ASSERT_EQ(hands.Runs(), 2);
    EXPECT_EQ(hands.LeftOpen(), 0);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    ASSERT_NE(SubRoot().FindNode(Doc().m_pSubmittedArea->FindChild("P1")->m_pFirstChild->m_nNodeId), nullptr);

    EXPECT_EQ(selectedWhileUp, "SUB000001");
    EXPECT_EQ(whileUp, "Submission.html SUB000001");
    // The main window active again, as a window manager makes it once the
    // dialog has gone, and what that queued has run.
    ASSERT_TRUE(ShowActive(*m_pFrame));
    hands::WaitFor([] { return false; }, 200);
    EXPECT_EQ(selectedSubmission(), "SUB000001");
    EXPECT_EQ(shown(), "Submission.html SUB000001");
}

// As soon as a run ends, the toolbar's Resume Subm and Remove Subm say what the
// Tools menu says: on after a run that stopped half way, off once the resumed
// run completed the submission.
TEST_F(SubmitMainRoadTest, TheToolbarFollowsTheOutstandingSubmissionWhenARunEnds)
{
    QToolBar* pBar = m_pFrame->findChild<QToolBar*>("128");
    ASSERT_NE(pBar, nullptr);
    struct Seen {
        bool bOutstanding;
        std::map<int, bool> toolbar, menu;
    };
    std::vector<Seen> seen;
    m_onRunEnded = [&] {
        // Only what the run's last step left queued, as when the user looks.
        QCoreApplication::processEvents();
        Seen now{SubRoot().FindPendingSubmission() != nullptr, {}, {}};
        for (int nId : {ID_RESUME_OUTSTANDING, ID_REMOVE_OUTSTANDING}) {
            QWidget* pButton = pBar->widgetForAction(Commands().Action(nId));
            now.toolbar[nId] = pButton != nullptr && pButton->isEnabled();
            now.menu[nId] = Commands().State(nId).bEnabled;
        }
        seen.push_back(now);
    };
    ASSERT_TRUE(m_service->SetFaults("UPLOAD 2 error"));
    SelectIds({5});
    ScriptDialogs(2);
    ASSERT_TRUE(Commands().Run(ID_SUBMIT));
    ASSERT_NE(SubRoot().FindPendingSubmission(), nullptr);
    m_service->ClearFaults();
    ScriptDialogs(2);
    ASSERT_TRUE(Commands().Run(ID_RESUME_OUTSTANDING));
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
    ASSERT_EQ(seen.size(), 2U);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "stopped half way" : "completed");
        EXPECT_EQ(seen[i].bOutstanding, i == 0);
        for (int nId : {ID_RESUME_OUTSTANDING, ID_REMOVE_OUTSTANDING}) {
            EXPECT_EQ(seen[i].menu[nId], seen[i].bOutstanding) << nId;
            EXPECT_EQ(seen[i].toolbar[nId], seen[i].menu[nId]) << nId;
        }
    }
    m_onRunEnded = {};
}

TEST_F(SubmitMainRoadTest, ANodeThatNeverGotItsPlaceGoes)
{
    // The Submitted Area's project folder cannot be made: the run stops in
    // its first local step, before the node has its id; nothing stays.
    WriteTestFile(Folder().DataRoot() / "submit" / "P1", "a file in the way");
    SelectIds({2});
    ScriptDialogs(2);
    ASSERT_TRUE(Commands().Run(ID_SUBMIT));
    ASSERT_FALSE(m_prompter.Texts().empty());
    EXPECT_EQ(m_prompter.Texts().front().rfind("E8111 - Unable to create project folder in the submitted area", 0), 0U)
        << m_prompter.Texts().front();
    EXPECT_EQ(Doc().m_pSubmittedArea->m_pFirstChild, nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE CURRENT_SUB<>0"), 0);
    EXPECT_EQ(FilesBelow(Work() / "P1"), m_before);
}

}  // namespace
