/*
 * Brings nodes and files from the clipboard or from a drag into a folder of the Work Area. Paste
 * and Drop turn their data into an offer and its source nodes, ask the clipboard rules whether the
 * target may take them, and hand both to Run, which chooses one routine by the offer's kind and
 * area. The routine works through its sources in order, noting whether anything changed and which
 * file was overwritten last. It ends in Finish, which turns those notes into view hints. Submitted
 * files and files from outside arrive through ArriveInFolder, steered by rules whose callbacks
 * fill in the record.
 */
#include "WorkPasteController.h"

#include "AppConfig.h"
#include "IncomingFiles.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recipient.h"
#include "TemplateCopier.h"
#include "WorkClipboard.h"
#include "submitted/SubmissionDoc.h"
#include "templates/TemplateNode.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/WorkStep.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The submitted file's template attributes and recipients given to a work
// file; its up-to-date flag follows the template trees.
void TakeSubmittedAttributes(CSubmissionDoc* pFrom, CProjectDoc* pTo)
{
    pTo->SetOrgFileName(pFrom->GetOrgFileName());
    pTo->SetOrgLastUpdate(pFrom->GetOrgLastUpdate());
    pTo->SetOrgUri(pFrom->GetOrgUri());
    pTo->SetOrgFormType(pFrom->GetOrgFormType());
    // Asked after the origin fields are in place, so that the check can see the new origin and not
    // the one the work file had before.
    pTo->SetUpToDate(pTo->IsTemplateCurrent());
    // The list is filled, handed on and freed within this function; an early return put in between
    // would skip the freeing.
    CRecipientList recipients;
    pFrom->GetRecipients(recipients);
    pTo->SetRecipients(recipients);
    FreeRecipientList(recipients);
}

// Cuts at the last '/': "/tmp/a.txt" gives "a.txt", a path without a slash comes back whole, and
// one that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& strPath)
{
    const std::size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

}  // namespace

// The parent carries out the deletion, so a node without one is refused with false. The flags are
// all plain bools, and a swapped pair would still compile: keep them in the order DeleteChild
// expects.
bool DeleteWorkNode(CProjectNode* pNode, const CDeleteFlagSet& f)
{
    auto* pParent = static_cast<CProjectNode*>(pNode->m_pParent);
    if (pParent == nullptr)
        return false;
    return pParent->DeleteChild(pNode, true, f.bDeleteFile, f.bOnDisk, f.bMarkDeleted, f.bRemoveAssignments,
                                f.bRemoveDependency, f.bDeleteFileRecord, f.bDeleteRecord);
}

CWorkPasteController::CWorkPasteController(CPalodinDoc& doc, CWorkClipboard& clipboard)
    : m_doc(doc), m_clipboard(clipboard)
{
}

void CWorkPasteController::Finish(CProjectFolder* pTarget, bool bChanged, CProjectNode* pOverwritten)
{
    // One refresh of the folder for the whole run, not one item per file.
    if (bChanged)
        m_doc.UpdateAllViews(HINT_WORK_NODE_CHANGED, pTarget);
    // Sent after the folder's refresh, so the node is shown in rows that are already up to date.
    // With nothing changed and nothing overwritten, a run sends no hint.
    if (pOverwritten != nullptr)
        m_doc.UpdateAllViews(HINT_SHOW_WORK_NODE, pOverwritten);
}

void CWorkPasteController::Paste(CProjectNode* pTarget)
{
    if (pTarget == nullptr || pTarget->IsFile())
        return;
    const CTreeOffer offer = m_clipboard.ReadClipboard();
    if (offer.kind == CTreeOffer::NOTHING)
        return;
    if (!m_clipboard.CheckClipboardFiles(offer)) {
        // What it names is gone: nothing to paste, and nothing left on offer.
        m_clipboard.ClearClipboard();
        return;
    }
    const std::vector<CNode*> sources = m_clipboard.ResolveOffer(offer);
    if (offer.kind == CTreeOffer::OWN && offer.nArea == TREE_AREA_WORK) {
        // Every source is checked before the first one is pasted, so a single bad node stops the
        // whole paste and leaves nothing half done.
        for (const CNode* pNode : sources) {
            if (pNode->m_pParent == pTarget || pNode == pTarget) {
                ShowMessage(WORK_E8510_TEXT, MB_OK);
                return;
            }
            // Pasting folder A into its own child B would put A inside itself.
            if (pTarget->IsDescendantOf(pNode)) {
                ShowMessage(WORK_E8532_TEXT, MB_OK);
                return;
            }
        }
    }
    // The general rule comes after the two checks above, so that those cases get their own
    // message.
    if (!m_clipboard.CanPasteInto(pTarget, offer, sources))
        return;
    Run(pTarget, offer, sources, false);
    // A cut goes once.
    if (offer.kind == CTreeOffer::OWN && offer.nArea == TREE_AREA_WORK && offer.bMove)
        CTreeClipboardState::Get().SetConsumed(offer.nWrite);
}

