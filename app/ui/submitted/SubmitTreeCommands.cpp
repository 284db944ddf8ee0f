/*
 * Turns what is selected or focused in the submitted tree into pictures, context menus and
 * commands. The constructor binds command IDs to a handler and a test of whether it applies; both
 * look nodes up by stored ID when they run, so a node that has gone is noticed instead of used.
 * Commands on one item go through FocusedOfType, while copy, drag and delete take the whole
 * selection. Copy and drag both write the root's m_clipboardNodes, which must stay in step with
 * the data put on the system clipboard. The sheets and the receipt printer are callbacks, and an
 * unset one makes its command do nothing.
 */
#include "SubmitTreeCommands.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "ReceiptData.h"
#include "StringUtil.h"
#include "Utility.h"
#include "frame/CommandIds.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmissionProject.h"
#include "trees/TreePayload.h"
#include "workarea/ProjectManager.h"
#include "workarea/RegistrationStarter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <filesystem>
#include <unistd.h>

namespace {

// The cast is unchecked, so it may only be given nodes of the submitted tree. A null pointer stays
// null, which OnDelete relies on when it tests a parent after the cast.
CSubmissionNode* AsSubmit(CNode* pNode)
{
    return static_cast<CSubmissionNode*>(pNode);
}

// Reads through the pointer at once, so callers test for null first.
int TypeOf(const CNode* pNode)
{
    return static_cast<const CSubmissionNode*>(pNode)->m_nNodeType;
}

// The caption comes from SubmitMenuText, so an ID without a case there would show as an entry with
// no text.
CMenuEntry Command(int nId)
{
    CMenuEntry entry;
    entry.nId = nId;
    entry.text = SubmitMenuText(nId);
    return entry;
}

CMenuEntry Separator()
{
    CMenuEntry entry;
    entry.kind = CMenuEntry::SEPARATOR;
    return entry;
}

CContextMenu Menu(int nResource, const char* pszTitle, std::vector<CMenuEntry> items)
{
    CContextMenu menu;
    menu.nResource = nResource;
    menu.title = pszTitle;
    menu.items = std::move(items);
    return menu;
}

// A separator first, after another, or last goes.
void TidySeparators(CContextMenu& menu)
{
    // For example, [Separator, Delete, Separator, Separator, Properties, Separator] ends as
    // [Delete, Separator, Properties]: the first finds kept empty, the third follows another, and
    // the last is popped after the loop.
    std::vector<CMenuEntry> kept;
    for (CMenuEntry& entry : menu.items) {
        if (entry.kind == CMenuEntry::SEPARATOR && (kept.empty() || kept.back().kind == CMenuEntry::SEPARATOR))
            continue;
        kept.push_back(std::move(entry));
    }
    // One pop is enough, because the loop never lets two separators stand side by side.
    if (!kept.empty() && kept.back().kind == CMenuEntry::SEPARATOR)
        kept.pop_back();
    menu.items = std::move(kept);
}

// A regular file, not a link to one.
bool IsPlainFile(const std::string& strPath)
{
    // symlink_status looks at the link itself, where status would follow it to its target. The
    // error_code overload does not throw for a path that cannot be examined; a missing file simply
    // has another type and gives false.
    std::error_code ec;
    return std::filesystem::symlink_status(strPath, ec).type() == std::filesystem::file_type::regular;
}

// Nodes that are not files, and files without a disk path, are skipped. The result can be shorter
// than the input, so its indexes do not match those of the nodes.
std::vector<std::string> FilePathsOf(const std::vector<CNode*>& nodes)
{
    std::vector<std::string> paths;
    for (CNode* pNode : nodes)
        if (AsSubmit(pNode)->IsFile()) {
            std::string strPath = AsSubmit(pNode)->GetDiskPath();
            if (!strPath.empty())
                paths.push_back(std::move(strPath));
        }
    return paths;
}

}  // namespace

