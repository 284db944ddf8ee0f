/*
 * Turns the keys given to SetSelection into nodes at the moment a command runs, works on those
 * nodes, and reports each form it changes through the refresh handler. The constructor pairs each
 * command id with its action and with a test that tells whether the command is offered now. Open
 * and Open With look at the focused key, the other commands at the selected keys, and
 * GetSelectedForms flattens folders into forms for copying and dragging. BeginDrag sets a dragging
 * area that is shared beyond this object, so a drag it starts has to be closed with EndDrag.
 */
#include "TemplateCommands.h"

#include "AppConfig.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

constexpr char kAskDelete[] = "Do you want to delete selected local form(s)?";

// Takes nullptr and gives nullptr back, so the result of Resolve can be passed straight in without
// a test between.
CTemplateForm* AsForm(CTemplateNode* pNode)
{
    return pNode != nullptr && pNode->IsForm() ? dynamic_cast<CTemplateForm*>(pNode) : nullptr;
}

CTemplateFolder* AsFolder(CTemplateNode* pNode)
{
    return pNode != nullptr && pNode->IsFolder() ? dynamic_cast<CTemplateFolder*>(pNode) : nullptr;
}

bool IsDragTemplateFolderOn(CPalodinDoc& doc)
{
    return doc.GetConfig().IsDragTemplateFolderOn();
}

} // namespace

CTemplateCommands::CTemplateCommands(CPalodinDoc& doc) : m_doc(doc)
{
    On(ID_TEMPL_OPEN, [this] { OnOpen(false); }, [this] {
        CTemplateForm* pForm = m_focused ? AsForm(Resolve(*m_focused)) : nullptr;
        return pForm != nullptr && pForm->HasLocalCopy();
    });
    On(ID_TEMPL_OPEN_WITH, [this] { OnOpen(true); }, [this] {
        CTemplateForm* pForm = m_focused ? AsForm(Resolve(*m_focused)) : nullptr;
        return pForm != nullptr && pForm->HasLocalCopy();
    });
    On(ID_TEMPL_DELETE, [this] { OnDelete(); }, [this] { return CanDelete(); });
    // Mark and UnMark offer themselves while the selection holds a folder or a
    // form without a local copy.
    auto canMark = [this] {
        // One fitting node is enough: a local form together with a folder gives true at the
        // folder, a local form alone gives false. OnMark later leaves out the forms that have a
        // local copy, so a mixed selection is fine.
        for (CTemplateNode* pNode : SelectedNodes()) {
            CTemplateForm* pForm = AsForm(pNode);
            if (pForm == nullptr || !pForm->HasLocalCopy())
                return true;
        }
        return false;
    };
    On(ID_TEMPL_MARK, [this] { OnMark(true); }, canMark);
    On(ID_TEMPL_UNMARK, [this] { OnMark(false); }, canMark);
    On(ID_TEMPL_COPY, [this] { OnCopy(); }, [this] { return CanCopy(); });
}

CTemplateCommands::~CTemplateCommands() = default;

// A tree number other than 0 or 1 gives nullptr, as does a document without a template area, so
// callers test the result before they go on.
CTemplate* CTemplateCommands::GetRoot(int nTree) const
{
    CTemplateArea* pArea = m_doc.m_pTemplateArea;
    if (pArea == nullptr)
        return nullptr;
    return nTree == 0 ? pArea->m_pTemplateRoot : nTree == 1 ? pArea->m_pPublishRoot : nullptr;
}

CTemplateNode* CTemplateCommands::Resolve(const CTemplateKey& key) const
{
    CTemplate* pRoot = GetRoot(key.nTree);
    return pRoot != nullptr ? dynamic_cast<CTemplateNode*>(pRoot->FindNode(key.nNodeId)) : nullptr;
}

// Climbs to the topmost ancestor to learn which tree the node is in, since the node id alone may
// occur in both. A node that is not below root 1 is reported as tree 0. pNode must not be nullptr.
CTemplateKey CTemplateCommands::KeyOf(const CTemplateNode* pNode) const
{
    const CNode* pTop = pNode;
    while (pTop->m_pParent != nullptr)
        pTop = pTop->m_pParent;
    return CTemplateKey{pTop == GetRoot(1) ? 1 : 0, pNode->m_nNodeId};
}

void CTemplateCommands::SetSelection(const std::optional<CTemplateKey>& focused, std::vector<CTemplateKey> selected)
{
    m_focused = focused;
    m_selected = std::move(selected);
}

// Keys that no longer resolve are left out, so the result can be shorter than m_selected and is
// empty when nothing resolves. pKeys, when given, receives the keys that did resolve in the same
// order, so index i of both lists means the same node.
std::vector<CTemplateNode*> CTemplateCommands::SelectedNodes(std::vector<CTemplateKey>* pKeys) const
{
    std::vector<CTemplateNode*> nodes;
    for (const CTemplateKey& key : m_selected)
        if (CTemplateNode* pNode = Resolve(key)) {
            nodes.push_back(pNode);
            if (pKeys != nullptr)
                pKeys->push_back(key);
        }
    return nodes;
}

