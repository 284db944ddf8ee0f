/*
 * Turns a selection of Work Area nodes into data for the system clipboard or a drag, and judges
 * whether an offer read back fits a target. Copy and drag take the same path: drop our own block,
 * filter the selection, build the mime data from entries and file paths. Pasting runs the other
 * way: ReadClipboard yields an offer, ResolveOffer turns its entries into live nodes, and
 * CanPasteInto weighs those nodes against the target and the configuration. An own offer therefore
 * has to be resolved first, since without nodes it is refused.
 */
#include "WorkClipboard.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "submitted/SubmissionNode.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateNode.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <filesystem>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// The cast is unchecked, so the node has to belong to the Work Area. CanPasteInto applies it to
// sources under TREE_AREA_WORK alone, because other areas hold other node classes.
const CProjectNode* AsWork(const CNode* pNode)
{
    return static_cast<const CProjectNode*>(pNode);
}

// The node type is tested before the cast, so m_bFixed is read from real folders alone.
bool IsTravelling(const CNode* pNode)
{
    const CProjectNode* pWork = AsWork(pNode);
    return pWork->IsFile() ||
           (pWork->m_nNodeType == WORK_NODE_FOLDER && !static_cast<const CProjectFolder*>(pNode)->m_bFixed);
}

// A fixed folder that is not the lowest of its branch takes nothing.
bool IsInnerFixedFolder(const CProjectNode* pTarget)
{
    if (pTarget->m_nNodeType != WORK_NODE_FOLDER)
        return false;
    const auto* pFolder = static_cast<const CProjectFolder*>(pTarget);
    return pFolder->m_bFixed && !pFolder->IsLowestFixedFolder();
}

bool IsSubfolder(const CProjectNode* pTarget)
{
    return pTarget->m_nNodeType == WORK_NODE_FOLDER && !static_cast<const CProjectFolder*>(pTarget)->m_bFixed;
}

bool HasClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Every node below the roots by (id, serial).
void ResolveBelow(CNode* pRoot, std::unordered_map<int, std::vector<std::size_t>>& wanted,
                  const std::vector<CTreeEntry>& entries, std::vector<CNode*>& found)
{
    if (pRoot == nullptr)
        return;
    // An explicit stack keeps the walk free of recursion, however deep the tree. The root itself
    // is matched too.
    std::vector<CNode*> stack{pRoot};
    while (!stack.empty()) {
        CNode* pNode = stack.back();
        stack.pop_back();
        // Several entries may share an id, so the serial settles each one. If entries 0 and 3 both
        // want id 7 with serials 2 and 5, a node with id 7 and serial 5 fills slot 3 and leaves
        // slot 0 empty.
        if (auto it = wanted.find(pNode->m_nNodeId); it != wanted.end())
            for (std::size_t i : it->second)
                if (entries[i].nSerial == pNode->m_nSerial)
                    found[i] = pNode;
        // Siblings of the root lie outside the area and are not followed. The child is pushed
        // after the sibling, so a branch is finished before the next one starts.
        if (pNode->m_pNextSibling != nullptr && pNode != pRoot)
            stack.push_back(pNode->m_pNextSibling);
        if (pNode->m_pFirstChild != nullptr)
            stack.push_back(pNode->m_pFirstChild);
    }
}

}  // namespace

CWorkClipboard::CWorkClipboard(CPalodinDoc& doc) : m_doc(doc) {}

bool CWorkClipboard::CanCopy(const std::vector<CNode*>& selection)
{
    if (selection.empty())
        return false;
    for (const CNode* pNode : selection)
        if (!IsTravelling(pNode))
            return false;
    return true;
}

std::vector<CNode*> CWorkClipboard::CopyableNodes(const std::vector<CNode*>& selection)
{
    std::vector<CNode*> kept;
    for (CNode* pNode : selection)
        if (IsTravelling(pNode))
            kept.push_back(pNode);
    return kept;
}