bool CWorkPasteController::CanDrop(CProjectNode* pTarget, const QMimeData* pData) const
{
    // Nothing is kept for Drop, which reads and checks the data anew, because the tree can change
    // while the drag is under way.
    const CTreeOffer offer = ReadTreeOffer(pData);
    return m_clipboard.CanPasteInto(pTarget, offer, m_clipboard.ResolveOffer(offer));
}

bool CWorkPasteController::Drop(CProjectNode* pTarget, const QMimeData* pData)
{
    const CTreeOffer offer = ReadTreeOffer(pData);
    const std::vector<CNode*> sources = m_clipboard.ResolveOffer(offer);
    if (pTarget == nullptr || !m_clipboard.CanPasteInto(pTarget, offer, sources))
        return false;
    return Run(pTarget, offer, sources, true);
}

bool CWorkPasteController::Run(CProjectNode* pTarget, const CTreeOffer& offer, const std::vector<CNode*>& sources,
                               bool bDrop)
{
    // The cast is not checked at run time. Paste has turned files away by now, and a drop relies
    // on CanPasteInto for that.
    auto* pFolder = static_cast<CProjectFolder*>(pTarget);
    // Foreign offers bring paths instead of nodes, so they are handled before the area is looked
    // at.
    if (offer.kind == CTreeOffer::FOREIGN) {
        DropExplorerFiles(pFolder, offer.paths);
        return true;
    }
    switch (offer.nArea) {
    case TREE_AREA_WORK:
        PasteWorkNodes(pFolder, sources, offer.bMove, !bDrop);
        return true;
    case TREE_AREA_SUBMITTED:
        PasteSubmittedFiles(pFolder, sources, bDrop);
        return true;
    case TREE_AREA_TEMPLATE:
        PasteTemplates(pFolder, sources);
        return true;
    default:
        return false;
    }
}

void CWorkPasteController::PasteWorkNodes(CProjectFolder* pTarget, const std::vector<CNode*>& nodes, bool bMove,
                                          bool)
{
    bool bChanged = false;
    // Ids in hand: each node is looked up again after the one before, which
    // may have asked a question or moved it.
    std::vector<std::pair<int, std::uint64_t>> order;
    for (const CNode* pNode : nodes)
        order.emplace_back(pNode->m_nNodeId, pNode->m_nSerial);
    for (const auto& [nId, nSerial] : order) {
        CNode* pFound = m_doc.m_pWorkArea != nullptr ? m_doc.m_pWorkArea->FindNode(nId) : nullptr;
        // The first node of that id may be a moved copy; the one written is wanted.
        if (pFound == nullptr || pFound->m_nSerial != nSerial) {
            // An offer with a single entry lets ResolveOffer search by id and serial together. If
            // id 7 with serial 3 is wanted and FindNode(7) returns serial 9, this finds the right
            // one.
            CTreeOffer one;
            one.kind = CTreeOffer::OWN;
            one.nArea = TREE_AREA_WORK;
            one.entries = {{nId, nSerial}};
            const std::vector<CNode*> resolved = m_clipboard.ResolveOffer(one);
            pFound = resolved.empty() ? nullptr : resolved.front();
        }
        // A node that has gone in the meantime is passed over, and the rest still run.
        if (pFound == nullptr)
            continue;
        auto* pNode = static_cast<CProjectNode*>(pFound);
        if (bMove) {
            // The old node may leave the tree only after the move has succeeded; after a failed
            // move it stays where it was and the loop goes on.
            if (pNode->MoveTo(pTarget, true)) {
                // The rows and the disk went with the copy under the target;
                // the old node leaves the tree alone.
                DeleteWorkNode(pNode, DELETE_TREE_ONLY);
                bChanged = true;
            }
        } else if (pNode->CopyTo(pTarget) != nullptr) {
            bChanged = true;
        }
    }
    Finish(pTarget, bChanged, nullptr);
}

