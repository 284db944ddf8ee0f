// The "Submission in Progress" dialog over whole runs against the service
// double: what each row, the number, the progress and the closing text show,
// the Cancel question (its paused and tick-held flags), the side picture, and
// pictures of the dialog new, uploading, failed, completed and for a
// correspondence.
#include "SubmissionTestSupport.h"
#include "UiTestSupport.h"

#include "IniFile.h"
#include "ScriptedDialogRunner.h"
#include "WidgetPicture.h"
#include "dialogs/SubmissionProgressDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cstdlib>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The tests compare this text with the whole list of prompts shown, so a second question or an
// extra message fails them just as a wrong wording does.
constexpr char kTerminate[] = "Do you want to terminate the current submission?";

// Answers the Cancel question after letting the event loop run until a
// condition holds, as a modal box would while it is open.
class CPumpingPrompter final : public CPrompter {
public:
    // Makes itself the current prompter for as long as it lives. The destructor sets none instead
    // of the one before, so a test has to put m_prompter back before the run can show another
    // message.
    explicit CPumpingPrompter(std::function<bool()> until) : m_until(std::move(until)) { SetPrompter(this); }
    ~CPumpingPrompter() override { SetPrompter(nullptr); }
    // Called from inside the dialog's Cancel handling, so the events it lets through, posted
    // messages and timers of the run among them, are delivered while the question is still
    // unanswered. The answer is No whether or not the condition came true; m_bHeld tells which it
    // was.
    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        m_texts.push_back(text);
        m_types.push_back(type);
        m_bHeld = ProcessEventsUntil(m_until);
        return IDNO;
    }
    std::vector<std::string> m_texts;
    std::vector<unsigned> m_types;
    bool m_bHeld = false;

private:
    std::function<bool()> m_until;
};

