// The demonstration road a new user walks, in the real main window (offscreen)
// on an application folder made by scripts/run-suite's own set-up, as `make
// run` makes it, against the service double on that folder's state: the
// synchronisation switches on what the road needs, Add Existing Project takes a
// registered project of the account DEMO, Add Files puts a file into it, Sign
// signs it with the demonstration profile, Submit sends it, and Print Receipt
// prints the receipt to a PDF. The main road walks the same way from a project
// of the user's own: New Project through the staged registration program,
// Register Project, and on from Add Files.
#include "RegistrationProgramSupport.h"
#include "UiTestSupport.h"

#include "Database.h"
#include "IniFile.h"
#include "LVSDK.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "ServiceDouble.h"
#include "SplashWindow.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "WidgetPicture.h"
#include "Workspace.h"
#include "dialogs/SubmissionProgressDlg.h"
#include "frame/CommandIds.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/ShortcutBar.h"
#include "submission/SubmissionRun.h"
#include "submitted/PrintFrame.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"
#include "submitted/SubmitTree.h"
#include "submitted/SubmitTreeCommands.h"
#include "submitted/SubmitTreeView.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/RegistrationStarter.h"
#include "workarea/ServiceCommands.h"
#include "workarea/WorkContextMenu.h"
#include "workarea/WorkEditing.h"
#include "workarea/WorkTree.h"
#include "workarea/WorkTreeView.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const CLvsdkSegment g_segment("demo-road", CLvsdkSegment::EKeyFile::OwnFolder);

// What the README tells a new user.
constexpr char kAccount[] = "DEMO";
constexpr char kAccountPassword[] = "demo";
constexpr char kProfilePassword[] = "demo";
constexpr char kProject[] = "DEMO-00001-2026";
constexpr char kOtherProject[] = "DEMO-00002-2026";

fs::path SourceDir()
{
    return std::getenv("VARNEL_SOURCE_DIR");
}

// The build folder whose staged BIN the tests run: <build>/stage/BIN.
fs::path BuildDir()
{
    return fs::path(std::getenv("VARNEL_STAGE_BIN")).parent_path().parent_path();
}

// scripts/run-suite's set-up on a folder, without starting anything.
int Prepare(const fs::path& app, std::string* output)
{
    return RunCommand({"env", "VARNEL_APPDATA=" + app.string(), (SourceDir() / "scripts" / "run-suite").string(),
                       BuildDir().string(), "--prepare-only"},
                      output);
}

// A one-page PDF, the kind of file a user adds.
void WritePdf(const fs::path& path, const QString& text)
{
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, text);
}

// The action of a command in a menu, when the menu shows it.
QAction* Shown(QMenu* pMenu, int nCommand)
{
    if (pMenu == nullptr)
        return nullptr;
    for (QAction* pAction : pMenu->actions())
        if (pAction->objectName() == QString::number(nCommand) && pAction->isVisible())
            return pAction;
    return nullptr;
}

class DemoRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_app = m_dir.Path() / "appdata";
        std::string output;
        ASSERT_EQ(Prepare(m_app, &output), 0) << output;
        if (const char* old = std::getenv("VARNEL_REGISTRY"))
            m_oldRegistry = old;
        setenv("VARNEL_REGISTRY", (m_app / "VERSION_2.ini").c_str(), 1);

        // What run-suite does once its double listens: the folder's service is it.
        m_service = std::make_unique<CServiceDouble>(m_app / "ServiceDouble");
        ASSERT_TRUE(m_service->Start());
        CDatabase db;
        db.Open(Database());
        db.Execute("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'",
                   {m_service->BaseUrl()});
        // The reminder would open a window over the road; the run goes on without pauses.
        CIniFile ini(m_app / "BIN" / "Palodin.Ini");
        ini.WriteString("Application", "NextSyncRemind_DateTime", "01-Jan-2099 00:00:00");
        ini.WriteString("Application", SUBMISSION_STEP_DELAY_KEY, "0");
        SetLoginUserID("");
        SetLoginPassword("");
        // Every dialog of the road is answered as the user would.
        for (int i = 0; i < 64; ++i)
            m_runner.Then([this](QDialog& dlg) { return Answer(dlg); });
    }
    void TearDown() override
    {
        if (m_pFrame != nullptr)
            m_pFrame->close();
        if (m_pApp)
            m_pApp->ExitInstance();
        m_pApp.reset();
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetSubmissionProgressRunner({});
        if (m_service)
            m_service->Stop();
        if (m_oldRegistry)
            setenv("VARNEL_REGISTRY", m_oldRegistry->c_str(), 1);
        else
            unsetenv("VARNEL_REGISTRY");
    }

    fs::path Database() const { return m_app / "DASTREL" / "Data" / "DASTREL_2000.mdb"; }

    // The program as `varnel` starts it.
    CMainFrame* Start()
    {
        m_pApp = std::make_unique<CPalodinApp>();
        InstallWorkspace(*m_pApp);
        InstallSubmissionProgressDialog();
        if (!m_pApp->InitInstance())
            return nullptr;
        m_pFrame = dynamic_cast<CMainFrame*>(m_pApp->GetMainFrame());
        QCoreApplication::processEvents();
        return m_pFrame;
    }
    // The program closed and started again on the same folder.
    CMainFrame* Restart()
    {
        m_pFrame->close();
        m_pFrame = nullptr;
        m_pApp->ExitInstance();
        m_pApp.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Start();
    }

    // The user's answer to each dialog of the road.
    int Answer(QDialog& dlg)
    {
        const std::string name = dlg.objectName().toStdString();
        if (name == "201") {  // the service's login
            if (auto* pUser = dlg.findChild<QLineEdit*>("1194"); pUser != nullptr && pUser->isEnabled())
                pUser->setText(kAccount);
            dlg.findChild<QLineEdit*>("1190")->setText(kAccountPassword);
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        }
        if (name == "296") {  // the synchronisation's summary
            SaveWidgetPicture(dlg, "DemoRoad-SyncSummary");
            dlg.accept();
            return dlg.result();
        }
        if (name == "156") {  // Add Existing Project: the list, one ticked
            auto* pGrid = dlg.findChild<QTableWidget*>("1307");
            for (int r = 0; pGrid != nullptr && r < pGrid->rowCount(); ++r) {
                m_listed.push_back(pGrid->item(r, 0)->text().toStdString());
                if (m_listed.back() == kProject)
                    pGrid->item(r, 0)->setCheckState(Qt::Checked);
            }
            SaveWidgetPicture(dlg, "DemoRoad-AddExistingProject");
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        }
        if (auto* pFiles = qobject_cast<QFileDialog*>(&dlg)) {  // Add Files
            pFiles->setDirectory(QString::fromStdString(m_added.parent_path().string()));
            pFiles->selectFile(QString::fromStdString(m_added.filename().string()));
            return int(QDialog::Accepted);
        }
        if (name == "158") {  // Digital Signature: the files confirmed
            SaveWidgetPicture(dlg, "DemoRoad-DigitalSignature");
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        }
        if (name == "1101") {  // the signer's login: the demonstration profile
            const fs::path profile = m_app / "Demo" / "DemoSigner.p12";
            dlg.findChild<QLineEdit*>("1203")->setText(QString::fromStdString(profile.string()));
            dlg.findChild<QLineEdit*>("1205")->setText(kProfilePassword);
            SaveWidgetPicture(dlg, "DemoRoad-SignerLogin");
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        }
        if (auto* pProgress = dynamic_cast<CSubmissionProgressDlg*>(&dlg)) {  // let the run end
            EXPECT_TRUE(ProcessEventsUntil([pProgress] { return pProgress->IsStopped(); }, 60000));
            SaveWidgetPicture(dlg, "DemoRoad-SubmissionInProgress");
            return int(QDialog::Accepted);
        }
        if (auto* pPrint = dynamic_cast<QPrintDialog*>(&dlg)) {  // Print to a PDF file
            pPrint->printer()->setOutputFormat(QPrinter::PdfFormat);
            pPrint->printer()->setOutputFileName(QString::fromStdString(m_receipt.string()));
            return int(QDialog::Accepted);
        }
        ADD_FAILURE() << "a dialog the road does not know: " << name;
        return int(QDialog::Rejected);
    }

    CWorkTree* WorkTree() const
    {
        return dynamic_cast<CWorkTreeView*>(m_pFrame->GetView(AREA_WORK))->GetWorkTree();
    }
    CWorkTreeInput* WorkInput() const { return WorkTree()->findChild<CWorkTreeInput*>(); }
    QTreeWidgetItem* WorkItem(const CNode* pNode) const
    {
        if (pNode == nullptr || !WorkTree()->EnsureNodeVisible(pNode))
            return nullptr;
        QTreeWidgetItem* pItem = WorkTree()->FindItem(pNode->m_nNodeId);
        if (pItem != nullptr)
            WorkTree()->scrollToItem(pItem);
        return pItem;
    }
    // A right click on the node's item; its menu as it pops up.
    QMenu* WorkMenuOf(const CNode* pNode)
    {
        QTreeWidgetItem* pItem = WorkItem(pNode);
        if (pItem == nullptr)
            return nullptr;
        const QRect rect = WorkTree()->visualItemRect(pItem);
        const QPoint at(rect.left() + 40, rect.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, at, WorkTree()->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(WorkTree()->viewport(), &press);
        return WorkInput()->LastMenu();
    }
    // Chooses a command of a menu as a click would: the menu closes, the command runs.
    bool Choose(QMenu* pMenu, int nCommand, const std::string& picture = std::string())
    {
        QAction* pAction = Shown(pMenu, nCommand);
        if (pAction == nullptr || !pAction->isEnabled())
            return false;
        if (!picture.empty()) {
            ProcessEventsUntil([pMenu] { return pMenu->isVisible(); }, 1000);
            SaveWidgetPicture(*pMenu, picture);
        }
        pMenu->close();
        m_prompter.Clear();
        pAction->trigger();
        QCoreApplication::processEvents();
        return true;
    }
    QMenu* MainMenu(const char* pszName) const { return m_pFrame->menuBar()->findChild<QMenu*>(pszName); }
    // A click on the item's check box.
    void ClickCheckBox(const CNode* pNode)
    {
        QTreeWidgetItem* pItem = WorkItem(pNode);
        ASSERT_NE(pItem, nullptr);
        QStyleOptionViewItem option;
        option.initFrom(WorkTree());
        option.rect = WorkTree()->visualItemRect(pItem);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                          QStyleOptionViewItem::HasDecoration;
        option.decorationSize = WorkTree()->iconSize();
        const QPoint at =
            WorkTree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, WorkTree()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, WorkTree()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(WorkTree()->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, WorkTree()->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(WorkTree()->viewport(), &release);
        QCoreApplication::processEvents();
    }
    bool NewProjectOffered() const
    {
        const QAction* pAction = Shown(MainMenu("File"), ID_NEW_PROJECT);
        return pAction != nullptr && !m_pFrame->Commands().IsPruned(ID_NEW_PROJECT);
    }
    std::vector<std::string> ShortcutTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < m_pFrame->GetShortcutBar()->GetItemCount(); ++i)
            texts.push_back(m_pFrame->GetShortcutBar()->GetItemText(i).toStdString());
        return texts;
    }
    long long Count(const std::string& sql)
    {
        CDatabase db;
        db.Open(Database());
        return db.QueryInt(sql);
    }
    static std::vector<std::string> Names(const CNode* pNode)
    {
        std::vector<std::string> names;
        for (const CNode* p = pNode != nullptr ? pNode->m_pFirstChild : nullptr; p != nullptr; p = p->m_pNextSibling)
            names.push_back(p->m_strName);
        return names;
    }

    // From a project's Documents folder to the printed receipt: Add Files, the
    // file's check box, Sign, Submit, Print Receipt to a PDF file. The road's
    // pictures are named after `road`.
    void AddSignSubmitAndPrint(CProjectFolder* pDocuments, const std::string& projectRef, const std::string& road)
    {
        CPalodinDoc& doc = *m_pApp->GetDocument();
        // Add Files on the Documents folder, then its check box.
        m_added = m_dir.Path() / "mine" / "FloorPlan.pdf";
        fs::create_directories(m_added.parent_path());
        WritePdf(m_added, "Floor plan, level 1 (demonstration)");
        const std::string original = ReadFile(m_added);
        ASSERT_TRUE(Choose(WorkMenuOf(pDocuments), ID_ADD_FILES, road + "-FolderMenu"));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
        CProjectDoc* pFile = pDocuments->FindFile("FloorPlan.pdf");
        ASSERT_NE(pFile, nullptr);
        const int nFileId = pFile->m_nNodeId;
        ClickCheckBox(pFile);
        EXPECT_TRUE(pFile->m_bSelected);

        // Sign with the demonstration profile: the file becomes its signed archive.
        ASSERT_TRUE(Choose(WorkMenuOf(pFile), ID_SIGN, road + "-FileMenu"));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"I10023 - The files have been signed."});
        pFile = static_cast<CProjectDoc*>(doc.m_pWorkArea->FindNode(nFileId));
        ASSERT_NE(pFile, nullptr);
        EXPECT_EQ(pFile->m_strName, "FloorPlan.pdf.ent");
        EXPECT_TRUE(pFile->m_bSelected);
        SaveWidgetPicture(*m_pFrame, road + "-3-Signed");

        // Submit the folder: the service joins what arrived, the Submitted Area keeps it.
        ASSERT_TRUE(Choose(WorkMenuOf(pDocuments), ID_SUBMIT));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
        const CSubmissionOutcome outcome = m_service->ReadOutcome("SUB000001");
        ASSERT_TRUE(outcome.found);
        EXPECT_EQ(outcome.user, kAccount);
        EXPECT_EQ(outcome.projectRef, projectRef);
        ASSERT_EQ(outcome.status, "ASSEMBLED") << outcome.message;
        ASSERT_EQ(outcome.entries.size(), 1U);
        // What arrived verifies against the demonstration authority and holds the file.
        const fs::path arrived = outcome.unzipFolder / "Documents" / "FloorPlan.pdf.ent";
        ASSERT_TRUE(fs::is_regular_file(arrived)) << outcome.entries.front().name;
        std::string said;
        ASSERT_EQ(RunCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", arrived.string(), "-CAfile",
                              (m_app / "Demo" / "DemoAuthority.pem").string(), "-out",
                              (m_dir.Path() / "content.zip").string()},
                             &said),
                  0)
            << said;
        ASSERT_EQ(RunCommand({"unzip", "-o", "-q", (m_dir.Path() / "content.zip").string(), "-d",
                              (m_dir.Path() / "content").string()}),
                  0);
        EXPECT_EQ(ReadFile(m_dir.Path() / "content" / "FloorPlan.pdf"), original);
        EXPECT_EQ(doc.m_pWorkArea->FindNode(nFileId), nullptr);
        // The preparation's synchronisation, with checklists now on, brought the
        // checklist of Plans.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_Checklist WHERE CHECKLIST_ID=1 AND SYNC_STATUS=0"), 1);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_Checklist_Item WHERE CHECKLIST_ID=1 AND SYNC_STATUS=0"), 3);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_Folder_ChecklistAssign f JOIN ZU_Folder d "
                        "ON d.FOLDER_NODEID=f.FOLDER_NODEID WHERE d.NAME='Plans' AND f.CHECKLIST_ID=1 AND f.TYPE=0 "
                        "AND f.SYNC_STATUS=0"),
                  1);
        SaveWidgetPicture(*m_pFrame, road + "-4-Submitted");

        // Print Receipt on the submission, and Print in its preview to a PDF file.
        auto* pSubmitView = dynamic_cast<CSubmitTreeView*>(m_pFrame->GetView(AREA_SUBMITTED));
        ASSERT_NE(pSubmitView, nullptr);
        CSubmitTree* pSubmitTree = pSubmitView->GetSubmitTree();
        const CNode* pSubmitted = doc.m_pSubmittedArea->FindChild(projectRef);
        ASSERT_NE(pSubmitted, nullptr);
        const CNode* pSubmission = pSubmitted->FindChild("SUB000001");
        ASSERT_NE(pSubmission, nullptr);
        ASSERT_TRUE(pSubmitTree->EnsureNodeVisible(pSubmission));
        QTreeWidgetItem* pItem = pSubmitTree->FindItem(pSubmission->m_nNodeId);
        ASSERT_NE(pItem, nullptr);
        pSubmitTree->scrollToItem(pItem);
        const QRect rect = pSubmitTree->visualItemRect(pItem);
        // The click makes the pane the active one (offscreen, focus alone does not).
        m_pFrame->SetActiveView(pSubmitView);
        pSubmitTree->OnRightClick(QPoint(rect.left() + 40, rect.center().y()));
        m_receipt = m_dir.Path() / "receipt.pdf";
        ASSERT_TRUE(Choose(pSubmitTree->LastMenu(), ID_PRINT_RECEIPT, road + "-SubmissionMenu"));
        CPrintFrame* pPrint = m_pFrame->GetPrintFrame();
        ASSERT_NE(pPrint, nullptr);
        ASSERT_TRUE(ProcessEventsUntil([pPrint] { return pPrint->isVisible(); }));
        SaveWidgetPicture(*pPrint, road + "-5-Receipt");
        pPrint->Action(CPrintFrame::ID_PREVIEW_PRINT)->trigger();
        pPrint->Action(CPrintFrame::ID_PREVIEW_CLOSE)->trigger();
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
        ASSERT_TRUE(fs::is_regular_file(m_receipt));
        const fs::path text = m_dir.Path() / "receipt.txt";
        ASSERT_EQ(RunCommand({"pdftotext", "-layout", m_receipt.string(), text.string()}), 0);
        const std::string receipt = ReadFile(text);
        for (const char* expected : {"SUBMISSION RECEIPT", projectRef.c_str(), "SUB000001", "Submission By", kAccount})
            EXPECT_NE(receipt.find(expected), std::string::npos) << expected << " in\n" << receipt;
    }

    CTempDir m_dir;
    fs::path m_app;
    std::optional<std::string> m_oldRegistry;
    std::unique_ptr<CServiceDouble> m_service;
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
    std::unique_ptr<CPalodinApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
    std::vector<std::string> m_listed;
    fs::path m_added;
    fs::path m_receipt;
};

