#pragma once
// The Work Area's editing commands on the tree's selection: Copy, Cut, Paste,
// Delete, Undelete, Add Files, the context menus, drags and drops, the check
// box and the double click. The commands' rules and work sit in the screen-free
// controllers; this class resolves the selection (node ids in tree order) and
// hands it to them. CWorkTreeInput is the tree's side: it hit-tests and
// forwards what the mouse does.

#include "AddFilesController.h"
#include "WorkClipboard.h"
#include "WorkContextMenu.h"
#include "WorkDeleteController.h"
#include "WorkPasteController.h"

#include <QObject>
#include <QPoint>
#include <functional>

class CAreaTree;
class CProjectNode;
class CWorkTreeCommands;
class QMimeData;
class QTreeWidgetItem;

class CWorkEditing {
public:
    explicit CWorkEditing(CWorkTreeCommands& commands);

    CWorkClipboard& Clipboard() { return m_clipboard; }
    CWorkPasteController& Paste() { return m_paste; }
    CWorkDeleteController& Delete() { return m_delete; }
    CAddFilesController& AddFiles() { return m_addFiles; }
    CWorkContextMenu& Menus() { return m_menus; }

    // Whether the tree edits a name now (Delete waits).
    void SetEditingQuery(std::function<bool()> query) { m_isEditing = std::move(query); }
    // Whether Shift is held as Delete runs: a permanent delete.
    void SetShiftQuery(std::function<bool()> query) { m_isShift = std::move(query); }

    bool CanCopy() const;
    void OnCopy(bool bCut);
    bool CanPaste() const;
    void OnPaste();
    bool CanDelete() const;
    void OnDelete();
    bool CanUndelete() const;
    void OnUndelete();
    bool CanAddFiles() const;
    void OnAddFiles();

    // The menu for the selection as it stands.
    CContextMenu ContextMenu();
    // A drag of the selection: its data, or nullptr.
    QMimeData* StartDrag(bool bMove);
    bool CanDropOn(int nNodeId, const QMimeData* pData);
    bool DropOn(int nNodeId, const QMimeData* pData);
    // A click on a check box: the node's selected flag toggles, except for a
    // work file of an outstanding submission. True when it toggled.
    bool OnCheckClick(int nNodeId);
    // A double click: a work file opens with its viewer; a folder does nothing.
    void OnDoubleClick(int nNodeId);

private:
    CProjectNode* Focused() const;
    std::vector<CNode*> Selection() const;
    CProjectNode* Resolve(int nNodeId) const;

    CWorkTreeCommands& m_commands;
    CWorkClipboard m_clipboard;
    CWorkPasteController m_paste;
    CWorkDeleteController m_delete;
    CAddFilesController m_addFiles;
    CWorkContextMenu m_menus;
    std::function<bool()> m_isEditing;
    std::function<bool()> m_isShift;
};

// The tree's mouse, drags and drops for the Work Area: right click selects
// the item and shows its menu with the frame's commands, a click on a check
// box and a double click go to the controller, a drag of the selection
// starts with the left button and offers copy only (a move unless Ctrl was
// held at the start), and drops are asked for and handed on by the item under
// the point.
class CWorkTreeInput : public QObject {
    Q_OBJECT
public:
    CWorkTreeInput(CAreaTree* pTree, CWorkEditing& editing);

    // The menu as it would show for the selection (tests look at it).
    CContextMenu MenuForSelection() { return m_editing.ContextMenu(); }
    // The last menu shown (nullptr when none is up).
    class QMenu* LastMenu() const { return m_pMenu; }

    // Right click at a point of the viewport: select, then the menu (shown
    // with popup, not waited for).
    void OnRightClick(const QPoint& point);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QTreeWidgetItem* ItemAt(const QPoint& point, bool* pOnCheck = nullptr) const;
    void StartDrag();
    class QMenu* BuildMenu(const CContextMenu& menu);

    CAreaTree* m_pTree;
    QObject* m_pViewport;
    CWorkEditing& m_editing;
    QPoint m_pressPoint;
    bool m_bPressed = false;
    bool m_bCtrlAtPress = false;
    class QMenu* m_pMenu = nullptr;
};
