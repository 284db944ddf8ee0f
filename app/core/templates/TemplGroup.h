#pragma once
// The template group area: the user's named groups of template forms. Its tree
// has a root, groups (below the root or other groups) and form links in the
// groups; a link names one template form of the published template tree by
// that form's node id. The nodes mirror the rows of ZU_TemplateGroupArea and the
// links the rows of ZU_TemplateGroupForm.

#include "Node.h"

#include <string>

class CPalodinDoc;
class CTemplateForm;
class CTemplGroupForm;

// Node types (m_nNodeType).
enum : int {
    TEMPLGROUP_NODE_ROOT = 0,
    TEMPLGROUP_NODE_GROUP = 1,
    TEMPLGROUP_NODE_FORM = 2,
};

// NODE_TYPE texts of ZU_TemplateGroupArea rows.
inline constexpr char TEMPLGROUP_TYPE_GROUP[] = "FD";
inline constexpr char TEMPLGROUP_TYPE_FORM[] = "FL";

class CTemplGroupNode : public CNode {
public:
    CTemplGroupNode(int nNodeId, std::string strName, bool bDocument, int nNodeType);
    ~CTemplGroupNode() override = default;

    // Builds the children from the rows whose parent is this node, groups before
    // links, each by name; then the groups' children, one level after the other.
    // One load takes each node id once, so rows that loop back are skipped.
    void LoadChildren() override;
    // Adds (bNew) or updates the node's row: NODE_ID, NAME, NODE_TYPE,
    // PARENT_NODEID. The root has no row: false.
    bool SaveRecord(bool bNew);
    // Deletes the node's row; true also when there is none.
    bool DeleteRecord();
    // Deletes every child with everything below it (as DeleteChild).
    bool DeleteChildren();
    // Removes the child's rows (with bDeleteChildren those of everything below
    // it too: link rows, subgroups, links) in one transaction; after the commit
    // hint 1525 for each node, bottom-up, and the child leaves the tree. False,
    // with nothing changed, when the rows cannot be removed.
    bool DeleteChild(CTemplGroupNode* pChild, bool bDeleteChildren);

    bool IsFormLink() const { return m_nNodeType == TEMPLGROUP_NODE_FORM; }

    int m_nNodeType = TEMPLGROUP_NODE_ROOT;
};

class CTemplGroupFolder : public CTemplGroupNode {
public:
    CTemplGroupFolder(int nNodeId, std::string strName, int nNodeType = TEMPLGROUP_NODE_GROUP);

    // Look-ups over the direct children in child order; names are compared
    // without regard to case.
    bool HasGroupNamed(const std::string& strName) const;
    bool HasFormLink(int nFormNodeId) const;
    bool HasFormLinkNamed(const std::string& strName) const;
    CTemplGroupForm* FindFormLink(int nFormNodeId) const;
    CTemplGroupForm* FindFormLinkNamed(const std::string& strName) const;
};

class CTemplGroupForm : public CTemplGroupNode {
public:
    CTemplGroupForm(int nNodeId, std::string strName, int nNodeType = TEMPLGROUP_NODE_FORM);

    // Reads the link row into m_nOrgNodeId; false (unchanged) when there is none.
    bool LoadLink();
    // Links to the form (adds or edits the row), or with 0 removes the row.
    bool SetLink(int nFormNodeId);
    // The linked form of the published template tree; nullptr when it is not
    // there or the id is not a form's.
    CTemplateForm* GetTemplateForm() const;

    int m_nOrgNodeId = 0;
};

class CTemplGroupRoot : public CTemplGroupFolder {
public:
    CTemplGroupRoot(CPalodinDoc* pDoc, int nNodeId, std::string strName);

    // Loads the whole tree below the root; true.
    bool Refresh();
    // The first free node id of ZU_TemplateGroupArea; 0 when none is free or the
    // table cannot be read.
    int GetNextNodeId();

    // The document whose views hear the tree's hints.
    CPalodinDoc* m_pDoc = nullptr;
};