std::string SubmitMenuText(int nId)
{
    switch (nId) {
    case ID_SUBMIT_OPEN: return "Open";
    case ID_SUBMIT_OPEN_WITH: return "Open With";
    case ID_SUBMIT_COPY: return "Copy";
    case ID_SUBMIT_FILE_PROPERTIES:
    case ID_SUBMISSION_PROPERTIES:
    case ID_SUBMITTED_PROJECT_PROPERTIES: return "Properties";
    case ID_SUBMIT_DELETE: return "Delete";
    case ID_PRINT_RECEIPT: return "Print Receipt";
    case ID_SUBMIT_CHECKLIST: return "Checklist";
    default: return std::string();
    }
}

// The lambdas look at the focus and the selection when they are called, not when they are bound,
// so one binding serves for the life of the controller. They capture this and must not outlive it.
CSubmitTreeCommands::CSubmitTreeCommands(CPalodinDoc& doc) : CAreaCommands(doc, AREA_SUBMITTED)
{
    const auto focusedFile = [this] { return FocusedOfType(SUBMIT_NODE_FILE) != nullptr; };
    On(ID_SUBMIT_OPEN, [this] { OnOpen(false); }, focusedFile);
    On(ID_SUBMIT_OPEN_WITH, [this] { OnOpen(true); }, focusedFile);
    On(ID_SUBMIT_COPY, [this] { OnCopy(); }, [this] { return CanCopy(); });
    On(ID_SUBMIT_FILE_PROPERTIES, [this] { OnFileProperties(); }, focusedFile);
    On(ID_SUBMISSION_PROPERTIES, [this] { OnSubmissionProperties(); },
       [this] { return FocusedOfType(SUBMIT_NODE_SUBMISSION) != nullptr; });
    On(ID_SUBMITTED_PROJECT_PROPERTIES, [this] { OnProjectProperties(); },
       [this] { return FocusedOfType(SUBMIT_NODE_PROJECT) != nullptr; });
    On(ID_SUBMIT_DELETE, [this] { OnDelete(); }, [this] { return CanDelete(); });
    On(ID_PRINT_RECEIPT, [this] { OnPrintReceipt(); }, [this] { return CanPrintReceipt(); });
    On(ID_SUBMIT_CHECKLIST, [this] { OnChecklist(); }, [this] { return CanChecklist(); });
}

CSubmitTreeCommands::~CSubmitTreeCommands() = default;

// Null while the document has no submitted area; OnCopy and StartDrag test for that before they
// touch the clipboard list.
CSubmissionManager* CSubmitTreeCommands::GetSubmitRoot() const
{
    return static_cast<CSubmissionManager*>(m_doc.m_pSubmittedArea);
}

CSubmissionNode* CSubmitTreeCommands::Focused()
{
    return AsSubmit(ResolveFocused());
}

// Gives the focused node only if it has the wanted type, which is what makes the callers' casts to
// CSubmissionDoc, CSubmission and the like valid. No focus, a vanished node and another type all
// give null.
CSubmissionNode* CSubmitTreeCommands::FocusedOfType(int nType)
{
    if (m_nFocusedId < 0)
        return nullptr;
    // Taking front() relies on ResolveIds returning one entry for the one ID asked for, null if
    // the node is gone.
    CNode* pNode = ResolveIds({m_nFocusedId}).front();
    return pNode != nullptr && TypeOf(pNode) == nType ? AsSubmit(pNode) : nullptr;
}

// Drops IDs that no longer resolve, so CanCopyNodes and CanDeleteNodes can read the type of what
// they get without a null test.
std::vector<CNode*> CSubmitTreeCommands::Selection() const
{
    std::vector<CNode*> nodes;
    for (CNode* pNode : ResolveIds(m_selectedIds))
        if (pNode != nullptr)
            nodes.push_back(pNode);
    return nodes;
}

// ---- looks -----------------------------------------------------------------------------

