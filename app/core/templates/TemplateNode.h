#pragma once
// The template area: the electronic-form templates that the service publishes,
// a tree of folders, forms and form groups that mirrors ZU_TemplateArea (or,
// for the tree still to be published, ZU_TemplateArea_Publish). Folders and
// forms also stand on disk under the document's template folder: a folder by
// the FOLDER_NAME of its ZU_TemplateFolder row, a form by the FILENAME of its
// ZU_Form row.
//
// Those names come from the service and become paths, so each must be one safe
// path component; a node with an unsafe name, or below one, has no disk path at
// all and nothing on disk is touched for it.

#include "Node.h"
#include "workarea/NodeInterfaces.h"

#include <string>
#include <vector>

class CDateTime;
class CPalodinDoc;
class CTemplateForm;

// Node types (m_nNodeType).
enum : int {
    TEMPLATE_NODE_ROOT = 0,
    TEMPLATE_NODE_FOLDER = 1,
    TEMPLATE_NODE_FORM = 2,
    TEMPLATE_NODE_GROUP = 3,
};

// NODE_TYPE texts of the template area's rows.
inline constexpr char TEMPLATE_TYPE_FOLDER[] = "FD";
inline constexpr char TEMPLATE_TYPE_FORM[] = "FL";
inline constexpr char TEMPLATE_TYPE_GROUP[] = "FG";

// The folder of the tree still to be published inside the template folder; a
// top-level folder of the published tree may not take its name.
inline constexpr char TO_BE_PUBLISHED_FOLDER[] = "To_Be_Published";

// Filters of CTemplateFolder::CollectForms.
enum : int {
    TEMPLATE_FORMS_ALL = 0,
    TEMPLATE_FORMS_LOCAL = 1,     // with a local copy
    TEMPLATE_FORMS_NOT_LOCAL = 2, // without one
    TEMPLATE_FORMS_MARKED = 3,    // without one and marked for download
};

// Lists of forms handed between the operations; they point into the tree and
// own nothing.
using CTemplateFormList = std::vector<CTemplateForm*>;

// The document a template or template-group node belongs to: the one its root
// was made for, else the running application's; nullptr when there is none.
CPalodinDoc* GetTemplateDocument(const CNode* pNode);

class CTemplateNode : public CNode {
public:
    CTemplateNode(int nNodeId, std::string strName, bool bDocument, int nNodeType);
    ~CTemplateNode() override = default;

    // A root: the template folder (with "/To_Be_Published" for the tree to be
    // published) when bFull, else "". Any other node: its parent's path, "/" and
    // its own part (a folder's FOLDER_NAME, a form's FILENAME, nothing for a form
    // group). Empty when the node has no safe disk path: an unsafe name on the
    // way, or no root above it.
    std::string GetPath(bool bFull) const override;
    // The full path when the node has one that stays inside the template folder
    // (links resolved); false otherwise. Every disk operation goes through it.
    bool GetDiskPath(std::string& strPath) const;
    // True when a file or folder stands at the node's disk path.
    bool ExistsOnDisk() const;
    // Builds the node's children, and theirs, from the active rows of the node
    // table (the publish table with bPublish): folders before forms and groups,
    // each kind by SORT_ORDER and name. It adds to what the node holds. One load
    // takes each node id once, so rows that loop back are skipped.
    void LoadTemplateChildren(bool bPublish);

    bool IsFolder() const { return m_nNodeType == TEMPLATE_NODE_ROOT || m_nNodeType == TEMPLATE_NODE_FOLDER; }
    bool IsForm() const { return m_nNodeType == TEMPLATE_NODE_FORM; }

    int m_nNodeType = TEMPLATE_NODE_ROOT;
};

class CTemplateFolder : public CTemplateNode {
public:
    CTemplateFolder(int nNodeId, std::string strName, int nNodeType);

    // True when the folder is on disk, else creates it with the folders above it;
    // false when it has no disk path or cannot be made.
    bool EnsureFolderExists();
    // Appends, depth first in child order, the forms of the subtree that pass
    // the filter (TEMPLATE_FORMS_*).
    void CollectForms(CTemplateFormList& list, int nFilter);

    // One column of the folder's ZU_TemplateFolder row: FOLDER_NAME (text),
    // CHECKABLE, CREATABLE, EXPAND (flags). True when the row exists (another
    // column name leaves the value empty); false when it does not or the table
    // failed (E8075).
    bool GetFieldValue(const std::string& strColumn, CFieldValue& value) const;
    bool SetFieldValue(const std::string& strColumn, const CFieldValue& value);
    // "" or false when the row cannot be read.
    std::string GetFolderName() const;
    bool GetExpand() const;
    bool GetCreatable() const;
    bool GetCheckable() const;
    void SetExpand(bool bExpand);

    // The fixed-folder definition of ZU_Folder made from this template folder
    // (active, in use); 0 for a root, when there is none or the table failed.
    int GetFolderDefinitionId() const;
    // The first form, depth first in child order, whose form name equals the
    // name without regard to case; nullptr when none does.
    CTemplateForm* FindFormByName(const std::string& strFormName);
};

class CTemplate : public CTemplateFolder {
public:
    CTemplate(int nNodeId, std::string strName, int nNodeType);

    // Removes every local copy of the tree, per form its row first and then its
    // file; clears the form's mark and sends hint 1426. Stops with false at the
    // first failure.
    bool RemoveLocalForms();
    // Downloads again every local copy older than the service's revision or
    // whose file is missing (hint 1426 for each); at the first failure E8201
    // and false.
    bool UpdateLocalForms(const CDateTime& lastUpdate);

    // Set for the root of the tree still to be published.
    bool m_bPublish = false;
    // The document whose template folder the tree stands in.
    CPalodinDoc* m_pDoc = nullptr;
};
