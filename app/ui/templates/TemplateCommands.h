#pragma once
// The template tree's commands without a screen: Open, Open With..., Delete
// (local forms), Mark, UnMark and Copy, the check-box mark, the stored expand
// state, the drag, the context menus and the Edit menu's Copy and Delete. The
// tree tells it the selection as keys (tree, node id); keys are resolved when
// used, so a key whose node has gone does nothing. These six commands are a
// scope of their own: the tree's menus show them, whatever the main window
// does with the same ids.

#include "TemplatePayload.h"
#include "frame/CommandHandler.h"
#include "templates/TemplateNode.h"

#include <functional>
#include <optional>
#include <vector>

class CPalodinDoc;
class CTemplateForm;
class CTemplateNode;
class QMimeData;

// The tree's command ids.
enum : int {
    ID_TEMPL_OPEN = 32854,
    ID_TEMPL_OPEN_WITH = 32855,
    ID_TEMPL_DELETE = 32858,
    ID_TEMPL_MARK = 32910,
    ID_TEMPL_UNMARK = 32911,
    ID_TEMPL_COPY = 32914,
};

// A context menu: the menu resource and popup, and its commands in order.
struct CTemplateMenu {
    int nMenu = 0;  // 0: no menu
    int nPopup = 0;
    std::vector<int> ids;
};

class CTemplateCommands : public CCommandMap {
public:
    explicit CTemplateCommands(CPalodinDoc& doc);
    ~CTemplateCommands() override;

    CPalodinDoc& GetDocument() const { return m_doc; }
    // The roots of the two trees (nullptr when a tree is not there).
    CTemplate* GetRoot(int nTree) const;
    // The node of a key; nullptr when it no longer resolves.
    CTemplateNode* Resolve(const CTemplateKey& key) const;

    void SetSelection(const std::optional<CTemplateKey>& focused, std::vector<CTemplateKey> selected);
    const std::vector<CTemplateKey>& GetSelection() const { return m_selected; }

    // The forms of the selection by filter (0 all, 1 with a local copy, 2
    // without one), folders contributing their subtrees'; filter 3 ignores the
    // selection and takes every marked form without a local copy of both trees.
    void GetSelectedForms(std::vector<CTemplateForm*>& list, int nFilter) const;
    bool CanDelete() const;
    bool CanCopy() const;
    // The context menu for the present selection.
    CTemplateMenu ContextMenu() const;

    void OnOpen(bool bOpenWith);
    // Asks, then removes the local copy of each selected form (row first, then
    // file), stopping at the first failure.
    void OnDelete();
    void OnMark(bool bMark);
    // Copy: our block of the other areas leaves the clipboard, then the
    // template area's block goes on it (nothing placed when nothing may be
    // copied).
    void OnCopy();
    // The start of a drag: the mime data to drag, or nullptr when nothing may
    // be dragged (a root selected, or nothing to give). The template area is
    // the dragging area until EndDrag.
    QMimeData* BeginDrag();
    void EndDrag();

    // A user's click on a form's check box, and a user's expand or collapse.
    void OnCheckBox(const CTemplateKey& key, bool bChecked);
    void OnExpand(const CTemplateKey& key, bool bExpanded);

    // What the tree does when a node's item must be drawn again (the form's
    // mark or local copy changed).
    void SetRefreshHandler(std::function<void(const CTemplateKey&)> handler) { m_onRefresh = std::move(handler); }

private:
    std::vector<CTemplateNode*> SelectedNodes(std::vector<CTemplateKey>* pKeys = nullptr) const;
    CTemplateKey KeyOf(const CTemplateNode* pNode) const;
    void Refresh(const CTemplateNode* pNode);

    CPalodinDoc& m_doc;
    std::optional<CTemplateKey> m_focused;
    std::vector<CTemplateKey> m_selected;
    std::function<void(const CTemplateKey&)> m_onRefresh;
};
