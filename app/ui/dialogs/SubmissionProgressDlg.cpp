/*
 * Drives a submission run one step at a time and mirrors its state in the widgets. The first show
 * posts a step to the event loop; RunNextStep runs it and, unless the run has stopped or is
 * paused, starts the one-shot timer, whose tick posts the next step. ShowTexts copies the run's
 * state to the widgets, both after a step and from the listener set on the run. reject pauses this
 * chain while it asks whether to terminate, and the flags for a posted, running or paused step
 * keep two ticks from being pending together.
 */
#include "SubmissionProgressDlg.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "DialogRunner.h"
#include "IniFile.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "submission/SubmissionRun.h"
#include "submitted/Submission.h"
#include "trees/AreaCommands.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

// Pixels of a rectangle in dialog units of the font (defined with the wait popup).
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);

namespace {

constexpr char kE8543[] = "E8543 - Unable to load file %s.";
constexpr char kTerminate[] = "Do you want to terminate the current submission?";

struct CRowControls {
    const char* pszIcon;
    const char* pszLabel;
    const char* pszText;
    int nY;  // of the icon; the label lies 6 units lower
    int nLabelHeight;
};

// Rows 1 to 7 of the dialog, in the order the steps mark them.
const CRowControls kRows[] = {
    {"1267", "1273", "Obtain Project Status", 14, 8},
    {"1268", "1272", "Obtain Submission Number", 31, 8},
    {"1269", "1274", "Freeze Files", 48, 8},
    {"1270", "1275", "Package Files", 65, 8},
    {"1271", "1276", "Submit Files", 82, 8},
    {"1277", "1279", "Start Workflow", 120, 8},
    {"1278", "1280", "Update Application", 137, 9},
};

QLabel* AddLabel(QWidget* pParent, const char* pszId, const QString& text, const QRect& rect)
{
    auto* pLabel = new QLabel(text, pParent);
    pLabel->setObjectName(pszId);
    pLabel->setGeometry(rect);
    return pLabel;
}

}  // namespace

// Builds the widgets first and calls OnInitDialog last, because that method hides, renames and
// resizes labels that must already exist.
CSubmissionProgressDlg::CSubmissionProgressDlg(CSubmissionRun& run, QWidget* pParent) : QDialog(pParent), m_run(run)
{
    setObjectName("224");
    setWindowTitle(QStringLiteral("Submission in Progress"));
    const QFont dialogFont = font();
    auto units = [&dialogFont](int x, int y, int w, int h) { return DialogUnitsToPixels(dialogFont, x, y, w, h); };
    setFixedSize(units(0, 0, 354, 257).size());

    m_pPicture = new QFrame(this);
    m_pPicture->setObjectName("1304");
    m_pPicture->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pPicture->setGeometry(units(7, 7, 92, 243));

    for (int i = 0; i < 7; ++i) {
        const CRowControls& row = kRows[i];
        m_pRowIcons[i] = AddLabel(this, row.pszIcon, QString(), units(109, row.nY, 20, 20));
        m_pRowIcons[i]->setAlignment(Qt::AlignCenter);
        // The text labels are not kept in members; OnInitDialog finds them again by the object
        // name given here.
        AddLabel(this, row.pszLabel, QString::fromLatin1(row.pszText), units(134, row.nY + 6, 99, row.nLabelHeight));
    }

    m_pNumber = AddLabel(this, "1264", QString(), units(237, 37, 94, 12));
    m_pNumber->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName("1239");
    m_pProgress->setGeometry(units(129, 108, 170, 7));
    m_pProgress->setTextVisible(false);
    m_pPercent = AddLabel(this, "1295", QStringLiteral("(  0%  )"), units(303, 107, 35, 10));
    m_pStatus = AddLabel(this, "1242", QStringLiteral("Submission Completed!"), units(127, 170, 193, 49));
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setWordWrap(true);
    m_pStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pStatus->setMargin(4);
    m_pStatus->hide();

    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName("2");
    m_pCancel->setGeometry(units(290, 230, 46, 14));
    m_pCancel->setAutoDefault(false);
    connect(m_pCancel, &QPushButton::clicked, this, &CSubmissionProgressDlg::reject);

    m_timer.setObjectName("100");
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSubmissionProgressDlg::OnTimer);

    OnInitDialog();
}

CSubmissionProgressDlg::~CSubmissionProgressDlg()
{
    // The listener holds this dialog's pointer, while the run belongs to the caller and may
    // outlive the dialog. Clearing it keeps a later state change from reaching a destroyed window.
    m_run.SetStateListener({});
}