void CWorkPasteController::PasteSubmittedFiles(CProjectFolder* pTarget, const std::vector<CNode*>& nodes, bool bDrop)
{
    bool bChanged = false;
    CProjectNode* pOverwritten = nullptr;
    for (CNode* pNode : nodes) {
        auto* pSubmitted = static_cast<CSubmissionNode*>(pNode);
        // Submitted folders in the selection are passed over; their files are not looked for.
        if (!pSubmitted->IsFile())
            continue;
        auto* pFile = static_cast<CSubmissionDoc*>(pNode);
        const std::string strSource = pFile->GetPath(true);
        const std::string strName = pFile->m_strName;
        CIncomingRules rules;
        rules.pszReadonly = WORK_E8519_TEXT;
        // A drop makes the work file a likeness of the submitted one, remarks included. A paste
        // hands over just the template attributes and recipients, and has the yes/no question
        // switched on.
        if (bDrop) {
            rules.pszCopyFailed = WORK_E8501_TEXT;
            rules.pszOverwriteFailed = WORK_E8501_TEXT;
            rules.onNew = [pFile](CProjectDoc* pNew) {
                pNew->m_strRemarks = pFile->m_strRemarks;
                if (!pNew->SaveFileRecord(false))
                    return false;
                TakeSubmittedAttributes(pFile, pNew);
                return true;
            };
            // The work file becomes the submitted one: name, remarks, attributes.
            rules.onOverwrite = [pFile, strName](CProjectDoc* pExisting, bool, CWorkStep& step) {
                // The rename comes first so that the two saves find the new name and remarks. The
                // group is left and the attributes are taken only when both saves have succeeded.
                RenameInStep(pExisting, strName, &pFile->m_strRemarks, step);
                if (!pExisting->SaveRecord(false) || !pExisting->SaveFileRecord(false))
                    return false;
                LeaveGroupInStep(pExisting, step);
                TakeSubmittedAttributes(pFile, pExisting);
                return true;
            };
        } else {
            rules.pszCopyFailed = WORK_E8511_TEXT;
            rules.pszOverwriteFailed = WORK_E8511_TEXT;
            rules.bAskYesNo = true;
            rules.onNew = [pFile](CProjectDoc* pNew) {
                TakeSubmittedAttributes(pFile, pNew);
                return true;
            };
            // Name, remarks and dependency group stay.
            rules.onOverwrite = [pFile](CProjectDoc* pExisting, bool, CWorkStep&) {
                TakeSubmittedAttributes(pFile, pExisting);
                return true;
            };
        }
        CProjectDoc* pWork = nullptr;
        // Without a source path the comma expression shows the copy message and yields Failed, and
        // ArriveInFolder is not called. The loop then goes on to the next file.
        const EIncoming result = strSource.empty() ? (ShowMessage(rules.pszCopyFailed, MB_OK), EIncoming::Failed)
                                                   : ArriveInFolder(pTarget, {strSource, strName, {}}, rules, &pWork);
        if (result == EIncoming::Added)
            bChanged = true;
        else if (result == EIncoming::Overwritten) {
            bChanged = true;
            // Of several overwritten files, the last one is shown at the end.
            pOverwritten = pWork;
        }
    }
    Finish(pTarget, bChanged, pOverwritten);
}

void CWorkPasteController::PasteTemplates(CProjectFolder* pTarget, const std::vector<CNode*>& nodes)
{
    // One copier serves the whole run, so that Changed and LastOverwritten cover all the nodes
    // copied before Finish asks for them.
    CTemplateCopier copier;
    const bool bFolders = m_doc.GetConfig().IsDragTemplateFolderOn();
    for (CNode* pNode : nodes) {
        auto* pTemplate = static_cast<CTemplateNode*>(pNode);
        // The condition reads as (!bFolders || IsForm()). With the setting off, a folder node also
        // goes to CopyTemplateForm; with it on, only nodes that are not forms are copied as
        // folders.
        const bool bDone = !bFolders || pTemplate->IsForm()
                               ? copier.CopyTemplateForm(pTemplate, pTarget) != nullptr
                               : copier.CopyTemplateFolder(pTemplate, pTarget, TEMPLATE_COPY_ENTRY) != nullptr;
        // The first failure ends the loop, but Finish still reports what was copied before it.
        if (!bDone)
            break;
    }
    Finish(pTarget, copier.Changed(), copier.LastOverwritten());
}

void CWorkPasteController::DropExplorerFiles(CProjectFolder* pTarget, const std::vector<std::string>& paths)
{
    bool bChanged = false;
    CProjectNode* pOverwritten = nullptr;
    CIncomingRules rules;
    rules.bNameMessage = true;
    rules.pszCopyFailed = WORK_E8501_TEXT;
    rules.pszReadonly = WORK_E8519_TEXT;
    rules.pszOverwriteFailed = WORK_E8501_TEXT;
    for (const std::string& strPath : paths) {
        std::error_code ec;
        // The error code overload keeps a path that cannot be read from throwing. Such a path does
        // not count as a directory and goes on to ArriveInFolder.
        if (fs::is_directory(fs::status(strPath, ec))) {
            ShowMessage(WORK_DIRECTORY_TEXT + strPath + WORK_DIRECTORY_TAIL_TEXT, MB_OK);
            continue;
        }
        const std::string strName = FileNameOf(strPath);
        // Set anew for each path because it holds that file's name; the other rules are shared.
        // With bKeep the attributes stay and ResetAttributes is not called.
        rules.onOverwrite = [strName](CProjectDoc* pExisting, bool bKeep, CWorkStep& step) {
            return bKeep || ResetAttributes(pExisting, strName, step);
        };
        CProjectDoc* pWork = nullptr;
        const EIncoming result = ArriveInFolder(pTarget, {strPath, strName, {}}, rules, &pWork);
        if (result == EIncoming::Added) {
            bChanged = true;
        } else if (result == EIncoming::Overwritten) {
            bChanged = true;
            pOverwritten = pWork;
        } else if (result == EIncoming::Failed || result == EIncoming::Refused) {
            // Files that arrived earlier stay, and Finish still announces them. Any other result
            // lets the loop go on.
            break;
        }
    }
    Finish(pTarget, bChanged, pOverwritten);
}