TEST_F(DemoRoadTest, SynchroniseAddProjectAddFileSignSubmitAndPrintTheReceipt)
{
    ASSERT_NE(Start(), nullptr);
    CPalodinDoc& doc = *m_pApp->GetDocument();
    EXPECT_FALSE(NewProjectOffered());

    // Tool > Synchronize: the service's code tables switch on New Project and signing.
    ASSERT_TRUE(Choose(MainMenu("Tool"), ID_SYNCHRONIZE));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    EXPECT_EQ(m_runner.Dialogs(), (std::vector<std::string>{"201", "296"}));
    EXPECT_TRUE(NewProjectOffered());
    EXPECT_THAT(ShortcutTexts(), ::testing::IsSupersetOf({"New\nProject", "Digital\nSignature"}));
    SaveWidgetPicture(*m_pFrame, "DemoRoad-1-Synchronised");

    // File > Add Existing Project: both demonstration projects are offered; one is taken.
    ASSERT_TRUE(Choose(MainMenu("File"), ID_ADD_EXISTING_PROJECT));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    EXPECT_EQ(m_listed, (std::vector<std::string>{kProject, kOtherProject}));
    auto* pProject = static_cast<CProjectFolder*>(doc.m_pWorkArea->FindChild(kProject));
    ASSERT_NE(pProject, nullptr);
    EXPECT_EQ(Names(pProject), (std::vector<std::string>{"Forms", "Plans", "Documents"}));
    EXPECT_TRUE(fs::is_regular_file(m_app / "DASTREL" / "ProjectProfile" / kProject / "MasterProfile.XML"));
    auto* pDocuments = static_cast<CProjectFolder*>(pProject->FindChild("Documents"));
    ASSERT_NE(pDocuments, nullptr);
    SaveWidgetPicture(*m_pFrame, "DemoRoad-2-ProjectAdded");

    AddSignSubmitAndPrint(pDocuments, kProject, "DemoRoad");
}

