#pragma once
// The template group tree's commands without a screen: New Group, Rename (the
// end of an in-place edit), Delete, the drag of the groups' forms and the drop
// of template forms onto a group. The tree tells it the selection as node ids
// (one table, unique ids); ids are resolved when used, so deleting a group
// together with its selected link never touches a node that has gone. While
// TEMPLGROUP_DEFINEDBYSERVER_ON is on the service defines the groups: nothing
// is added, renamed, deleted or dropped.

#include "trees/AreaCommands.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CTemplateNode;
class CTemplGroupFolder;
class CTemplGroupForm;
class CTemplGroupNode;
class CTemplGroupRoot;
class QMimeData;

enum : int {
    ID_TEMPLGROUP_NEW_GROUP = 32900,
    ID_TEMPLGROUP_RENAME = 32902,
    ID_TEMPLGROUP_DELETE = 32903,
};

inline constexpr char TEMPLGROUP_MSG_NO_ID[] = "The template group area has no free node id left.";
inline constexpr char TEMPLGROUP_MSG_EMPTY_NAME[] = "Please enter a file name.";
inline constexpr char TEMPLGROUP_MSG_E8530[] =
    "E8530 - You have entered an invalid file name, file names with special characters such as "
    "\\/,:;'><?~!@#$%^&*+=|\" are not allowed in Varnel.";
inline constexpr char TEMPLGROUP_MSG_DUPLICATE[] = "The new name is already existing!";
inline constexpr char TEMPLGROUP_MSG_ASK_DELETE[] = "Are you ready to delete the template group or forms?";
inline constexpr char TEMPLGROUP_MSG_REPLACE[] =
    "%s already exsited and linked to another template\nDo you want to replace the link to new template?";

// The context menus: menu resource, popup and commands.
struct CTemplGroupMenu {
    int nMenu = 0; // 0: none
    std::vector<int> ids;
};

class CTemplGroupCommands : public CAreaCommands {
public:
    explicit CTemplGroupCommands(CPalodinDoc& doc);
    ~CTemplGroupCommands() override;

    CNode* GetRoot() const override;
    CTemplGroupRoot* Root() const;
    CTemplGroupNode* ResolveId(int nNodeId) const;
    // TEMPLGROUP_DEFINEDBYSERVER_ON.
    bool IsDefinedByServer() const;

    // Edit Delete while this area is active.
    void OnDelete() override;
    bool CanDelete() const override;

    // New Group on the focused node (the root or a group); the new group, or
    // nullptr when none was made.
    CTemplGroupFolder* NewGroup();
    // The end of an in-place rename of a group: true with the text the item
    // shows (trimmed) when the edit is taken; false when it is refused.
    bool EndRename(int nNodeId, const std::string& strText, std::string* pShown);
    // Whether the node may be edited in place at all (a group, while the
    // service does not define the groups).
    bool CanEdit(int nNodeId) const;
    void SetEditing(bool bEditing) { m_bEditing = bEditing; }
    void Delete();

    CTemplGroupMenu ContextMenu(int nClickedId) const;

    // The drag of the selection: the forms' keys and paths, or nullptr when
    // nothing may be dragged.
    QMimeData* BeginDrag();
    void EndDrag();
    // A drop may go onto the node.
    bool CanDropOn(int nNodeId) const;
    // The drop of data onto the node (-1: no item there); false when refused.
    bool Drop(const QMimeData* pData, int nTargetId);
    // Links a template node into a group; the node the drop goes on with (the
    // link, or the group), nullptr to stop the drop.
    CTemplGroupNode* LinkNode(CTemplateNode* pNode, CTemplGroupFolder* pGroup);

    // What the tree does: a new node's item (focused; bEdit starts the label
    // edit), and starting the edit of the focused item.
    void SetInsertHandler(std::function<void(CTemplGroupNode*, bool bEdit)> handler) { m_onInsert = std::move(handler); }
    void SetEditHandler(std::function<void()> handler) { m_onEdit = std::move(handler); }

private:
    CTemplGroupForm* MakeLink(CTemplateNode* pForm, CTemplGroupFolder* pGroup);

    std::function<void(CTemplGroupNode*, bool)> m_onInsert;
    std::function<void()> m_onEdit;
    bool m_bEditing = false;
};