namespace {

std::vector<std::string> FilePathsOf(const std::vector<CNode*>& nodes)
{
    std::vector<std::string> paths;
    for (const CNode* pNode : nodes)
        if (AsWork(pNode)->IsFile()) {
            // Folders add no path and travel as entries alone. A file with an empty path is
            // skipped here but keeps its entry.
            std::string strPath = pNode->GetPath(true);
            if (!strPath.empty())
                paths.push_back(std::move(strPath));
        }
    return paths;
}

}  // namespace

bool CWorkClipboard::CopySelection(const std::vector<CNode*>& selection, bool bCut)
{
    ClearClipboard();
    const std::vector<CNode*> kept = CopyableNodes(selection);
    if (kept.empty() || kept.size() > TREE_PAYLOAD_MAX_NODES)
        return false;
    QMimeData* pData = BuildTreeMime(TREE_AREA_WORK, bCut, TreeEntriesOf(kept), FilePathsOf(kept));
    if (pData == nullptr)
        return false;
    // The clipboard takes ownership in setMimeData. Without a GUI application that call is not
    // reached, so the data has to be deleted here.
    if (!HasClipboard()) {
        delete pData;
        return false;
    }
    QGuiApplication::clipboard()->setMimeData(pData);
    return true;
}

QMimeData* CWorkClipboard::BuildDrag(const std::vector<CNode*>& selection, bool bMove)
{
    ClearClipboard();
    const std::vector<CNode*> kept = CopyableNodes(selection);
    if (kept.empty() || kept.size() > TREE_PAYLOAD_MAX_NODES)
        return nullptr;
    return BuildTreeMime(TREE_AREA_WORK, bMove, TreeEntriesOf(kept), FilePathsOf(kept));
}

CTreeOffer CWorkClipboard::ReadClipboard() const
{
    if (!HasClipboard())
        return CTreeOffer();
    CTreeOffer offer = ReadTreeOffer(QGuiApplication::clipboard()->mimeData());
    // A cut that was pasted offers nothing more.
    if (offer.kind == CTreeOffer::OWN && CTreeClipboardState::Get().IsConsumed(offer.nWrite))
        return CTreeOffer();
    return offer;
}

std::vector<CNode*> CWorkClipboard::ResolveOffer(const CTreeOffer& offer) const
{
    std::vector<CNode*> nodes;
    if (offer.kind != CTreeOffer::OWN || offer.entries.empty())
        return nodes;
    std::unordered_map<int, std::vector<std::size_t>> wanted;
    for (std::size_t i = 0; i < offer.entries.size(); ++i)
        wanted[offer.entries[i].nNodeId].push_back(i);
    // One slot per entry keeps the order of the offer, whatever order the walk meets the nodes in.
    // Slots still null at the end are dropped.
    std::vector<CNode*> found(offer.entries.size(), nullptr);
    switch (offer.nArea) {
    case TREE_AREA_WORK:
        ResolveBelow(m_doc.m_pWorkArea, wanted, offer.entries, found);
        break;
    case TREE_AREA_SUBMITTED:
        ResolveBelow(m_doc.m_pSubmittedArea, wanted, offer.entries, found);
        break;
    case TREE_AREA_TEMPLATE:
        // A template entry may lie under either root, so both walks fill the same slots.
        if (m_doc.m_pTemplateArea != nullptr) {
            ResolveBelow(m_doc.m_pTemplateArea->m_pTemplateRoot, wanted, offer.entries, found);
            ResolveBelow(m_doc.m_pTemplateArea->m_pPublishRoot, wanted, offer.entries, found);
        }
        break;
    default:
        break;
    }
    for (CNode* pNode : found)
        if (pNode != nullptr)
            nodes.push_back(pNode);
    return nodes;
}