// Builds a run and its dialog by hand, so that a test can look at the dialog before the run
// starts, from inside the run through the observer, and after it has stopped. The submission is
// handed to the run and the run to the dialog, which fixes the order in which they may be
// destroyed.
class SubmissionProgressDlgTest : public SubmissionRunTest {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made.
        EnsureApplication();
        SubmissionRunTest::SetUp();  // the dialog's pictures stand in BIN
        // No pause between steps unless a test asks for one. The value goes into the ini file of
        // m_app, which belongs to the base fixture, so this follows the base set-up.
        SetStepDelay(0);
    }
    void TearDown() override
    {
        // The dialog works on the run by reference and the run on the submission by pointer, so
        // they go in the reverse order of their making.
        m_pDlg.reset();
        m_pRun.reset();
        // A node id of 0 is taken to mean that the submission is still the test's own. With any
        // other id it is left to the document, as deleting it here as well would free it twice.
        if (m_pSubmission != nullptr && m_pSubmission->m_nNodeId == 0)
            delete m_pSubmission;
        m_pSubmission = nullptr;
        SubmissionRunTest::TearDown();
    }

    void SetStepDelay(int ms)
    {
        // Tests that want a pause write it before MakeDialog; the dialog then reports it through
        // GetStepDelay.
        CIniFile(m_app->IniFile()).WriteString("Application", SUBMISSION_STEP_DELAY_KEY, std::to_string(ms));
    }

    // A new run of the folders (or the resume of the outstanding one) and its dialog, not shown yet.
    void MakeDialog(int nType, const std::vector<int>& folderIds, bool bResume = false, RunObserver observer = {})
    {
        CWorkFolderList folders;
        // On a resume the submission and its folders come from the document, and nType and
        // folderIds are not looked at.
        if (bResume) {
            m_pSubmission = SubRoot().FindPendingSubmission();
            ASSERT_NE(m_pSubmission, nullptr);
            CWorkNodeList nodes;
            WorkRoot().GetSubmissionFolders(m_pSubmission, nodes);
            // The list is typed for project nodes in general; the cast relies on a submission's
            // nodes being folders.
            for (CProjectNode* pNode : nodes)
                folders.push_back(static_cast<CProjectFolder*>(pNode));
        } else {
            // A correspondence is a class of its own, so the type alone is not enough. The other
            // types share CSubmission and differ in m_nSubType.
            if (nType == SUBMISSION_TYPE_CORRESPONDENCE) {
                auto* pCorrespondence = new CCorrespondence;
                pCorrespondence->m_strBaseRef = "SUB000001";
                m_pSubmission = pCorrespondence;
            } else {
                m_pSubmission = new CSubmission;
                m_pSubmission->m_nSubType = nType;
            }
            for (int id : folderIds)
                folders.push_back(Folder(id));
        }
        m_pRun = std::make_unique<CSubmissionRun>(*m_pDoc, bResume);
        m_pRun->SetSubmission(m_pSubmission);
        m_pRun->SetFolders(folders);
        // The run gets the project of the first folder, or null when the work area has no
        // projects. With projects on, the folder list must not be empty, since front() needs an
        // element.
        m_pRun->SetProject(m_bProjectOn ? folders.front()->GetProject() : nullptr);
        m_pRun->SetObserver(Capturing(std::move(observer)));
        // The dialog comes last, because its caption, labels and hidden rows already follow the
        // submission type and the project before it is shown.
        m_pDlg = std::make_unique<CSubmissionProgressDlg>(*m_pRun);
    }
    // Shows the dialog and lets the run go until it stops.
    bool RunDialog()
    {
        // show() returns at once, unlike exec(), so the test itself drives the run by processing
        // events. IsStopped holds after a failure as well as after a success, so callers check
        // IsCompleted separately. The result is false if the run has not stopped within 60
        // seconds.
        m_pDlg->show();
        return ProcessEventsUntil([this] { return m_pDlg->IsStopped(); }, 60000);
    }

    template <typename T>
    T* Control(const char* id)
    {
        // Controls carry their number as object name. An unknown number gives null, and most
        // callers use the result unchecked.
        return m_pDlg->findChild<T*>(id);
    }
    // Cancel, Escape or the window's close box.
    void PressCancel() { static_cast<QDialog*>(m_pDlg.get())->reject(); }
    QString Text(const char* id) { return Control<QLabel>(id)->text(); }
    // Rows 1 to 7 that show the check mark.
    std::vector<int> MarkedRows()
    {
        std::vector<int> rows;
        // In the order of the rows. The numbers are not consecutive: 1271 is row 5 and 1277 is row
        // 6.
        const char* const icons[] = {"1267", "1268", "1269", "1270", "1271", "1277", "1278"};
        // A row counts as marked when its icon label holds a picture, whether or not the row is
        // visible. The result counts from 1, so marks in 1267 and 1269 give {1, 3}.
        for (int i = 0; i < 7; ++i)
            if (!Control<QLabel>(icons[i])->pixmap().isNull())
                rows.push_back(i + 1);
        return rows;
    }

    CSubmission* m_pSubmission = nullptr;
    std::unique_ptr<CSubmissionRun> m_pRun;
    std::unique_ptr<CSubmissionProgressDlg> m_pDlg;
};

// One line of the parameter table. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct CDialogCase {
    const char* name;
    int nType;
    bool bProjectOn;
    const char* caption;
    const char* numberLabel;
    const char* picture;  // of the run while it uploads, and when it completed
};

class SubmissionProgressDlgCases : public SubmissionProgressDlgTest,
                                   public ::testing::WithParamInterface<CDialogCase> {};

