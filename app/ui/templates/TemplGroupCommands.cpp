/*
 * Carries out the template group tree's commands on node ids and keeps the stored records in step
 * with the nodes in memory. A command resolves its ids against the document's group root when it
 * runs, so the view has to hand over focus and selection beforehand. New nodes and renames are
 * made in memory first, then saved, and taken back if the save fails. Drop finds the dragged nodes
 * in the template tree and passes them to LinkNode, which walks through folders and uses MakeLink
 * for a form the group does not hold yet. Results reach the tree through the insert handler.
 */
#include "TemplGroupCommands.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "TemplatePayload.h"
#include "Utility.h"
#include "templates/TemplGroup.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"

#include <QMimeData>

namespace {

// Strips spaces at both ends but leaves tabs and other white space alone.
std::string TrimBlanks(const std::string& text)
{
    const std::size_t nFirst = text.find_first_not_of(' ');
    // Text of blanks alone has to stop here, since substr throws when its start is npos.
    if (nFirst == std::string::npos)
        return std::string();
    // For "  A b " the first non-blank is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters are
    // kept: "A b".
    return text.substr(nFirst, text.find_last_not_of(' ') - nFirst + 1);
}

} // namespace

CTemplGroupCommands::CTemplGroupCommands(CPalodinDoc& doc) : CAreaCommands(doc, AREA_TEMPLGROUP)
{
    On(ID_TEMPLGROUP_NEW_GROUP, [this] { NewGroup(); }, [this] { return !IsDefinedByServer(); });
    // Rename changes nothing itself: it asks the tree to open its editor, and the typed name comes
    // back through EndRename. The availability test looks at the server setting alone, so the
    // focused node is checked here, and the root or a link opens no editor.
    On(ID_TEMPLGROUP_RENAME, [this] {
        if (!IsDefinedByServer() && m_onEdit && CanEdit(m_nFocusedId))
            m_onEdit();
    }, [this] { return !IsDefinedByServer(); });
    On(ID_TEMPLGROUP_DELETE, [this] { Delete(); }, [this] { return CanDelete(); });
}

CTemplGroupCommands::~CTemplGroupCommands() = default;

CNode* CTemplGroupCommands::GetRoot() const
{
    return m_doc.m_pTemplGroupRoot;
}

CTemplGroupRoot* CTemplGroupCommands::Root() const
{
    return m_doc.m_pTemplGroupRoot;
}

CTemplGroupNode* CTemplGroupCommands::ResolveId(int nNodeId) const
{
    CTemplGroupRoot* pRoot = Root();
    // A negative id, which a drop passes for empty space, gives nullptr without a search, and so
    // does a node that is not of the group tree's type.
    return pRoot != nullptr && nNodeId >= 0 ? dynamic_cast<CTemplGroupNode*>(pRoot->FindNode(nNodeId)) : nullptr;
}

bool CTemplGroupCommands::IsDefinedByServer() const
{
    return m_doc.GetConfig().IsTemplGroupDefinedByServerOn();
}

bool CTemplGroupCommands::CanDelete() const
{
    // While a name is being edited the command is off, so the node under the editor cannot be
    // deleted by it.
    if (IsDefinedByServer() || m_bEditing)
        return false;
    const std::vector<CNode*> nodes = ResolveIds(m_selectedIds);
    if (nodes.empty())
        return false;
    // One root in the selection refuses the whole command: the root selected with two groups
    // deletes neither group.
    for (CNode* pNode : nodes) {
        auto* pGroupNode = dynamic_cast<CTemplGroupNode*>(pNode);
        if (pGroupNode == nullptr || pGroupNode->m_nNodeType == TEMPLGROUP_NODE_ROOT)
            return false;
    }
    return true;
}

void CTemplGroupCommands::OnDelete()
{
    // Delete does not look at the edit state or refuse a selection that includes the root, so the
    // full test comes first.
    if (CanDelete())
        Delete();
}

