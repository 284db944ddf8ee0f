/*
 * Runs the main dialog, which edits one project profile held as an XML document.
 * LoadOrCreateProfile reads or starts the document and hands its parts to the two pages;
 * OnInitDialog puts the pages on the sheet and sizes the window. OnOK collects the controls, runs
 * the checks, rebuilds the project element, settles the file and commits by the edit verb.
 * SetEditType decides which of these steps apply, so the verb has to be set before Ok. m_pDoc
 * doubles as the sign of an open session: Close clears it, and OnOK and the drop code test it.
 */
#include "BrevantDlg.h"

#include "AboutDlg.h"
#include "BrevantApp.h"
#include "BrevantCommandLine.h"
#include "BrevantStrings.h"
#include "DialogRunner.h"
#include "InfoTipWnd.h"
#include "ProfileCommit.h"
#include "ProfileFile.h"
#include "Prompter.h"
#include "ToolTipPropertySheet.h"
#include "UikitModule.h"
#include "XLVSdk.h"
#include "XmlDoc.h"
#include "XmlDocument.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int IDC_PLACEHOLDER = 1003;
constexpr int IDC_OK = 1055;
constexpr int IDC_CANCEL = 1056;
// The placeholder of the sheet in dialog units; the sheet grows to what its
// pages need.
constexpr int kSheetLeft = 7;
constexpr int kSheetTop = 7;
constexpr int kSheetWidth = 400;
constexpr int kSheetHeight = 262;

// The profile's layout: under zuroot stand authority with its id and project; project holds
// profile, member_group, reference_no and project_type_code. The same names are used to load and
// to save, so after a change here profiles already written would no longer be read in full.
constexpr char kRoot[] = "zuroot";
constexpr char kAuthority[] = "authority";
constexpr char kAuthorityId[] = "id";
constexpr char kAuthorityKTRW[] = "KTRW";
constexpr char kProject[] = "project";
constexpr char kProfile[] = "profile";
constexpr char kMemberGroup[] = "member_group";
constexpr char kReferenceNo[] = "reference_no";
constexpr char kProjectTypeCode[] = "project_type_code";

void Log(const QString& text)
{
    BrevantLogLine(text.toStdString());
}