bool CWorkClipboard::CanPasteInto(CProjectNode* pTarget, const CTreeOffer& offer,
                                  const std::vector<CNode*>& sources) const
{
    if (pTarget == nullptr || offer.kind == CTreeOffer::NOTHING || pTarget->IsFile())
        return false;
    CAppConfig& config = m_doc.GetConfig();
    // A target with current subs refuses additions unless the configuration allows them; the root
    // is exempt from this test.
    if (pTarget->m_nNodeType != WORK_NODE_ROOT && pTarget->GetCurrentSub() != 0 &&
        !config.IsAllowAddFileInCurSubFolderOn())
        return false;
    const bool bRoot = pTarget->m_nNodeType == WORK_NODE_ROOT;
    const bool bProject = pTarget->m_nNodeType == WORK_NODE_PROJECT;
    // The rule most sources share.
    const auto plainTarget = [&] {
        if (bRoot || (bProject && config.IsProjectOn()))
            return false;
        return !IsInnerFixedFolder(pTarget);
    };

    if (offer.kind == CTreeOffer::FOREIGN)
        return plainTarget();
    if (sources.empty())
        return false;
    switch (offer.nArea) {
    case TREE_AREA_WORK:
        // One unsuitable source refuses the whole offer: a node already in the target, or a folder
        // that would end up inside itself or its own branch.
        for (const CNode* pNode : sources) {
            if (pNode->m_pParent == pTarget)
                return false;
            if (!AsWork(pNode)->IsFile() && (pTarget == pNode || pTarget->IsDescendantOf(pNode)))
                return false;
        }
        return plainTarget();
    case TREE_AREA_SUBMITTED:
        return plainTarget();
    case TREE_AREA_TEMPLATE: {
        // With this switch off, template folders follow the same rule as forms.
        if (!config.IsDragTemplateFolderOn())
            return plainTarget();
        // The first source decides for the whole selection; the list is known to be non-empty
        // here.
        const auto* pFirst = static_cast<const CTemplateNode*>(sources.front());
        if (pFirst->IsForm())
            return plainTarget();
        // Without projects a template folder goes to the root alone. With them it needs a
        // registered project or a fixed folder, and even an inner fixed folder passes, which
        // plainTarget would refuse.
        if (!config.IsProjectOn())
            return bRoot;
        if (bRoot)
            return false;
        if (bProject) {
            bool bRegistered = false;
            return static_cast<CProject*>(pTarget)->GetRegistered(bRegistered) && bRegistered;
        }
        return !IsSubfolder(pTarget);
    }
    default:
        return false;
    }
}

bool CWorkClipboard::CheckClipboardFiles(const CTreeOffer& offer) const
{
    if (offer.kind == CTreeOffer::OWN)
        return !ResolveOffer(offer).empty();
    if (offer.kind != CTreeOffer::FOREIGN)
        return false;
    for (const std::string& path : offer.paths) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // present. The error code keeps a failed lookup from throwing.
        if (!fs::exists(fs::symlink_status(path, ec)))
            return false;
    }
    return true;
}

bool CWorkClipboard::CanPasteFromClipboard(CProjectNode* pTarget) const
{
    if (pTarget == nullptr || pTarget->IsFile())
        return false;
    const CTreeOffer offer = ReadClipboard();
    if (offer.kind == CTreeOffer::NOTHING)
        return false;
    // Foreign paths have no nodes, so the source list is empty. An own offer needs no separate
    // check, as CanPasteInto refuses it when nothing resolves.
    if (offer.kind == CTreeOffer::FOREIGN)
        return CheckClipboardFiles(offer) && CanPasteInto(pTarget, offer, {});
    return CanPasteInto(pTarget, offer, ResolveOffer(offer));
}

void CWorkClipboard::ClearClipboard()
{
    ClearOwnClipboard();
}

bool CWorkClipboard::IsOtherAreaDragging()
{
    const int nArea = CTreeClipboardState::Get().DraggingArea();
    return nArea != TREE_AREA_NONE && nArea != TREE_AREA_WORK;
}