void CTemplGroupCommands::Delete()
{
    if (IsDefinedByServer())
        return;
    if (ShowMessage(TEMPLGROUP_MSG_ASK_DELETE, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Each id is resolved when reached: a link whose group went before it is
    // no longer there, and nothing is done for it.
    const std::vector<int> ids = m_selectedIds;
    // The loop runs over a copy because a removal makes the view report a new selection, which
    // replaces m_selectedIds in the middle of the work.
    for (int nId : ids) {
        CTemplGroupNode* pNode = ResolveId(nId);
        if (pNode == nullptr || pNode->m_nNodeType == TEMPLGROUP_NODE_ROOT)
            continue;
        auto* pParent = dynamic_cast<CTemplGroupNode*>(pNode->m_pParent);
        // A refused deletion ends the loop; nodes deleted before it stay deleted.
        if (pParent == nullptr || !pParent->DeleteChild(pNode, true))
            break;
    }
}

CTemplGroupFolder* CTemplGroupCommands::NewGroup()
{
    if (IsDefinedByServer())
        return nullptr;
    auto* pParent = dynamic_cast<CTemplGroupFolder*>(ResolveId(m_nFocusedId));
    if (pParent == nullptr || pParent->m_nNodeType == TEMPLGROUP_NODE_FORM)
        return nullptr;
    std::string strName;
    // Takes the lowest free number: beside NewGroup0 and NewGroup2 the new group becomes
    // NewGroup1.
    for (int n = 0;; ++n) {
        strName = "NewGroup" + std::to_string(n);
        if (!pParent->HasGroupNamed(strName))
            break;
    }
    // Root() needs no null test here, as the parent was just found through it. An id of 0 means
    // that none is free.
    const int nId = Root()->GetNextNodeId();
    if (nId == 0) {
        ShowMessage(TEMPLGROUP_MSG_NO_ID);
        return nullptr;
    }
    auto* pGroup = new CTemplGroupFolder(nId, strName, TEMPLGROUP_NODE_GROUP);
    pParent->InsertChild(pGroup, pParent->GetLastChild(false));
    // A group whose record cannot be saved is taken out again, so the tree does not show a group
    // that was not stored.
    if (!pGroup->SaveRecord(true)) {
        pParent->RemoveChild(pGroup);
        return nullptr;
    }
    // Called after the save, so the tree hears of stored groups; true opens the label editor on
    // the generated name.
    if (m_onInsert)
        m_onInsert(pGroup, true);
    return pGroup;
}

bool CTemplGroupCommands::CanEdit(int nNodeId) const
{
    const CTemplGroupNode* pNode = ResolveId(nNodeId);
    return !IsDefinedByServer() && pNode != nullptr && pNode->m_nNodeType == TEMPLGROUP_NODE_GROUP;
}

// The checks run in order of empty, invalid and duplicate name, each with its own message, and the
// group is untouched until they have passed. pShown is written on success and may be nullptr.
bool CTemplGroupCommands::EndRename(int nNodeId, const std::string& strText, std::string* pShown)
{
    auto* pGroup = dynamic_cast<CTemplGroupFolder*>(ResolveId(nNodeId));
    if (pGroup == nullptr || pGroup->m_nNodeType != TEMPLGROUP_NODE_GROUP || IsDefinedByServer())
        return false;
    const std::string strName = TrimBlanks(strText);
    if (strName.empty()) {
        ShowMessage(TEMPLGROUP_MSG_EMPTY_NAME);
        return false;
    }
    if (!IsValidFileName(strName, true)) {
        ShowMessage(TEMPLGROUP_MSG_E8530);
        return false;
    }
    auto* pParent = dynamic_cast<CTemplGroupFolder*>(pGroup->m_pParent);
    // A name that differs from the old one in case alone skips the duplicate test, because the
    // group itself still stands under its parent with that name: "Sales" may become "SALES".
    if (!EqualsNoCase(strName, pGroup->m_strName) && pParent != nullptr && pParent->HasGroupNamed(strName)) {
        ShowMessage(TEMPLGROUP_MSG_DUPLICATE);
        return false;
    }
    const std::string strOld = pGroup->m_strName;
    // SaveRecord takes no name, so the node must carry the new one before the call and gets the
    // old one back if it fails.
    pGroup->m_strName = strName;
    if (!pGroup->SaveRecord(false)) {
        pGroup->m_strName = strOld;
        return false;
    }
    if (pShown != nullptr)
        *pShown = strName;
    return true;
}

CTemplGroupMenu CTemplGroupCommands::ContextMenu(int nClickedId) const
{
    const CTemplGroupNode* pNode = ResolveId(nClickedId);
    if (pNode == nullptr)
        return {};
    switch (pNode->m_nNodeType) {
    case TEMPLGROUP_NODE_ROOT:
        // The root's menu needs a selection of exactly one node, while the group and link menus do
        // not look at the count.
        return m_selectedIds.size() == 1 ? CTemplGroupMenu{261, {ID_TEMPLGROUP_NEW_GROUP}} : CTemplGroupMenu{};
    case TEMPLGROUP_NODE_GROUP: return {265, {ID_TEMPLGROUP_DELETE, ID_TEMPLGROUP_RENAME}};
    case TEMPLGROUP_NODE_FORM: return {266, {ID_TEMPLGROUP_DELETE}};
    default: return {};
    }
}

// Drags the template forms behind the selected links, not the links themselves. The payload is
// marked as coming from the template area, so Drop handles it like a drag from the template tree
// and can link the forms into another group.
QMimeData* CTemplGroupCommands::BeginDrag()
{
    std::vector<CTemplateForm*> forms;
    bool bMissing = false;
    for (CNode* pNode : ResolveIds(m_selectedIds)) {
        auto* pGroupNode = dynamic_cast<CTemplGroupNode*>(pNode);
        if (pGroupNode == nullptr || pGroupNode->m_nNodeType == TEMPLGROUP_NODE_ROOT)
            continue;
        std::vector<CTemplGroupForm*> links;
        // A link stands for itself, a group for the links directly under it; groups nested inside
        // it are not searched.
        if (auto* pLink = dynamic_cast<CTemplGroupForm*>(pGroupNode))
            links.push_back(pLink);
        else
            for (CNode* pChild = pGroupNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                if (auto* pLink = dynamic_cast<CTemplGroupForm*>(pChild))
                    links.push_back(pLink);
        for (CTemplGroupForm* pLink : links) {
            CTemplateForm* pForm = pLink->GetTemplateForm();
            if (pForm == nullptr || !pForm->HasLocalCopy()) {
                bMissing = true;
                continue;
            }
            forms.push_back(pForm);
        }
    }
    // A link to a removed or not downloaded form drags nothing at all.
    if (bMissing || forms.empty())
        return nullptr;
    // Reached once the drag is certain to have forms, so a refused drag leaves the clipboard as it
    // was.
    ClearOwnClipboard();
    std::vector<CNode*> nodes;
    std::vector<std::string> paths;
    for (CTemplateForm* pForm : forms) {
        nodes.push_back(pForm);
        paths.push_back(pForm->GetPath(true));
    }
    QMimeData* pData = BuildTreeMime(TREE_AREA_TEMPLATE, false, TreeEntriesOf(nodes), paths);
    // Set when there is data to drag; EndDrag must follow to reset the area.
    if (pData != nullptr)
        CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_TEMPLATE);
    return pData;
}

void CTemplGroupCommands::EndDrag()
{
    CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_NONE);
}

bool CTemplGroupCommands::CanDropOn(int nNodeId) const
{
    const CTemplGroupNode* pNode = ResolveId(nNodeId);
    return !IsDefinedByServer() && pNode != nullptr && pNode->m_nNodeType == TEMPLGROUP_NODE_GROUP;
}

// The result tells whether the drop was accepted, not whether a link was made: a wrong target or a
// foreign block still returns true.
bool CTemplGroupCommands::Drop(const QMimeData* pData, int nTargetId)
{
    if (IsDefinedByServer() || pData == nullptr || !pData->hasFormat(TREE_PAYLOAD_MIME))
        return false;
    // Only our own current block of the template area counts; any other block
    // is accepted and ignored.
    const CTreeOffer offer = ReadTreeOffer(pData);
    if (offer.kind != CTreeOffer::OWN || offer.nArea != TREE_AREA_TEMPLATE)
        return true;
    auto* pGroup = dynamic_cast<CTemplGroupFolder*>(ResolveId(nTargetId));
    if (pGroup == nullptr || pGroup->m_nNodeType != TEMPLGROUP_NODE_GROUP)
        return true;
    CTemplateArea* pArea = m_doc.m_pTemplateArea;
    if (pArea == nullptr || pArea->m_pTemplateRoot == nullptr)
        return true;
    // Links name forms of the published tree only: a node of the other tree
    // (or one gone since) does not match the serial written.
    for (const CTreeEntry& entry : offer.entries) {
        CNode* pFound = pArea->m_pTemplateRoot->FindNode(entry.nNodeId);
        if (pFound == nullptr || pFound->m_nSerial != entry.nSerial)
            continue;
        auto* pNode = dynamic_cast<CTemplateNode*>(pFound);
        if (pNode == nullptr)
            continue;
        // A cancelled question or a failed link stops the remaining entries; links made before it
        // stay.
        if (LinkNode(pNode, pGroup) == nullptr)
            break;
    }
    return true;
}

// Makes the link in three steps, node in the group, saved record, link to the form, and undoes the
// earlier steps when a later one fails. The group must belong to this tree, since Root() is used
// without a null test.
CTemplGroupForm* CTemplGroupCommands::MakeLink(CTemplateNode* pForm, CTemplGroupFolder* pGroup)
{
    const int nId = Root()->GetNextNodeId();
    if (nId == 0) {
        ShowMessage(TEMPLGROUP_MSG_NO_ID);
        return nullptr;
    }
    auto* pLink = new CTemplGroupForm(nId, pForm->m_strName, TEMPLGROUP_NODE_FORM);
    pLink->m_nOrgNodeId = pForm->m_nNodeId;
    pGroup->InsertChild(pLink, pGroup->GetLastChild(true));
    if (!pLink->SaveRecord(true)) {
        pGroup->RemoveChild(pLink);
        return nullptr;
    }
    if (!pLink->SetLink(pForm->m_nNodeId)) {
        // No half-made link: its row goes with it.
        pLink->DeleteRecord();
        pGroup->RemoveChild(pLink);
        return nullptr;
    }
    if (m_onInsert)
        m_onInsert(pLink, false);
    return pLink;
}

// A result of nullptr stops the whole drop, through every level of folders. A node that is merely
// skipped, such as a form without a local copy, gives pGroup so that the drop goes on.
CTemplGroupNode* CTemplGroupCommands::LinkNode(CTemplateNode* pNode, CTemplGroupFolder* pGroup)
{
    if (pNode->IsForm()) {
        auto* pForm = dynamic_cast<CTemplateForm*>(pNode);
        if (pForm == nullptr || !pForm->HasLocalCopy())
            return pGroup;
        // A form already linked here gets no second link; its link just takes over the form's
        // current name if that differs by more than case.
        if (CTemplGroupForm* pLink = pGroup->FindFormLink(pForm->m_nNodeId)) {
            if (!EqualsNoCase(pLink->m_strName, pForm->m_strName)) {
                pLink->m_strName = pForm->m_strName;
                pLink->SaveRecord(false);
                if (m_onInsert)
                    m_onInsert(pLink, false);
            }
            return pLink;
        }
        // The name is taken by a link to another form, so the user decides whether that link is
        // pointed to the new one.
        if (CTemplGroupForm* pLink = pGroup->FindFormLinkNamed(pForm->m_strName)) {
            std::string text = TEMPLGROUP_MSG_REPLACE;
            // The message must contain "%s": without it find gives npos and replace throws.
            text.replace(text.find("%s"), 2, pForm->m_strName);
            if (ShowMessage(text, MB_OKCANCEL) != IDOK)
                return nullptr;
            if (!pLink->SetLink(pForm->m_nNodeId))
                return nullptr;
            // Changed after SetLink has succeeded, so a failure leaves the link with its old form
            // id.
            pLink->m_nOrgNodeId = pForm->m_nNodeId;
            if (m_onInsert)
                m_onInsert(pLink, false);
            return pLink;
        }
        return MakeLink(pForm, pGroup);
    }
    if (!pNode->IsFolder())
        return pGroup;
    // Folders are flattened: a folder with form A and a subfolder holding form B puts links to A
    // and B side by side in pGroup. An empty folder gives pGroup back.
    CTemplGroupNode* pLast = pGroup;
    for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pTemplateChild = dynamic_cast<CTemplateNode*>(pChild);
        if (pTemplateChild == nullptr)
            continue;
        pLast = LinkNode(pTemplateChild, pGroup);
        if (pLast == nullptr)
            return nullptr;
    }
    return pLast;
}