void CSubmissionProgressDlg::OnInitDialog()
{
    CPalodinDoc& doc = m_run.GetDocument();
    CAppConfig& config = doc.GetConfig();
    const std::string strBin = config.m_strAppPath + "/" + APP_BIN_FOLDER;
    m_nStepDelay = CIniFile(strBin + "/" + INI_FILE_NAME)
                       .GetInt("Application", SUBMISSION_STEP_DELAY_KEY, DEFAULT_SUBMISSION_STEP_DELAY);
    // A negative setting falls back to 500 ms. Zero is kept, and the next step then follows as
    // soon as the event loop serves the timer.
    if (m_nStepDelay < 0)
        m_nStepDelay = DEFAULT_SUBMISSION_STEP_DELAY;

    // The side picture: BIN, or where its code-file row says.
    const std::string strPicture = LocateCodeFile(config.m_strAppPath, CODEFILE_HELP_SUBMISSION2);
    // A picture that fails to load is reported, but the dialog carries on without it.
    if (!m_bitmap.LoadFile(strPicture))
        ShowMessage(StrFormat(kE8543, strPicture.c_str()), MB_OK);

    // Only the first row disappears without a project; the rows below keep their places.
    if (!config.IsProjectOn()) {
        m_pRowIcons[0]->hide();
        findChild<QLabel*>("1273")->hide();
    }

    const QString checkPath = QString::fromStdString(strBin + "/" + SUBMISSION_CHECK_ICON);
    // If the icon file is missing or holds no image, m_checkMark stays null and ShowTexts leaves
    // the row marks empty.
    if (QFileInfo(checkPath).isFile()) {
        const QIcon icon(checkPath);
        if (!icon.availableSizes().isEmpty())
            m_checkMark = icon.pixmap(m_pRowIcons[0]->size().boundedTo(QSize(32, 32)));
    }

    switch (m_run.GetSubmissionType()) {
    case SUBMISSION_TYPE_SUBMISSION:
        setWindowTitle(QStringLiteral("Submission in Progress"));
        break;
    case SUBMISSION_TYPE_RESUBMISSION:
        setWindowTitle(QStringLiteral("Resubmission in Progress"));
        break;
    case SUBMISSION_TYPE_CORRESPONDENCE:
        setWindowTitle(QStringLiteral("Correspondence in Progress"));
        findChild<QLabel*>("1272")->setText(QStringLiteral("Obtain Correspondence Number"));
        break;
    default:
        break;
    }
    // A row's text that is wider than its place in this font goes on over a
    // second line, both lines beside the row's mark.
    for (const CRowControls& row : kRows) {
        auto* pLabel = findChild<QLabel*>(row.pszLabel);
        if (pLabel->fontMetrics().horizontalAdvance(pLabel->text()) > pLabel->width()) {
            pLabel->setWordWrap(true);
            pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The label moves up by 4 units and doubles its height to stay beside the 20-unit
            // icon. For the row at 31, the icon covers 31 to 51 and the label changes from 37 to
            // 45 into 33 to 49.
            const QRect rowRect = DialogUnitsToPixels(font(), 134, row.nY + 2, 99, 16);
            pLabel->setGeometry(rowRect);
        }
    }
    m_pProgress->setRange(1, 100);

    m_run.Open();
    // A step runs without returning to the event loop, so repaint draws the reported state at
    // once; a queued update would wait until the step ends.
    m_run.SetStateListener([this](const CRunState& state) {
        ShowTexts(state);
        repaint();
    });
    // Open ran before the listener was set, so the state it left is shown by hand.
    ShowTexts(m_run.State());
}

bool CSubmissionProgressDlg::IsCompleted() const
{
    return m_run.State().bCompleted;
}

void CSubmissionProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Together with m_bStarted this lets the run start once per dialog.
    if (m_bStarted || event->spontaneous())
        return;
    m_bStarted = true;
    m_bStopped = false;
    StartRun();
}

void CSubmissionProgressDlg::StartRun()
{
    PostStep();
}

void CSubmissionProgressDlg::PostStep()
{
    m_bStepPosted = true;
    // The queued call runs the step from the event loop, not from inside showEvent or the timer's
    // slot. m_bStepPosted covers the gap until it arrives, so that reject knows a step is still on
    // its way.
    QMetaObject::invokeMethod(this, &CSubmissionProgressDlg::RunNextStep, Qt::QueuedConnection);
}

void CSubmissionProgressDlg::OnTimer()
{
    m_timer.stop();
    PostStep();
}