void CTemplateCommands::GetSelectedForms(std::vector<CTemplateForm*>& list, int nFilter) const
{
    list.clear();
    // This filter is answered from both roots before the selection is looked at, so it works with
    // nothing selected.
    if (nFilter == TEMPLATE_FORMS_MARKED) {
        for (int nTree : {0, 1})
            if (CTemplate* pRoot = GetRoot(nTree))
                pRoot->CollectForms(list, TEMPLATE_FORMS_MARKED);
        return;
    }
    for (CTemplateNode* pNode : SelectedNodes()) {
        if (CTemplateForm* pForm = AsForm(pNode)) {
            const bool bLocal = pForm->HasLocalCopy();
            if (nFilter == TEMPLATE_FORMS_ALL || (nFilter == TEMPLATE_FORMS_LOCAL && bLocal) ||
                (nFilter == TEMPLATE_FORMS_NOT_LOCAL && !bLocal))
                list.push_back(pForm);
        } else if (pNode->m_nNodeType == TEMPLATE_NODE_FOLDER) {
            // A selected root contributes nothing.
            if (CTemplateFolder* pFolder = AsFolder(pNode))
                pFolder->CollectForms(list, nFilter);
        }
    }
}

// A single unfit node switches the command off for the whole selection: two local forms and a
// folder give false, the two forms alone give true. The empty test comes first because the loop
// would let an empty selection through as true.
bool CTemplateCommands::CanDelete() const
{
    const std::vector<CTemplateNode*> nodes = SelectedNodes();
    if (nodes.empty())
        return false;
    for (CTemplateNode* pNode : nodes) {
        CTemplateForm* pForm = AsForm(pNode);
        if (pForm == nullptr || !pForm->HasLocalCopy())
            return false;
    }
    return true;
}

bool CTemplateCommands::CanCopy() const
{
    const std::vector<CTemplateNode*> nodes = SelectedNodes();
    bool bNonForm = false;
    for (CTemplateNode* pNode : nodes)
        if (!pNode->IsForm())
            bNonForm = true;
    // With the folder setting on, a selected folder may be copied even if no form below it has a
    // local copy. With it off, the same folder counts only through its local forms, and without
    // such a form the answer is false. OnCopy repeats this condition, so the two must change
    // together.
    if (bNonForm && IsDragTemplateFolderOn(m_doc))
        return true;
    std::vector<CTemplateForm*> forms;
    GetSelectedForms(forms, TEMPLATE_FORMS_LOCAL);
    return !forms.empty();
}

// A lone root gets no menu, but a root among several nodes counts as a non-form and leads to the
// folder menu. Several forms get popup 1 of menu 184, which leaves out Open and Open With because
// those act on one focused form. An empty result has nMenu 0, which the tree reads as no menu.
CTemplateMenu CTemplateCommands::ContextMenu() const
{
    const std::vector<CTemplateNode*> nodes = SelectedNodes();
    const CTemplateMenu folderMenu{187, 0, {ID_TEMPL_COPY, ID_TEMPL_MARK, ID_TEMPL_UNMARK}};
    if (nodes.size() == 1) {
        if (nodes[0]->m_nNodeType == TEMPLATE_NODE_ROOT)
            return {};
        if (nodes[0]->IsForm())
            return {184, 0, {ID_TEMPL_OPEN, ID_TEMPL_OPEN_WITH, ID_TEMPL_COPY, ID_TEMPL_DELETE, ID_TEMPL_MARK, ID_TEMPL_UNMARK}};
        return folderMenu;
    }
    if (nodes.empty())
        return {};
    for (CTemplateNode* pNode : nodes)
        if (!pNode->IsForm())
            return folderMenu;
    return {184, 1, {ID_TEMPL_COPY, ID_TEMPL_DELETE, ID_TEMPL_MARK, ID_TEMPL_UNMARK}};
}

// Hands over a key and not the node, so the handler looks up the node and its item afresh. Without
// a handler the call does nothing, which lets the commands run with no tree attached.
void CTemplateCommands::Refresh(const CTemplateNode* pNode)
{
    if (m_onRefresh)
        m_onRefresh(KeyOf(pNode));
}

// The focused key decides, not the selection, so with three forms selected just the focused one is
// opened.
void CTemplateCommands::OnOpen(bool bOpenWith)
{
    if (CTemplateForm* pForm = m_focused ? AsForm(Resolve(*m_focused)) : nullptr)
        pForm->Open(bOpenWith);
}