// Checks the dialog at four moments: before it is shown, during the second segment's upload,
// during the workflow start, and once it has stopped. What it shows in mid-run is overwritten
// later, so the observer copies it into locals that are compared after the run.
TEST_P(SubmissionProgressDlgCases, TheRowsTheNumberAndTheProgressFollowTheRunToItsClose)
{
    const CDialogCase& c = GetParam();
    const bool bCorrespondence = c.nType == SUBMISSION_TYPE_CORRESPONDENCE;
    const std::string strZip = bCorrespondence ? kCorrZipName : kZipName;
    LayOutWorkArea(c.bProjectOn);
    OpenDoc();
    // While uploading the second segment, and while the workflow starts.
    std::vector<int> uploadingRows;
    QString uploadingPercent;
    QString uploadingNumber;
    int nUploadingValue = 0;
    // Starts as true so that the check for false also fails when the workflow event never arrives.
    bool bCancelDuringWorkflow = true;
    MakeDialog(c.nType, {2, 8}, false, [&](const CRunEvent& event) {
        if (event.eKind != ERunEvent::FileStep)
            return true;
        // The event comes as the segment's upload begins, so the number, marks and progress read
        // here do not count this segment yet.
        if (event.strWhat == "upload " + strZip + ".002") {
            uploadingRows = MarkedRows();
            uploadingPercent = Text("1295");
            uploadingNumber = Text("1264");
            nUploadingValue = Control<QProgressBar>("1239")->value();
            SaveWidgetPicture(*m_pDlg, std::string("SubmissionProgressUploading") + c.picture);
        }
        if (event.strWhat == "workflow") {
            // The press that follows goes straight to reject(), as Escape would, past the disabled
            // button. The dialog itself has to ignore it; a question asked here would show in the
            // check for empty messages after the run.
            bCancelDuringWorkflow = Control<QPushButton>("2")->isEnabled();
            // Pressing Cancel now does nothing.
            PressCancel();
        }
        return true;
    });

    EXPECT_EQ(m_pDlg->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(Text("1272").toStdString(), c.numberLabel);
    // The whole text shows, whatever the font.
    for (const char* id : {"1272", "1273", "1274", "1275", "1276", "1279", "1280"}) {
        const QLabel* pLabel = Control<QLabel>(id);
        // Measures the text wrapped to the label's own width. Too many lines make the height too
        // large, and a single word that cannot be broken makes the width too large.
        const QRect need = pLabel->fontMetrics().boundingRect(pLabel->contentsRect(), Qt::TextWordWrap, pLabel->text());
        EXPECT_LE(need.width(), pLabel->contentsRect().width()) << id;
        EXPECT_LE(need.height(), pLabel->contentsRect().height()) << id;
    }
    EXPECT_EQ(Text("1295").toStdString(), "(  0%  )");
    // isVisible() is false for every child while the dialog itself is hidden. isVisibleTo() tells
    // whether the control would show once the dialog does.
    EXPECT_FALSE(Control<QLabel>("1242")->isVisibleTo(m_pDlg.get()));
    // Without projects there is no project status to obtain.
    EXPECT_EQ(Control<QLabel>("1267")->isVisibleTo(m_pDlg.get()), c.bProjectOn);
    EXPECT_EQ(Control<QLabel>("1273")->isVisibleTo(m_pDlg.get()), c.bProjectOn);
    // Taken for one case only, as the picture's name carries no suffix to keep the cases apart.
    if (c.nType == SUBMISSION_TYPE_SUBMISSION && c.bProjectOn)
        SaveWidgetPicture(*m_pDlg, "SubmissionProgressNew");

    ASSERT_TRUE(RunDialog());
    EXPECT_TRUE(m_prompter.Messages().empty()) << ::testing::PrintToString(m_prompter.Texts());
    EXPECT_TRUE(m_pDlg->IsCompleted());
    EXPECT_TRUE(m_pDlg->isVisible());

    const std::string strNumber = m_pSubmission->m_strName;
    // Row 5 is the one in progress. Without projects row 1 is hidden but still gets its mark, so
    // the same list holds for all the cases.
    EXPECT_EQ(uploadingRows, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(uploadingNumber.toStdString(), strNumber);
    // Manifest and header sent, the first segment too (two with the profile) of five or six.
    const int nTotal = static_cast<int>(UploadNames(strNumber).size());
    // The division drops the fraction: three of five files give 300 / 5 = 60 and the text "( 60%
    // )", three of six give 50. The bar and the text must agree on the same whole number.
    const int nSentBefore = 3;
    char percent[16];
    std::snprintf(percent, sizeof percent, "( %02d%% )", nSentBefore * 100 / nTotal);
    EXPECT_EQ(uploadingPercent.toStdString(), percent);
    EXPECT_EQ(nUploadingValue, nSentBefore * 100 / nTotal);
    EXPECT_FALSE(bCancelDuringWorkflow);

    EXPECT_EQ(MarkedRows(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Control<QProgressBar>("1239")->value(), 100);
    EXPECT_EQ(Text("1295").toStdString(), "( 100% )");
    // The blank between the address and the full stop is part of the expected text.
    const std::string strDispatched =
        std::string(bCorrespondence ? "Correspondence files have been dispatched to " : "Submission files have been dispatched to ") +
        m_service->BaseUrl() + " . An email will be sent to you when the " +
        (bCorrespondence ? "correspondence" : "submission") + " is successfully registered.";
    EXPECT_EQ(Text("1242").toStdString(), strDispatched);
    EXPECT_TRUE(Control<QLabel>("1242")->isVisible());
    // The button that was Cancel during the run, under the same number. Only its text and its
    // effect change when the run stops.
    QPushButton* pClose = Control<QPushButton>("2");
    EXPECT_EQ(pClose->text().toStdString(), "Close");
    EXPECT_TRUE(pClose->isEnabled());
    SaveWidgetPicture(*m_pDlg, std::string("SubmissionProgressCompleted") + c.picture);

    // Close ends the dialog without a question.
    pClose->click();
    EXPECT_FALSE(m_pDlg->isVisible());
    // The list has been empty since the run, so this shows that Close did not ask the Cancel
    // question, although it is the same button.
    EXPECT_TRUE(m_prompter.Messages().empty());
    ExpectSubmitted(strNumber, false, true, c.nType);
}

// Naming the cases by their name field replaces the plain index googletest would use, so a failure
// tells which kind of run it was.
INSTANTIATE_TEST_SUITE_P(
    Types, SubmissionProgressDlgCases,
    ::testing::Values(CDialogCase{"Submission", 1, true, "Submission in Progress", "Obtain Submission Number", ""},
                      CDialogCase{"SubmissionWithoutProjects", 1, false, "Submission in Progress",
                                  "Obtain Submission Number", "WithoutProjects"},
                      CDialogCase{"Correspondence", 3, true, "Correspondence in Progress",
                                  "Obtain Correspondence Number", "Correspondence"}),
    [](const ::testing::TestParamInfo<CDialogCase>& info) { return std::string(info.param.name); });

TEST_F(SubmissionProgressDlgTest, AFailedRunShowsTheTerminationAndCloses)
{
    LayOutWorkArea();
    OpenDoc();
    // Set before the run starts, because the number is requested early, ahead of any upload.
    ASSERT_TRUE(m_service->SetFaults("QoCreateNewSubmServlet:REQSUBMNO 1 error"));
    MakeDialog(1, {2, 8});
    ASSERT_TRUE(RunDialog());
    // The service's own message comes first and the run's summary second. Comparing the full list
    // fixes both the order and the absence of further messages.
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"9999 - Fault set for this call",
                                                             "E8118 - Unable to obtain a submission number."}));
    EXPECT_FALSE(m_pDlg->IsCompleted());
    EXPECT_TRUE(MarkedRows().empty());
    EXPECT_EQ(Text("1242").toStdString(), "E8110 - Submission terminated.");
    EXPECT_TRUE(Control<QLabel>("1242")->isVisible());
    EXPECT_EQ(Control<QPushButton>("2")->text().toStdString(), "Close");
    EXPECT_TRUE(Control<QPushButton>("2")->isEnabled());
    SaveWidgetPicture(*m_pDlg, "SubmissionProgressFailed");

    // Forgets the two failure messages, so that the empty list below speaks for the click on Close
    // alone.
    m_prompter.Clear();
    Control<QPushButton>("2")->click();
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_TRUE(m_prompter.Messages().empty());
    // A run that failed to get its number has left no row in the table.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), 0);
}