// The main road from a project of the user's own: New Project through the
// staged registration program (headless: the demonstration's profile loaded
// into its pages, then Ok), Register Project, which brings the fixed folders;
// after a restart the project stands with them, and the road goes on.
TEST_F(DemoRoadTest, NewProjectRegisterAddFileSignSubmitAndPrintTheReceipt)
{
    using registration_program::CRegistrationProgram;
    CRegistrationStarter::SetPollInterval(10);
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(Choose(MainMenu("Tool"), ID_SYNCHRONIZE));
    ASSERT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    ASSERT_TRUE(NewProjectOffered());

    // File > New Project.
    const std::string ref = registration_program::DemoReference("00005");
    {
        CRegistrationProgram program(CRegistrationProgram::HEADLESS, "5");
        ASSERT_TRUE(Choose(MainMenu("File"), ID_NEW_PROJECT));
        const std::string log = program.Log("Project");
        EXPECT_NE(log.find(": LVSdkDef::CreateProject call: " + ref + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(program.Ends("Project"), 1) << log;
    }
    CRegistrationStarter::SetPollInterval(CRegistrationStarter::kDefaultPollMs);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    CPalodinDoc* pDoc = m_pApp->GetDocument();
    auto* pProject = static_cast<CProjectFolder*>(pDoc->m_pWorkArea->FindChild(ref));
    ASSERT_NE(pProject, nullptr);
    const fs::path profile = m_app / "DASTREL" / "ProjectProfile" / ref / "MasterProfile.XML";
    ASSERT_TRUE(fs::is_regular_file(profile));
    EXPECT_EQ(Names(pProject), std::vector<std::string>{});
    SaveWidgetPicture(*m_pFrame, "MainRoad-1-NewProject");

    // Register Project: the service keeps the profile; the fixed folders come.
    ASSERT_TRUE(Choose(WorkMenuOf(pProject), ID_REGISTER_PROJECT));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{SERVICE_REGISTERED_TEXT});
    EXPECT_EQ(Names(pProject), (std::vector<std::string>{"Forms", "Plans", "Documents"}));
    EXPECT_EQ(ReadFile(m_app / "ServiceDouble" / "projects" / ref / "MasterProfile.XML"), ReadFile(profile));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='" + ref + "' AND REGISTERED=1"), 1);

    // A new start finds the project with its folders.
    ASSERT_NE(Restart(), nullptr);
    pDoc = m_pApp->GetDocument();
    pProject = static_cast<CProjectFolder*>(pDoc->m_pWorkArea->FindChild(ref));
    ASSERT_NE(pProject, nullptr);
    EXPECT_EQ(Names(pProject), (std::vector<std::string>{"Forms", "Plans", "Documents"}));
    auto* pDocuments = static_cast<CProjectFolder*>(pProject->FindChild("Documents"));
    ASSERT_NE(pDocuments, nullptr);
    ASSERT_NE(WorkItem(pDocuments), nullptr);
    SaveWidgetPicture(*m_pFrame, "MainRoad-2-Registered");

    AddSignSubmitAndPrint(pDocuments, ref, "MainRoad");
}

// The template forms the synchronisation lists are the service's to send, and
// each is a form the template download places.
TEST_F(DemoRoadTest, EveryListedTemplateFormDownloads)
{
    ASSERT_NE(Start(), nullptr);
    CPalodinDoc& doc = *m_pApp->GetDocument();
    ASSERT_TRUE(Choose(MainMenu("Tool"), ID_SYNCHRONIZE));
    ASSERT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    std::vector<CTemplateForm*> forms;
    std::vector<const CNode*> pending = {doc.m_pTemplateArea->m_pTemplateRoot};
    while (!pending.empty()) {
        const CNode* pNode = pending.back();
        pending.pop_back();
        for (CNode* p = pNode->m_pFirstChild; p != nullptr; p = p->m_pNextSibling) {
            if (auto* pForm = dynamic_cast<CTemplateForm*>(p))
                forms.push_back(pForm);
            pending.push_back(p);
        }
    }
    ASSERT_EQ(forms.size(), 3U);
    for (CTemplateForm* pForm : forms) {
        SCOPED_TRACE(pForm->GetFileName());
        m_prompter.Clear();
        EXPECT_TRUE(doc.DownloadTemplateForm(pForm));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
        std::string path;
        ASSERT_TRUE(pForm->GetDiskPath(path));
        EXPECT_EQ(RunCommand({"xmllint", "--noout", path}), 0);
    }
}

// A second start of `make run` keeps the folder, the user's work and the
// demonstration's keys (files signed before still verify); a folder that is
// not an application folder is never made over.
TEST_F(DemoRoadTest, PreparingAgainKeepsWorkAndKeys)
{
    const fs::path demo = m_app / "Demo";
    const std::string profile = ReadFile(demo / "DemoSigner.p12");
    const std::string authority = ReadFile(demo / "DemoAuthority.pem");
    const std::string ini = ReadFile(m_app / "BIN" / "Netrust.ini");
    ASSERT_FALSE(profile.empty());
    ASSERT_NE(ini.find("TrustAnchors=../Demo/DemoAuthority.pem"), std::string::npos) << ini;
    {
        CDatabase db;
        db.Open(Database());
        db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'MINE', 'PJ')");
    }
    const fs::path list = m_app / "ServiceDouble" / "projects" / kProject / "MasterProfile.XML";
    WriteFile(list, "<zuroot><project/></zuroot>\n");

    std::string output;
    ASSERT_EQ(Prepare(m_app, &output), 0) << output;
    EXPECT_EQ(ReadFile(demo / "DemoSigner.p12"), profile);
    EXPECT_EQ(ReadFile(demo / "DemoAuthority.pem"), authority);
    EXPECT_EQ(ReadFile(m_app / "BIN" / "Netrust.ini"), ini);
    EXPECT_EQ(ReadFile(list), "<zuroot><project/></zuroot>\n");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NAME='MINE'"), 1);

    const fs::path other = m_dir.Path() / "other";
    WriteFile(other / "notes.txt", "someone's notes");
    EXPECT_NE(Prepare(other, &output), 0);
    EXPECT_EQ(ReadFile(other / "notes.txt"), "someone's notes");
    EXPECT_FALSE(fs::exists(other / "BIN"));
}

}  // namespace