int CSubmitTreeCommands::ImageOf(CNode* pNode)
{
    switch (TypeOf(pNode)) {
    case SUBMIT_NODE_ROOT: return SUBMIT_IMAGE_ROOT;
    case SUBMIT_NODE_PROJECT: {
        auto* pProject = static_cast<CSubmissionProject*>(pNode);
        // Without a reference row the type counts as 0.
        const int nType = pProject->m_strProjectRef.empty() ? 0 : pProject->GetType();
        if (nType == 0)
            return SUBMIT_IMAGE_PROJECT;
        return nType == 1 ? SUBMIT_IMAGE_ANCILLARY : -1;
    }
    case SUBMIT_NODE_SUBMISSION: return SUBMIT_IMAGE_SUBMISSION;
    case SUBMIT_NODE_FOLDER:
        return static_cast<CSubmissionFolder*>(pNode)->m_bFixed ? SUBMIT_IMAGE_FIXED_FOLDER : SUBMIT_IMAGE_SUBFOLDER;
    // Besides files, this also catches a type that has no case above.
    default: return SUBMIT_IMAGE_FILE;
    }
}

bool CSubmitTreeCommands::ShowsFileIcon(const CNode* pNode)
{
    return TypeOf(pNode) == SUBMIT_NODE_FILE;
}

// ---- menus --------------------------------------------------------------------------------

CContextMenu CSubmitTreeCommands::MenuFor(const std::vector<CNode*>& selection)
{
    // This untouched menu is the answer for "no menu" wherever it is returned as it stands.
    CContextMenu menu;
    if (selection.empty())
        return menu;
    if (selection.size() == 1) {
        switch (TypeOf(selection.front())) {
        case SUBMIT_NODE_PROJECT:
            menu = Menu(SUBMIT_MENU_PROJECT, "Submit_Project",
                        {Command(ID_SUBMIT_DELETE), Separator(), Command(ID_SUBMITTED_PROJECT_PROPERTIES)});
            break;
        case SUBMIT_NODE_SUBMISSION:
            menu = Menu(SUBMIT_MENU_SUBMISSION, "Submit_Submission",
                        {Command(ID_SUBMIT_DELETE), Command(ID_PRINT_RECEIPT), Separator(),
                         Command(ID_SUBMISSION_PROPERTIES)});
            break;
        case SUBMIT_NODE_FOLDER:
            menu = Menu(SUBMIT_MENU_FOLDER, "Submit_Folder", {Command(ID_SUBMIT_CHECKLIST)});
            break;
        case SUBMIT_NODE_FILE:
            menu = Menu(SUBMIT_MENU_FILE, "Submit_Doc",
                        {Command(ID_SUBMIT_OPEN), Command(ID_SUBMIT_OPEN_WITH), Separator(), Command(ID_SUBMIT_COPY),
                         Separator(), Command(ID_SUBMIT_FILE_PROPERTIES)});
            break;
        default:
            return menu;  // the root has none
        }
        // Checklist is the folder menu's only entry, so with the checklist switched off that menu
        // is left empty and is dropped below.
        if (!m_doc.GetConfig().IsChecklistOn())
            RemoveMenuEntries(menu, {ID_SUBMIT_CHECKLIST});
        TidySeparators(menu);
        // The whole menu is reset, not just its items, so that the resource number and title set
        // above do not announce a menu that has no entries.
        if (menu.items.empty())
            menu = CContextMenu();
        return menu;
    }
    // Several: the first project or submission met chooses; a folder before
    // either means no menu.
    for (CNode* pNode : selection) {
        // Files are passed over, so [file, submission, project] gets the submission menu. The menu
        // only offers Delete; CanDeleteNodes still looks at every node and refuses this selection
        // because of the file.
        switch (TypeOf(pNode)) {
        case SUBMIT_NODE_PROJECT:
            return Menu(SUBMIT_MENU_PROJECT, "Submit_MProject", {Command(ID_SUBMIT_DELETE)});
        case SUBMIT_NODE_SUBMISSION:
            return Menu(SUBMIT_MENU_SUBMISSION, "Submit_MSubmisson", {Command(ID_SUBMIT_DELETE)});
        case SUBMIT_NODE_FOLDER:
            return menu;
        default:
            break;
        }
    }
    // Projects, submissions and folders have already returned, so this stops what else is not a
    // file, such as the root.
    for (CNode* pNode : selection)
        if (TypeOf(pNode) != SUBMIT_NODE_FILE)
            return menu;
    return Menu(SUBMIT_MENU_FILE, "Submit_MDoc", {Command(ID_SUBMIT_COPY)});
}