TEST_F(SubmissionProgressDlgTest, AResubmissionIsShownAsSuchAndRefusedBeforeAnythingIsSent)
{
    LayOutWorkArea();
    OpenDoc();
    MakeDialog(SUBMISSION_TYPE_RESUBMISSION, {2, 8});
    EXPECT_EQ(m_pDlg->windowTitle().toStdString(), "Resubmission in Progress");
    EXPECT_EQ(Text("1272").toStdString(), "Obtain Submission Number");
    ASSERT_TRUE(RunDialog());
    // Only the run's message appears, with no service message before it as in the failed run
    // above: the refusal happens on this side, which the count of zero requests confirms.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8118 - Unable to obtain a submission number."});
    EXPECT_EQ(Text("1242").toStdString(), "E8110 - Submission terminated.");
    EXPECT_EQ(Control<QPushButton>("2")->text().toStdString(), "Close");
    EXPECT_EQ(SubmissionRequestsLogged(), 0);
}

// Presses Cancel twice between steps, first answered No and then Yes, and afterwards resumes what
// the Yes left behind. The step number shows where the run stands, and a pending tick shows that
// the step is over and the next one is waiting for its timer.
TEST_F(SubmissionProgressDlgTest, TheCancelQuestionGoesOnWithNoAndStopsWhereTheRunIsWithYes)
{
    LayOutWorkArea();
    OpenDoc();
    // A pause the test can see between the steps.
    SetStepDelay(200);
    MakeDialog(1, {2, 8});
    EXPECT_EQ(m_pDlg->GetStepDelay(), 200);
    m_pDlg->show();
    // Both conditions are needed: the step number alone could already be 1 while that step is
    // still at work.
    ASSERT_TRUE(ProcessEventsUntil([this] { return m_pRun->State().nStep == 1 && m_pDlg->IsTickPending(); }));

    // The answer is set beforehand, because PressCancel does not return until the question has
    // been answered.
    m_prompter.Answer(IDNO);
    PressCancel();
    ASSERT_EQ(m_prompter.Texts(), std::vector<std::string>{kTerminate});
    EXPECT_EQ(m_prompter.Messages().front().type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(m_pDlg->isVisible());
    // After No the run must be neither paused nor without a tick; if the tick were lost, no
    // further step would ever start.
    EXPECT_FALSE(m_pDlg->IsPaused());
    EXPECT_TRUE(m_pDlg->IsTickPending());

    // The next step, then Yes: the dialog ends with the submission outstanding at its last status.
    ASSERT_TRUE(ProcessEventsUntil([this] { return m_pRun->State().nStep == 2 && m_pDlg->IsTickPending(); }));
    m_prompter.Clear();
    m_prompter.Answer(IDYES);
    PressCancel();
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{kTerminate});
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->result(), QDialog::Rejected);
    EXPECT_FALSE(m_pDlg->IsCompleted());
    // Gives a tick left over from before the answer the chance to fire. The step number must stay
    // at 2, or the run would be going on behind a closed dialog.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pRun->State().nStep, 2);
    const std::string strNumber = m_pSubmission->m_strName;
    EXPECT_EQ(m_pDoc->m_database.Query("SELECT STATUS FROM ZU_SUBMISSIONREF")[0][0].AsText(), "FAILED_0");
    // The run was stopped before its first upload, so the service holds no file under this number.
    EXPECT_TRUE(UploadNames(strNumber).empty());

    // The outstanding submission, resumed through the dialog, completes.
    m_pDlg.reset();
    // The submission is not deleted here, because the resume looks up that same outstanding one
    // from the root.
    m_pRun.reset();
    m_prompter.Clear();
    SetStepDelay(0);
    // The type and the empty folder list have no effect on a resume.
    MakeDialog(1, {}, true);
    ASSERT_TRUE(RunDialog());
    EXPECT_TRUE(m_pDlg->IsCompleted()) << ::testing::PrintToString(m_prompter.Texts());
    ExpectSubmitted(strNumber, false);
}