void CSubmissionProgressDlg::RunNextStep()
{
    m_bStepPosted = false;
    // A message box inside a step runs its own event loop, which could deliver another posted
    // step; m_bInStep keeps it from entering the run a second time.
    if (m_bStopped || m_bInStep)
        return;
    m_bInStep = true;
    const CRunState& state = m_run.RunNextStep();
    m_bInStep = false;
    ShowTexts(state);
    // This follows ShowTexts, which sets the button from bCancelEnabled. A stopped run must leave
    // the button enabled, because reject refuses to close the dialog while it is disabled.
    if (state.bStopped) {
        m_bStopped = true;
        m_pStatus->show();
        m_pCancel->setText(QStringLiteral("Close"));
        m_pCancel->setEnabled(true);
        return;
    }
    if (!m_bPaused) {
        m_timer.start(m_nStepDelay);
        m_bTickHeld = false;
    } else {
        // The Cancel question is open: its No sets the timer again.
        m_bTickHeld = true;
    }
}

void CSubmissionProgressDlg::ShowTexts(const CRunState& state)
{
    // Marks are only added here; a row once checked keeps its mark.
    for (int i = 0; i < 7; ++i)
        if (state.bMarked[i] && !m_checkMark.isNull())
            m_pRowIcons[i]->setPixmap(m_checkMark);
    m_pNumber->setText(QString::fromStdString(state.strNumber));
    // The bar's range starts at 1, so a progress of 0 has no place on it and leaves the bar as it
    // is.
    if (state.nProgress >= 1)
        m_pProgress->setValue(state.nProgress);
    m_pPercent->setText(QString::fromStdString(state.strPercent));
    m_pStatus->setText(QString::fromStdString(state.strStatus));
    m_pCancel->setEnabled(state.bCancelEnabled);
}

void CSubmissionProgressDlg::reject()
{
    // While the workflow starts there is no way out.
    if (!m_pCancel->isEnabled())
        return;
    // A run not yet started or already stopped closes without the question.
    if (m_bStarted && !m_bStopped) {
        m_bPaused = true;
        // Stopping the timer prevents a new tick during the question, but a step already posted
        // can still run in the message box's event loop. It then sees m_bPaused and leaves the
        // timer alone.
        m_timer.stop();
        const int nAnswer = ShowMessage(kTerminate, MB_YESNO | MB_ICONQUESTION);
        m_bPaused = false;
        if (nAnswer != IDYES) {
            // One tick is pending again: a step posted or still running sets
            // its own timer when it ends.
            if (!m_bStepPosted && !m_bInStep && !m_bStopped)
                m_timer.start(m_nStepDelay);
            m_bTickHeld = false;
            return;
        }
    }
    QDialog::reject();
}

void CSubmissionProgressDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    if (m_bitmap.RealizePalette(painter)) {
        // The picture is inset by one pixel on each side to leave the frame's line visible.
        const QRect area = m_pPicture->geometry().adjusted(1, 1, -1, -1);
        m_bitmap.Draw(painter, area.x(), area.y(), area.width(), area.height());
    }
}

namespace {

// A run leaves the Submitted Area focused on its submission (inserted with the
// focus, or refreshed so by the freeze), while the Work Area may have lost the
// files the properties pane showed: the pane follows the Submitted Area's
// focused node. With the Template Group Area in the lower pane, it shows the
// submission itself. A run that never gave the node its place changes nothing.
void ShowRunSubmission(const CSubmissionRun& run)
{
    CPalodinDoc& doc = run.GetDocument();
    CSubmission* pSubmission = run.GetSubmission();
    if (pSubmission == nullptr || pSubmission->m_nNodeId == 0 || doc.m_pSubmittedArea == nullptr ||
        !pSubmission->IsDescendantOf(doc.m_pSubmittedArea))
        return;
    CNode* pShown = pSubmission;
    // Each link may be absent: no main frame, a tree that is not a CAreaCommands, or no focused
    // node. In each case the submission itself stays the node shown.
    if (CMainFrameInterface* pFrame = doc.GetMainFrame())
        if (auto* pArea = dynamic_cast<CAreaCommands*>(pFrame->GetAreaTree(AREA_SUBMITTED)))
            if (CNode* pFocused = pArea->ResolveFocused())
                pShown = pFocused;
    doc.UpdateAllViews(HINT_SHOW_SUBMIT_NODE, pShown);
}

}  // namespace

void InstallSubmissionProgressDialog()
{
    SetSubmissionProgressRunner([](CSubmissionRun& run) {
        CSubmissionProgressDlg dlg(run);
        RunDialog(dlg);
        ShowRunSubmission(run);
        // The answer comes from the run's state and not from the dialog's result, so closing a
        // finished run with the Close button still counts as completed.
        return dlg.IsCompleted();
    });
}