// ---- Edit menu, clipboard and drags ------------------------------------------------

bool CSubmitTreeCommands::CanCopyNodes(const std::vector<CNode*>& selection)
{
    // Without this test an empty selection would pass the loop and count as copyable.
    if (selection.empty())
        return false;
    for (const CNode* pNode : selection)
        if (TypeOf(pNode) != SUBMIT_NODE_FILE)
            return false;
    return true;
}

// Projects and submissions may be mixed; one node of another type, such as a file or folder, rules
// out the whole selection.
bool CSubmitTreeCommands::CanDeleteNodes(const std::vector<CNode*>& selection)
{
    if (selection.empty())
        return false;
    for (const CNode* pNode : selection)
        if (TypeOf(pNode) != SUBMIT_NODE_PROJECT && TypeOf(pNode) != SUBMIT_NODE_SUBMISSION)
            return false;
    return true;
}

bool CSubmitTreeCommands::CanCopy() const
{
    return CanCopyNodes(Selection());
}

bool CSubmitTreeCommands::CanDelete() const
{
    return CanDeleteNodes(Selection());
}

void CSubmitTreeCommands::OnCopy()
{
    const std::vector<CNode*> nodes = ResolveSelection();
    CSubmissionManager* pRoot = GetSubmitRoot();
    // Tested before anything is changed, so a selection above the limit leaves the lists and the
    // system clipboard as they were.
    if (nodes.empty() || pRoot == nullptr || nodes.size() > TREE_PAYLOAD_MAX_NODES)
        return;
    // The area's own list of what was copied, whatever the nodes' types; the
    // other areas' clipboards give way.
    pRoot->m_clipboardNodes.clear();
    // IDs are kept rather than pointers, so the list cannot dangle when a node is deleted after
    // the copy.
    for (CNode* pNode : nodes)
        pRoot->m_clipboardNodes.push_back(pNode->m_nNodeId);
    pRoot->m_bClipboardCopy = true;
    if (auto* pWorkRoot = static_cast<CProjectManager*>(m_doc.m_pWorkArea)) {
        pWorkRoot->m_nClipboardState = 0;
        pWorkRoot->m_clipboardNodes.clear();
    }
    // QGuiApplication::clipboard needs a GUI application. Under a plain QCoreApplication the copy
    // ends here, with the area's own list already filled.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (pClipboard == nullptr)
        return;
    // The clipboard takes ownership of pData, so it must not be deleted here.
    if (QMimeData* pData = BuildTreeMime(TREE_AREA_SUBMITTED, false, TreeEntriesOf(nodes), FilePathsOf(nodes)))
        pClipboard->setMimeData(pData);
}

QMimeData* CSubmitTreeCommands::StartDrag(bool bMove)
{
    CSubmissionManager* pRoot = GetSubmitRoot();
    if (pRoot == nullptr)
        return nullptr;
    std::vector<CNode*> nodes;
    // The type is tested first, since only a folder may be cast to CSubmissionFolder to read
    // m_bFixed.
    for (CNode* pNode : ResolveSelection())
        if (!(TypeOf(pNode) == SUBMIT_NODE_FOLDER && static_cast<CSubmissionFolder*>(pNode)->m_bFixed))
            nodes.push_back(pNode);
    // The limit counts what is left after the fixed folders are dropped: one node too many still
    // drags if one of the nodes is a fixed folder. A refused drag returns before the clipboard
    // list is replaced.
    if (nodes.empty() || nodes.size() > TREE_PAYLOAD_MAX_NODES)
        return nullptr;
    pRoot->m_clipboardNodes.clear();
    for (CNode* pNode : nodes)
        pRoot->m_clipboardNodes.push_back(pNode->m_nNodeId);
    // Our own block on the clipboard would now name other nodes than the drag.
    ClearOwnClipboard();
    return BuildTreeMime(TREE_AREA_SUBMITTED, bMove, TreeEntriesOf(nodes), FilePathsOf(nodes));
}