void CTemplateCommands::OnDelete()
{
    if (ShowMessage(kAskDelete, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Keys are taken now and resolved one by one: a refresh in between never
    // leaves a stale node behind.
    const std::vector<CTemplateKey> keys = m_selected;
    // The loop runs over the copy because the refresh handler may call SetSelection, which
    // replaces m_selected and would invalidate an iteration over it.
    for (const CTemplateKey& key : keys) {
        CTemplateForm* pForm = AsForm(Resolve(key));
        if (pForm == nullptr || !pForm->HasLocalCopy())
            continue;
        // The row first: a file left behind is harmless, a row without its
        // file would show a form that is not there.
        if (!pForm->DeleteLocalRecord() || !pForm->DeleteDiskFile())
            break;
        // The mark is cleared before the refresh because the tree reads it while redrawing. The
        // form has lost its local copy, so its check box comes back, and it should come back
        // unchecked.
        pForm->SetSelected(false);
        Refresh(pForm);
    }
}

// All the forms are gathered before the first one is changed, so the refreshes cannot disturb the
// walk over the selection. Forms with a local copy are left out on both paths, which agrees with
// the tree showing no check box for them.
void CTemplateCommands::OnMark(bool bMark)
{
    std::vector<CTemplateForm*> forms;
    for (CTemplateNode* pNode : SelectedNodes()) {
        if (CTemplateForm* pForm = AsForm(pNode)) {
            if (!pForm->HasLocalCopy())
                forms.push_back(pForm);
        } else if (CTemplateFolder* pFolder = AsFolder(pNode)) {
            pFolder->CollectForms(forms, TEMPLATE_FORMS_NOT_LOCAL);
        }
    }
    for (CTemplateForm* pForm : forms) {
        pForm->SetSelected(bMark);
        Refresh(pForm);
    }
}

void CTemplateCommands::OnCopy()
{
    // A Copy here ends what another area's Copy or Cut left on the clipboard.
    ClearOwnClipboard();
    const std::vector<CTemplateNode*> nodes = SelectedNodes();
    bool bNonForm = false;
    for (CTemplateNode* pNode : nodes)
        if (!pNode->IsForm())
            bNonForm = true;
    std::vector<CTemplateForm*> forms;
    GetSelectedForms(forms, TEMPLATE_FORMS_LOCAL);
    // The clipboard has already been cleared at this point, so a Copy that finds nothing to give
    // still removes the earlier block.
    if (!(bNonForm && IsDragTemplateFolderOn(m_doc)) && forms.empty())
        return;
    std::vector<std::string> paths;
    for (CTemplateForm* pForm : forms)
        paths.push_back(pForm->GetPath(true));
    // The block names the selected nodes themselves, while the paths name the local forms,
    // including those found below selected folders. One folder with three local forms therefore
    // travels as one selected node and three paths.
    const std::vector<CNode*> travel(nodes.begin(), nodes.end());
    if (QMimeData* pData = BuildTreeMime(TREE_AREA_TEMPLATE, false, TreeEntriesOf(travel), paths))
        QGuiApplication::clipboard()->setMimeData(pData);
}

QMimeData* CTemplateCommands::BeginDrag()
{
    const std::vector<CTemplateNode*> nodes = SelectedNodes();
    bool bNonForm = false;
    for (CTemplateNode* pNode : nodes) {
        // A root anywhere in the selection refuses the whole drag, before the clipboard or the
        // dragging area is touched.
        if (pNode->m_nNodeType == TEMPLATE_NODE_ROOT)
            return nullptr;
        if (!pNode->IsForm())
            bNonForm = true;
    }
    std::vector<CTemplateForm*> forms;
    GetSelectedForms(forms, TEMPLATE_FORMS_LOCAL);
    // An empty selection ends here too, since it has neither a non-form nor a local form.
    if (!bNonForm && forms.empty())
        return nullptr;
    // A drag leaves no block of ours on the clipboard behind it.
    ClearOwnClipboard();
    std::vector<std::string> paths;
    for (CTemplateForm* pForm : forms)
        paths.push_back(pForm->GetPath(true));
    const std::vector<CNode*> travel(nodes.begin(), nodes.end());
    QMimeData* pData = BuildTreeMime(TREE_AREA_TEMPLATE, false, TreeEntriesOf(travel), paths);
    // The dragging area is set only when there is data to drag. A nullptr result thus leaves
    // nothing for EndDrag to undo.
    if (pData != nullptr)
        CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_TEMPLATE);
    return pData;
}

// Belongs after the drag has finished, whether it was dropped or cancelled; until then the
// template area counts as the source.
void CTemplateCommands::EndDrag()
{
    CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_NONE);
}

void CTemplateCommands::OnCheckBox(const CTemplateKey& key, bool bChecked)
{
    CTemplateForm* pForm = AsForm(Resolve(key));
    // A form with a local copy has no download mark to set, so a click that arrives after the copy
    // has appeared is ignored.
    if (pForm == nullptr || pForm->HasLocalCopy())
        return;
    pForm->SetSelected(bChecked);
    Refresh(pForm);
}

void CTemplateCommands::OnExpand(const CTemplateKey& key, bool bExpanded)
{
    CTemplateNode* pNode = Resolve(key);
    // Only folders store their state. An expand or collapse of a root is dropped here, and the
    // tree opens roots again at each rebuild.
    if (pNode != nullptr && pNode->m_nNodeType == TEMPLATE_NODE_FOLDER)
        if (CTemplateFolder* pFolder = AsFolder(pNode))
            pFolder->SetExpand(bExpanded);
}