void FocusControl(CDialogCore& page, int nControl)
{
    if (QWidget* control = page.GetDlgItem(nControl))
        control->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// The questions of the Ok checks, answered by the pages.
class CBrevantDlg::CSubject final : public CBrevantOkSubject {
public:
    // Keeps references to the dialog's pages, so it must not outlive the dialog; OnOK makes it on
    // the stack.
    explicit CSubject(CBrevantDlg& dlg) : m_info(dlg.m_projectInfo), m_members(dlg.m_memberInfo) {}

    // ResetDetails and the two CheckFields calls below answer true when nothing is left open,
    // hence the negation.
    bool MemberRecordPending() override { return !m_members.ResetDetails(true, false); }
    bool LandLotRecordPending() override { return !m_info.m_mukimTS.CheckFields(true, false); }
    bool AddressRecordPending() override { return !m_info.m_address.CheckFields(true, false); }
    QString ProfessionalNumber() override { return m_info.m_strProfNo; }
    QString SerialNumber() override { return m_info.m_strSerialNo; }
    QString Year() override { return m_info.m_strYear; }
    QString TrimTitle() override
    {
        // Trims the member itself and not just the answer: after the checks the page holds the
        // title without blanks at its ends.
        m_info.m_strTitle = m_info.m_strTitle.trimmed();
        return m_info.m_strTitle;
    }
    std::time_t Commencement() override { return m_info.m_commence; }
    std::time_t Completion() override { return m_info.m_complete; }
    // A code the tables lack has no description; kept, it is the value.
    QString Category() override { return Present(m_info.m_strCategory, m_info.m_strCategoryCode); }
    QString Classification() override
    {
        return Present(m_info.m_strClassification, m_info.m_strClassificationCode);
    }
    QString LandOwnership() override { return Present(m_info.m_strLandOwnership, m_info.m_strLandOwnershipCode); }
    int LandLotCount() override { return m_info.m_mukimTS.GetRowCount(); }
    int AddressCount() override { return m_info.m_address.GetRowCount(); }
    int RoadCount() override { return m_info.m_siteDesc.GetRoadCount(); }
    int MemberCount() override { return m_members.GetMemberCount(); }
    // Asked without touching the list: a refused Ok leaves the co-ordinator's mark.
    bool HasCoordinator() override { return !m_members.CoordinatorName().empty(); }
    bool ApplyCoordinatorPrefix() override { return m_members.ApplyCoordinatorPrefix(-1) != 0; }
    bool FieldContentsRefused(std::string& strMessage, CBrevantFocus& focus) override
    {
        const CProjectFieldCheck check = m_info.CheckFieldContents();
        if (check.Passed())
            return false;
        strMessage = check.strMessage;
        focus = CBrevantFocus{BREVANT_PAGE_PROJECT, check.nNestedPage, check.nControl};
        return true;
    }

private:
    static QString Present(const QString& description, const QString& code)
    {
        // With no description and the code 7 the answer is 7; both empty gives an empty text, a
        // field not filled in.
        return description.isEmpty() ? code : description;
    }

    CPropPageProjectInfo& m_info;
    CPropPageMemberInfo& m_members;
};

CBrevantDlg::CBrevantDlg(QWidget* parent)
    : CToolTipDialog(102, parent), m_projectInfo(this), m_memberInfo(this)
{
    setWindowTitle(QStringLiteral("PROJECT Registration Information"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // No close button: leaving goes through Ok or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    const QIcon icon = LoadIconResource(128);
    if (!icon.isNull())
        setWindowIcon(icon);
    setAcceptDrops(true);

    auto* placeholder = new QLabel(this);
    SetDlgCtrlID(placeholder, IDC_PLACEHOLDER);
    // Marks where the sheet goes. OnInitDialog takes its geometry and deletes it; until then
    // LayOut works from the same constants.
    placeholder->setGeometry(MapDialogRect(kSheetLeft, kSheetTop, kSheetWidth, kSheetHeight));
    placeholder->hide();
    m_pMandatory = new QLabel(QStringLiteral("[Fields marked with an asterisk (*) are mandatory]"), this);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    SetDlgCtrlID(m_pOk, IDC_OK);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgCtrlID(m_pCancel, IDC_CANCEL);
    // QDialog gives push buttons autoDefault, and Enter in a field would then press one of them.
    for (QPushButton* button : {m_pOk, m_pCancel})
        button->setAutoDefault(false);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, &CBrevantDlg::OnCancel);

    // The co-ordinator's role writes the professional-number part of the
    // reference.
    m_memberInfo.m_onProfessionalNumber = [this](const QString& strNumber) {
        m_projectInfo.SetProfessionalNumber(strNumber);
    };
    // There is no sheet yet, so this first layout uses the placeholder's size; OnInitDialog lays
    // out again.
    LayOut();
}

CBrevantDlg::~CBrevantDlg()
{
    // The sheet lets its pages go before they end with the dialog.
    delete m_pSheet;
    m_pSheet = nullptr;
}

void CBrevantDlg::SetEditType(const QString& strEditType)
{
    m_strEditType = strEditType;
    Log(QStringLiteral("Editing type: ") + strEditType);
}

bool CBrevantDlg::IsViewProject() const
{
    return CBrevantCommandLine::IsVerb(m_strEditType, BREVANT_VIEW_PROJ);
}

void CBrevantDlg::LoadOrCreateProfile(const QString& strPath)
{
    m_strProfilePath = strPath;
    // Both are reset first, since the outcome of an earlier load must not decide how Ok treats
    // this file.
    m_bUnparsable = false;
    m_pDoc.reset();
    std::string bytes;
    const EProfileFile eRead = ReadProfileFile(strPath, bytes);
    if (eRead == EProfileFile::NotAFile)
        Log(QStringLiteral("Profile is not a regular file, not read: ") + strPath);
    if (eRead == EProfileFile::Read || eRead == EProfileFile::TooLarge || eRead == EProfileFile::ReadFailed) {
        if (eRead == EProfileFile::ReadFailed) {
            // It is there and was opened: kept aside as one that does not parse.
            m_bUnparsable = true;
            Log(QStringLiteral("Profile cannot be read: ") + strPath);
            ShowMessage(strPath.toStdString() + "  ----  file not found / parse error.", MB_OK);
        } else if (eRead == EProfileFile::TooLarge) {
            // Parsing it would cost many times its size in memory.
            m_bUnparsable = true;
            Log(QStringLiteral("Profile larger than 4 MB, not read: ") + strPath);
            ShowMessage("Error encountered while reading file: \n" + strPath.toStdString() +
                            "\nA profile file cannot be larger than 4 MB.",
                        MB_OK | MB_ICONSTOP);
        } else if (std::unique_ptr<CXmlDocument> doc = ParseProfileBytes(bytes, strPath); !doc) {
            // The parse has shown its own message.
            m_bUnparsable = true;
            Log(QStringLiteral("Profile cannot be parsed: ") + strPath);
        } else if (doc->Root() && doc->Root().GetName() != kRoot) {
            // Only a root with another name comes here; a document with no root at all is kept and
            // gets its root below.
            m_bUnparsable = true;
            Log(QStringLiteral("Not a profile (root \"%1\"): %2")
                    .arg(QString::fromStdString(doc->Root().GetName()), strPath));
        } else {
            m_pDoc = std::move(doc);
        }
        if (m_bUnparsable)
            Log(QStringLiteral("It is set aside as .bad when Ok writes a new one."));
    }
    // Reached for a missing file and for one that was refused alike: the dialog opens on an empty
    // profile with its three processing instructions. Loading then goes on through the same path
    // as for a file that was read.
    if (!m_pDoc) {
        m_pDoc.reset(CreateXMLDoc());
        if (!m_pDoc)
            return;
        AddProcessingInstruction(m_pDoc.get(), "xml", "version=\"1.0\" ");
        AddProcessingInstruction(m_pDoc.get(), "xml-stylesheet", "type=\"text/xsl\" href=\"ZU_Project.xsl\"");
        AddProcessingInstruction(m_pDoc.get(), "filetype", "type=\"MasterProfile\"");
    }
    CXmlDocument* doc = m_pDoc.get();
    // The 1 asks GetNode to make a node that is absent, so a new document and an incomplete
    // profile both end up with the elements the pages load from.
    const CXmlNode root = GetNode(doc, doc->DocumentNode(), kRoot, 1, "");
    const CXmlNode authority = GetNode(doc, root, kAuthority, 1, "");
    GetNode(doc, authority, kAuthorityId, 1, kAuthorityKTRW);
    const CXmlNode project = GetNode(doc, root, kProject, 1, "");
    LoadFromXml(doc, project);
}

std::string CBrevantDlg::LoadFromXml(CXmlDocument* pDoc, CXmlNode project)
{
    // The reference as read is kept apart from the new one, so that OnOK can tell for EDIT_PROJ
    // whether the project has been renamed.
    m_projectInfo.m_strOldReference = QString::fromStdString(GetNodeTextXPath(pDoc, project, kReferenceNo, ""));
    m_projectInfo.LoadFromXml(pDoc, GetNode(pDoc, project, kProfile, 1, ""));
    m_memberInfo.LoadFromXml(pDoc, GetNode(pDoc, project, kMemberGroup, 1, ""));
    return {};
}

std::string CBrevantDlg::SaveToXml(CXmlDocument* pDoc, CXmlNode project)
{
    m_projectInfo.SaveToXml(pDoc, GetNode(pDoc, project, kProfile, 1, ""));
    m_memberInfo.SaveToXml(pDoc, GetNode(pDoc, project, kMemberGroup, 1, ""));
    SetNodeText(GetNode(pDoc, project, kReferenceNo, 1, ""), m_projectInfo.m_strNewReference.toStdString().c_str());
    SetNodeText(GetNode(pDoc, project, kProjectTypeCode, 1, ""), "0");
    return {};
}

bool CBrevantDlg::OnInitDialog()
{
    const bool result = CToolTipDialog::OnInitDialog();
    CreateInfoTip(this);

    m_pSheet = new CToolTipPropertySheet(this, this);
    m_pSheet->AddPage(&m_projectInfo);
    m_pSheet->AddPage(&m_memberInfo);
    QWidget* placeholder = GetDlgItem(IDC_PLACEHOLDER);
    const QRect area = placeholder != nullptr ? placeholder->geometry()
                                              : MapDialogRect(kSheetLeft, kSheetTop, kSheetWidth, kSheetHeight);
    delete placeholder;
    // The first page is set up at once (the sheet shows it); its nested sheet
    // counts in what the sheet needs. The sheet takes what its largest page
    // needs, at least the placeholder.
    m_projectInfo.EnsureInitialised();
    QSize pageSize = area.size();
    for (QWidget* page : {static_cast<QWidget*>(&m_projectInfo), static_cast<QWidget*>(&m_memberInfo)}) {
        pageSize = pageSize.expandedTo(page->minimumSize());
        // The left margin is repeated on the right and at the bottom: controls from x 10 to 409
        // need 409 + 1 + 10 = 420 pixels. QRect::right is the last pixel inside, hence the + 1.
        const QRect used = page->childrenRect();
        if (used.isValid())
            pageSize = pageSize.expandedTo(QSize(used.right() + 1 + used.left(), used.bottom() + 1 + used.left()));
    }
    const int frame = m_pSheet->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_pSheet);
    m_pSheet->setGeometry(area.x() - 7, area.y() - 7, pageSize.width() + 2 * frame,
                          pageSize.height() + 2 * frame + m_pSheet->tabBar()->sizeHint().height());
    m_pSheet->setFocusPolicy(Qt::TabFocus);
    m_pSheet->show();
    LayOut();

    // Draw the user's attention once, just after the window shows.
    QTimer::singleShot(100, this, [this] { QApplication::alert(this); });
    // Closing wins over a headless script when both are set. Both wait for the event loop through
    // a zero timer, so that OnInitDialog has returned before the dialog is closed or Ok is
    // pressed.
    if (m_bCloseWhenShown) {
        QTimer::singleShot(0, this, [this] {
            Log(QStringLiteral("Closed as Cancel once shown (VARNEL_QUIT_WHEN_SHOWN)."));
            Close(QDialog::Rejected);
        });
    } else if (m_onShown) {
        QTimer::singleShot(0, this, m_onShown);
    }
    return result;
}

void CBrevantDlg::LayOut()
{
    const QRect sheet = m_pSheet != nullptr ? m_pSheet->geometry()
                                            : MapDialogRect(kSheetLeft, kSheetTop, kSheetWidth, kSheetHeight);
    const QRect button = MapDialogRect(0, 0, 50, 14);
    const QRect gap = MapDialogRect(0, 0, 4, 4);
    const QRect margin = MapDialogRect(0, 0, 7, 7);
    // The left edge of the sheet is used again as the right margin: a sheet from 4 to 603 gives
    // 603 + 1 + 4 = 608. OnInitDialog shifts the sheet 7 pixels to the left, and a negative edge
    // counts as 0.
    const int left = std::max(sheet.left(), 0);
    const int width = sheet.right() + 1 + left;
    const int top = sheet.bottom() + 1 + gap.height();
    m_pCancel->setGeometry(width - margin.width() - button.width(), top, button.width(), button.height());
    m_pOk->setGeometry(m_pCancel->x() - gap.width() - button.width(), top, button.width(), button.height());
    m_pMandatory->setGeometry(margin.width(), top, std::max(m_pOk->x() - 2 * margin.width(), 0), button.height());
    setFixedSize(width, top + button.height() + margin.height());
}

void CBrevantDlg::DoDataExchange(CDataExchange* pDX)
{
    // The pages' controls into their members, whatever the direction asked.
    if (!TakePages())
        pDX->Fail();
}

bool CBrevantDlg::TakePages()
{
    for (CToolTipPropertyPage* page :
         {static_cast<CToolTipPropertyPage*>(&m_projectInfo), static_cast<CToolTipPropertyPage*>(&m_memberInfo)}) {
        // A page that was never opened has no controls to read, and its members still hold what
        // was loaded. The first page that refuses ends the loop.
        if (page->IsWindowCreated() && !page->UpdateData(true))
            return false;
    }
    return true;
}

void CBrevantDlg::ShowFocus(const CBrevantFocus& focus)
{
    if (focus.nPage == BREVANT_PAGE_PROJECT) {
        // The page has to be in front before a control on it can take the focus; before
        // OnInitDialog there is no sheet and this step falls away.
        if (m_pSheet != nullptr)
            m_pSheet->SetActivePage(&m_projectInfo);
        if (focus.nNested != BREVANT_NESTED_NONE)
            m_projectInfo.ShowNestedPage(focus.nNested, focus.nControl);
        else
            FocusControl(m_projectInfo, focus.nControl);
    } else if (focus.nPage == BREVANT_PAGE_MEMBERS) {
        if (m_pSheet != nullptr)
            m_pSheet->SetActivePage(&m_memberInfo);
        if (focus.nNested != BREVANT_NESTED_NONE)
            m_memberInfo.ShowMemberPage(focus.nNested, focus.nControl);
        else
            FocusControl(m_memberInfo, focus.nControl);
    }
}

// Replaces the project element as a whole instead of patching it, so an Ok repeated after a failed
// save does not leave two. What SaveToXml does not write is not carried over from the old element.
void CBrevantDlg::RebuildProject()
{
    CXmlDocument* doc = m_pDoc.get();
    const CXmlNode root = GetNode(doc, doc->DocumentNode(), kRoot, 1, "");
    if (CXmlNode old = GetNode(doc, root, kProject, 0, "")) {
        // Its line goes with it, so that elements after it keep their layout.
        const CXmlNode before = old.PreviousSibling();
        // Only a text of blanks and line ends is removed; a text with real content stays. It has
        // to be found before old is deleted, as it is reached through it.
        if (before && before.GetType() == XmlNodeType::Text &&
            before.GetText().find_first_not_of(" \t\r\n") == std::string::npos)
            CXmlNode(before).Delete();
        old.Delete();
    }
    SaveToXml(doc, AddXMLLeafNode(doc, root, kProject, ""));
}

bool CBrevantDlg::ChooseFile()
{
    // A path that does not exist yet is taken as it is. Save As comes up with no path, or when
    // what stands there is a folder or cannot be both read and written.
    bool bChoose = m_strProfilePath.isEmpty();
    if (!bChoose) {
        const QFileInfo info(m_strProfilePath);
        bChoose = info.exists() && !(info.isFile() && info.isReadable() && info.isWritable());
    }
    if (!bChoose)
        return true;

    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("BrevantSaveAs"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilters({QStringLiteral("XML (*.xml)"), QStringLiteral("All Files (*)")});
    // The question before replacing a file goes through the prompter.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_strProfilePath.isEmpty())
        dialog.selectFile(m_strProfilePath);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    const QFileInfo info(chosen);
    if (info.fileName().isEmpty())
        return false;
    // A No counts as backing out: ChooseFile returns false, OnOK stops and the dialog stays open
    // with the old path.
    if (info.exists() &&
        ShowMessage((info.fileName() + QStringLiteral(" already exists.\nDo you want to replace it?")).toStdString(),
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    if (chosen != m_strProfilePath)
        m_bUnparsable = false;  // the unreadable file is not written over
    m_strProfilePath = chosen;
    return true;
}

// Returns true when the dialog has been closed as accepted; on false it has not closed the dialog.
// The headless script and OnDropFiles rely on that answer.
bool CBrevantDlg::OnOK()
{
    // No document means that the dialog has been closed or that none could be made; there is
    // nothing to save.
    if (!m_pDoc)
        return false;
    if (IsViewProject()) {
        // Viewing saves nothing: a registered project's profile stays as the
        // service knows it.
        Log(QStringLiteral("Skiping LVSdkDef call due to editing type: ") + m_strEditType);
        Close(QDialog::Accepted);
        return true;
    }
    if (IsWindowCreated() && !UpdateData(true))
        return false;

    CSubject subject(*this);
    // A record still being edited is a question the user may wave through with Yes, while a failed
    // field check below ends the Ok. Both need the members that UpdateData has just filled.
    const CBrevantCheckResult pending = CBrevantOkChecks::CheckPendingRecords(subject);
    if (pending.Failed()) {
        ShowFocus(pending.focus);
        if (ShowMessage(pending.strText, MB_YESNO | MB_ICONQUESTION, GetRCString(IDS_BREVANT_ALERT)) != IDYES)
            return false;
    }
    const CBrevantCheckResult fields = CBrevantOkChecks::CheckFields(subject);
    if (fields.Failed()) {
        ShowFocus(fields.focus);
        ShowMessage(fields.strText, MB_OK | MB_ICONSTOP, GetRCString(IDS_BREVANT_INPUT_ERROR));
        return false;
    }

    // The order matters: the text given to CProfileCommit below is taken from the document at
    // once, and it needs the path that ChooseFile may change.
    RebuildProject();
    if (!ChooseFile())
        return false;

    CProfileCommit commit(m_strProfilePath, m_pDoc->SaveToString(true));
    commit.SetAsideUnparsable(m_bUnparsable);
    const std::string strNew = m_projectInfo.m_strNewReference.toStdString();
    const std::string strOld = m_projectInfo.m_strOldReference.toStdString();
    CProfileCommitResult result;
    // Three ways out: a NEW verb creates the project, EDIT_PROJ with a changed reference (A-1 to
    // A-2) renames it, and the rest, an unchanged EDIT_PROJ, LOCAL_PROJ or no verb, saves the file
    // alone.
    if (CBrevantCommandLine::IsVerb(m_strEditType, BREVANT_NEW_PROJ) ||
        CBrevantCommandLine::IsVerb(m_strEditType, BREVANT_NEW_PROJ_REF)) {
        result = commit.CreateProject(strNew);
    } else if (CBrevantCommandLine::IsVerb(m_strEditType, BREVANT_EDIT_PROJ) && strNew != strOld) {
        result = commit.RenameProject(strNew, strOld);
    } else {
        result = commit.SaveOnly();
        if (result.bDone)
            Log(QStringLiteral("Skiping LVSdkDef call due to editing type: ") + m_strEditType);
    }
    // bDone decides, not the message: a failure can come without a text and still keeps the dialog
    // open.
    if (!result.bDone) {
        if (!result.strMessage.empty())
            ShowMessage(result.strMessage, result.nType);
        return false;
    }
    m_bUnparsable = false;
    Close(QDialog::Accepted);
    return true;
}

void CBrevantDlg::OnCancel()
{
    if (!IsViewProject() &&
        ShowMessage(GetRCString(IDS_BREVANT_ABORT_CHANGES), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_pDoc.reset();
    Log(QStringLiteral("COMMAND: Cancel"));
    Close(QDialog::Rejected);
}

void CBrevantDlg::reject()
{
    // Esc and a close request are the Cancel button.
    OnCancel();
}

void CBrevantDlg::Close(int nResult)
{
    // Ends through done and not reject, which is overridden to ask again through OnCancel. The
    // document goes first; OnDropFiles reads its absence as a finished Ok.
    m_pDoc.reset();
    HideInfoTip();
    done(nResult);
}

// Builds a new menu at each call, so the check mark shows the log window's present state. The
// action's data carries the command for OnSysCommand.
QMenu* CBrevantDlg::CreateSystemMenu()
{
    auto* menu = new QMenu(this);
    const std::string strAbout = GetRCString(IDS_BREVANT_ABOUT_MENU);
    if (!strAbout.empty()) {
        menu->addSeparator();
        menu->addAction(QString::fromStdString(strAbout))->setData(kCmdAbout);
    }
    QAction* log = menu->addAction(QStringLiteral("LOG Window"));
    log->setData(kCmdLogWindow);
    log->setCheckable(true);
    const CBrevantApp* pApp = CBrevantApp::Current();
    log->setChecked(pApp != nullptr && pApp->IsLogWindowVisible());
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { OnSysCommand(action->data().toInt()); });
    return menu;
}

void CBrevantDlg::OnSysCommand(int nCommand)
{
    if (nCommand == kCmdAbout) {
        CAboutDlg about(this);
        RunDialog(about);
    } else if (nCommand == kCmdLogWindow) {
        if (CBrevantApp* pApp = CBrevantApp::Current())
            pApp->ShowLogWindow(!pApp->IsLogWindowVisible());
    }
}

void CBrevantDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateSystemMenu();
    // popup returns at once, so the menu has to live on; without this attribute one menu for each
    // right click would stay until the dialog ends.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CBrevantDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CBrevantDlg::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        // A name with a byte that is not UTF-8 would come out as another name:
        // the profile would not be read, and Ok would save it elsewhere.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // The bytes come from the encoded URL: /a%FF.xml gives a byte FF, which UTF-8 never holds.
        // Just the first local file is tested, as OnDropFiles looks at no other.
        if (files.isEmpty() && !CBrevantCommandLine::IsUtf8(bytes)) {
            event->acceptProposedAction();
            if (bytes.toLower().endsWith(".xml")) {
                const std::string strReason = CBrevantCommandLine::NotUtf8Reason(bytes);
                BrevantLogLine("Dropped profile refused: " + strReason);
                ShowMessage(CBrevantCommandLine::ShownText(strReason).toStdString(), MB_OK | MB_ICONSTOP);
            }
            return;
        }
        files << url.toLocalFile();
    }
    event->acceptProposedAction();
    OnDropFiles(files);
}

void CBrevantDlg::OnDropFiles(const QStringList& files)
{
    // Only the first file counts, and only a profile.
    if (files.isEmpty() || !files.first().endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        return;
    const QString file = files.first();
    raise();
    activateWindow();
    if (!IsViewProject()) {
        // Yes saves through OnOK, with its checks and commit; No gives up the changes by dropping
        // the document.
        if (ShowMessage(GetRCString(IDS_BREVANT_SAVE_CURRENT), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            if (!OnOK())
                return;  // Ok refused or failed: the dialog and its document stay
        } else {
            m_pDoc.reset();
        }
    } else {
        m_pDoc.reset();
    }
    if (m_pDoc)
        return;
    // After a successful Ok, Close has already called done with Accepted; this second done leaves
    // kDropResult instead, the result on which CBrevantApp opens the dropped path in a new dialog.
    m_strDroppedPath = file;
    Log(QStringLiteral("Dropped profile opened: ") + file);
    done(kDropResult);
}