void CSubmitTreeCommands::OnDelete()
{
    const std::vector<CNode*> nodes = ResolveSelection();
    // Tested again on the freshly resolved nodes, because the selection may differ from the one
    // the menu was built for. It also guarantees that front() below has a node.
    if (!CanDeleteNodes(nodes))
        return;
    const bool bMany = nodes.size() > 1;
    const char* pszQuestion = nullptr;
    // The first node chooses the wording for all: a submission followed by a project asks the
    // question for several submissions.
    if (TypeOf(nodes.front()) == SUBMIT_NODE_SUBMISSION)
        pszQuestion = bMany ? SUBMIT_DELETE_SUBMISSIONS_TEXT : SUBMIT_DELETE_SUBMISSION_TEXT;
    else
        pszQuestion = bMany ? SUBMIT_DELETE_PROJECTS_TEXT : SUBMIT_DELETE_PROJECT_TEXT;
    if (ShowMessage(pszQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Each through its parent, in one change of disk and tables; the core
    // shows what failed, and what went before stays gone.
    for (CNode* pNode : nodes) {
        auto* pParent = AsSubmit(pNode->m_pParent);
        // A missing parent or a failed delete ends the loop, so the nodes after it are not tried.
        if (pParent == nullptr || !pParent->DeleteChild(AsSubmit(pNode), true))
            break;
    }
}

// ---- commands ---------------------------------------------------------------------------

void CSubmitTreeCommands::OnOpen(bool bOpenWith)
{
    if (auto* pFile = static_cast<CSubmissionDoc*>(FocusedOfType(SUBMIT_NODE_FILE)))
        pFile->Open(bOpenWith);
}

// Goes by the ID of the clicked item, not by the focus; items other than files are ignored.
void CSubmitTreeCommands::OnDoubleClick(int nNodeId)
{
    CNode* pNode = ResolveIds({nNodeId}).front();
    if (pNode != nullptr && TypeOf(pNode) == SUBMIT_NODE_FILE)
        static_cast<CSubmissionDoc*>(pNode)->Open(false);
}

void CSubmitTreeCommands::OnFileProperties()
{
    auto* pFile = static_cast<CSubmissionDoc*>(FocusedOfType(SUBMIT_NODE_FILE));
    if (pFile == nullptr || !m_fileSheet)
        return;
    // Noted before the sheet opens, because pFile may no longer be valid to read from once it
    // closes.
    const int nNodeId = pFile->m_nNodeId;
    if (m_fileSheet(pFile, QString::fromStdString(pFile->m_strName + " Property ")) != IDOK)
        return;
    // The sheet may have outlived the node (a hint while it was up).
    if (ResolveIds({nNodeId}).front() == pFile)
        pFile->SaveFileRecord(false);
}

void CSubmitTreeCommands::OnSubmissionProperties()
{
    // The sheet's result is not used and the node is not touched afterwards, so there is no second
    // lookup as in OnFileProperties.
    auto* pSubmission = static_cast<CSubmission*>(FocusedOfType(SUBMIT_NODE_SUBMISSION));
    if (pSubmission != nullptr && m_submissionSheet)
        m_submissionSheet(pSubmission, QString::fromStdString(pSubmission->m_strName + " Properties "));
}

void CSubmitTreeCommands::OnProjectProperties()
{
    auto* pProject = static_cast<CSubmissionProject*>(FocusedOfType(SUBMIT_NODE_PROJECT));
    if (pProject == nullptr)
        return;
    const std::string strProgram = CRegistrationStarter::ProgramOfType(pProject->GetType());
    // The reference names the profile's folder: one path component only.
    const std::string strProfile =
        IsSafePathComponent(pProject->m_strProjectRef) ? pProject->GetProfilePath() : std::string();
    // A reference that fails the path check has left strProfile empty and so ends in the same
    // message as a missing, linked or unreadable profile. The program is started only once all
    // three tests have passed.
    if (strProfile.empty() || !IsPlainFile(strProfile) || access(strProfile.c_str(), R_OK) != 0) {
        ShowMessage(SUBMIT_E8536_TEXT, MB_OK);
        return;
    }
    CRegistrationStarter starter;
    starter.Run(strProgram, {REGISTRATION_VIEW_PROJECT, strProfile});
}

bool CSubmitTreeCommands::CanPrintReceipt()
{
    // Only a run the service accepted has a receipt.
    auto* pSubmission = static_cast<CSubmission*>(FocusedOfType(SUBMIT_NODE_SUBMISSION));
    // The status is compared without regard to case.
    return pSubmission != nullptr && EqualsNoCase(pSubmission->GetStatus(), SUBMISSION_STATUS_SUCCESS);
}

// Collects plain values, so the printer callback needs neither the node nor the tree. The project
// reference stays empty when the parent is not a project.
CReceiptData CSubmitTreeCommands::ReceiptOf(CSubmission* pSubmission)
{
    CReceiptData data;
    data.bProjectOn = GetWorkConfig().IsProjectOn();
    if (pSubmission->m_pParent != nullptr && TypeOf(pSubmission->m_pParent) == SUBMIT_NODE_PROJECT)
        data.strProjectRef = pSubmission->m_pParent->m_strName;
    data.strSubmissionNo = pSubmission->m_strName;
    // The format gives, for example, "05-Mar-2027 14:02:09".
    data.strSubmissionDate = pSubmission->m_dtSubDate.Format(SUBMIT_RECEIPT_DATE_FORMAT);
    data.strSubmittedBy = pSubmission->GetLastSubUser();
    data.strTypeText = pSubmission->GetTypeText();
    return data;
}

void CSubmitTreeCommands::OnPrintReceipt()
{
    // Passing this test also means that the lookup below finds a submission, which ReceiptOf needs
    // because it reads through the pointer without a null test.
    if (!CanPrintReceipt())
        return;
    auto* pSubmission = static_cast<CSubmission*>(FocusedOfType(SUBMIT_NODE_SUBMISSION));
    if (m_receiptPrinter)
        m_receiptPrinter(ReceiptOf(pSubmission));
}

// False when the focus is not on a folder, when the field cannot be read and when its value is 0.
bool CSubmitTreeCommands::CanChecklist()
{
    auto* pFolder = static_cast<CSubmissionFolder*>(FocusedOfType(SUBMIT_NODE_FOLDER));
    if (pFolder == nullptr)
        return false;
    CFieldValue value;
    return pFolder->GetField("CHECKLIST_ID", value) && value.GetLong() != 0;
}

void CSubmitTreeCommands::OnChecklist()
{
    auto* pFolder = static_cast<CSubmissionFolder*>(FocusedOfType(SUBMIT_NODE_FOLDER));
    if (pFolder == nullptr)
        return;
    // Whether there is a checklist to show is decided here by the file on disk; the ID that
    // CanChecklist looks at is not read again.
    const std::string strFolder = pFolder->GetDiskPath();
    const std::string strSource = strFolder.empty() ? std::string() : strFolder + "/" + SUBMIT_CHECKLIST_FILE;
    // Only the folder's own file: a link could hand over any file of the user's.
    if (strSource.empty() || !IsPlainFile(strSource)) {
        ShowMessage(SUBMIT_E8673_TEXT, MB_OK);
        return;
    }
    const std::string strTarget = m_doc.m_strXmlFolder + "/" + SUBMIT_CHECKLIST_COPY;
    // The empty folder is tested before the copy, since the target would otherwise be
    // "/ZU_SubmChklst.XML", at the root of the file system.
    if (m_doc.m_strXmlFolder.empty() || !CopyFileWhole(strSource, strTarget, false)) {
        ShowMessage(SUBMIT_E8674_TEXT, MB_OK);
        return;
    }
    // The dialog is handed only the folder's path, not the file, so it is opened only after the
    // copy has succeeded.
    GetWorkspaceDialogs().RunChecklistInfoDlg(pFolder->GetPath(false));
}