// Covers the two moments when a press falls inside a step instead of between steps. In both, the
// timer for the next step must be set exactly once: a second one would start an extra step, and
// none would leave the run standing.
TEST_F(SubmissionProgressDlgTest, NoToTheCancelQuestionLeavesExactlyOnePendingTick)
{
    LayOutWorkArea();
    OpenDoc();
    // Cancel pressed while a step was running (its own box let the press through):
    // the step that ends sets the one timer.
    bool bPendingInStep = true;
    // The flags start at the value their checks reject, so a callback that never ran is noticed
    // too.
    bool bAsked = false;
    MakeDialog(1, {2, 8}, false, [&](const CRunEvent& event) {
        // The manifest event is raised from within a running step, so this press comes while that
        // step is still on the stack.
        if (event.eKind == ERunEvent::FileStep && event.strWhat == "manifest") {
            m_prompter.Answer(IDNO);
            PressCancel();
            bAsked = m_prompter.Saw(kTerminate);
            // No has been answered, yet no tick may be pending, because the step has not ended and
            // will set its own.
            bPendingInStep = m_pDlg->IsTickPending();
        }
        return true;
    });
    // Cancel pressed while the first step's message was posted: the step runs
    // while the question is open, ends paused and holds its tick; No sets it again.
    bool bPausedInQuestion = false;
    bool bHeldInQuestion = false;
    bool bPendingInQuestion = true;
    {
        // The condition also takes samples. It runs again and again while the question is open, so
        // the values kept are those of its last call, when the held tick was seen.
        CPumpingPrompter pumping([&] {
            bPausedInQuestion = m_pDlg->IsPaused();
            bPendingInQuestion = m_pDlg->IsTickPending();
            return m_pDlg->IsTickHeld();
        });
        m_pDlg->show();
        // Follows show() directly, with no event loop run by the test in between, so the first
        // step has not been carried out yet.
        PressCancel();
        EXPECT_EQ(pumping.m_texts, std::vector<std::string>{kTerminate});
        EXPECT_TRUE(pumping.m_bHeld);
        // Read after PressCancel has returned and therefore after the answer, unlike the two flags
        // taken inside the condition.
        bHeldInQuestion = m_pDlg->IsTickHeld();
    }
    // The block's end left no prompter at all, and the question raised during the manifest step
    // still has to be answered by this one.
    SetPrompter(&m_prompter);
    EXPECT_TRUE(bPausedInQuestion);
    EXPECT_FALSE(bPendingInQuestion);
    EXPECT_FALSE(bHeldInQuestion);  // cleared by No
    // One step ran while the question was open, and the held tick kept a second from following it.
    EXPECT_EQ(m_pRun->State().nStep, 1);
    EXPECT_TRUE(m_pDlg->IsTickPending());
    EXPECT_FALSE(m_pDlg->IsPaused());

    ASSERT_TRUE(ProcessEventsUntil([this] { return m_pDlg->IsStopped(); }, 60000));
    EXPECT_TRUE(bAsked);
    EXPECT_FALSE(bPendingInStep);
    EXPECT_TRUE(m_pDlg->IsCompleted()) << ::testing::PrintToString(m_prompter.Texts());
    ExpectSubmitted(m_pSubmission->m_strName, false);
}

TEST_F(SubmissionProgressDlgTest, TheSidePictureIsFoundThroughTheCodeFilesAndItsLackIsTold)
{
    LayOutWorkArea();
    // Where its code-file row says.
    fs::create_directories(m_app->Path() / "Pictures" / "Help");
    // Moved, not copied, so that only the code-file row can lead to the picture.
    fs::rename(m_app->Bin() / "HelpSubmission2.bmp", m_app->Path() / "Pictures" / "Help" / "HelpSubmission2.bmp");
    // The table holds the location with a single backslash; it has to lead to the nested folder
    // made above.
    Exec("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES (7, 'HelpSubmission2.bmp', 'Pictures\\Help', 'A')");
    OpenDoc();
    MakeDialog(1, {2, 8});
    EXPECT_TRUE(m_prompter.Messages().empty()) << ::testing::PrintToString(m_prompter.Texts());
    // The same rectangle is cut from both dialogs, so the comparison further down looks at the
    // picture's place only.
    const QRect frame = Control<QWidget>("1304")->geometry();
    const QImage withPicture = m_pDlg->grab().toImage().copy(frame);
    m_pDlg.reset();
    m_pRun.reset();
    // This run was never started, so the submission is still the test's, and the next MakeDialog
    // overwrites the pointer.
    delete m_pSubmission;
    m_pSubmission = nullptr;

    // Missing: told with its path, and the dialog goes on without it.
    Exec("DELETE FROM ZU_CodeFile");
    fs::remove(m_app->Path() / "Pictures" / "Help" / "HelpSubmission2.bmp");
    OpenDoc();
    MakeDialog(1, {2, 8});
    // With no row for the file, the path in the message is the one in BIN.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8543 - Unable to load file " + m_app->Path().string() +
                                                           "/BIN/HelpSubmission2.bmp."});
    // The frame stays empty.
    EXPECT_NE(m_pDlg->grab().toImage().copy(frame), withPicture);
    m_prompter.Clear();
    ASSERT_TRUE(RunDialog());
    EXPECT_TRUE(m_pDlg->IsCompleted());
}

// Takes the way the program takes: RunSubmissionProgress hands the run to the installed dialog,
// and the scripted runner stands in for the user in front of it.
TEST_F(SubmissionProgressDlgTest, TheProgramsRunsGoThroughTheDialogRunner)
{
    LayOutWorkArea();
    OpenDoc();
    InstallSubmissionProgressDialog();
    CScriptedDialogRunner runner;
    bool bStopped = false;
    // The script lets the run finish before it returns. The cast relies on this being the only
    // dialog the call opens.
    runner.Then([&](QDialog& dialog) {
        auto& dlg = static_cast<CSubmissionProgressDlg&>(dialog);
        bStopped = ProcessEventsUntil([&] { return dlg.IsStopped(); }, 60000);
        return QDialog::Rejected;
    });
    auto* pSubmission = new CSubmission;
    pSubmission->m_nSubType = SUBMISSION_TYPE_SUBMISSION;
    CSubmissionRun run(*m_pDoc, false);
    run.SetSubmission(pSubmission);
    run.SetFolders({Folder(2), Folder(8)});
    run.SetProject(Folder(2)->GetProject());
    run.SetObserver(Capturing({}));
    // True although the script returns Rejected: the outcome follows from the run having
    // completed, not from the dialog's result code.
    const bool bCompleted = RunSubmissionProgress(run);
    // The runner is a program-wide setting, so it is emptied again for the tests that follow.
    SetSubmissionProgressRunner({});
    EXPECT_TRUE(bStopped);
    EXPECT_TRUE(bCompleted);
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"224"});
    ExpectSubmitted(pSubmission->m_strName, false);
    // The same ownership rule as in TearDown, which does not know this local submission.
    if (pSubmission->m_nNodeId == 0)
        delete pSubmission;
}

}  // namespace
