#pragma once
// The base of every node of the Work Area: the root (CProjectManager), the
// projects (CProject), the folders (CProjectFolder) and the work files
// (CProjectDoc). Every node but the root mirrors one row of ZU_WORKAREA and one
// object on disk under the document's work folder: the root is the work folder,
// a project a folder named after its reference, a folder a folder, a file a file.
// This class loads the tree, keeps the rows, gives the disk path, copies, moves
// and deletes nodes with their disk objects and records, and keeps the files of
// an outstanding submission (CURRENT_SUB non-zero) untouched.

#include "Node.h"
#include "NodeInterfaces.h"
#include "XmlDocument.h"

#include <string>
#include <vector>

class CAppConfig;
class CPalodinDoc;
class CProject;
class CProjectDoc;
class CProjectFolder;
class CProjectNode;
class CSubmission;

// Node types (m_nNodeType).
enum : int {
    WORK_NODE_ROOT = 0,
    WORK_NODE_PROJECT = 1,
    WORK_NODE_FOLDER = 2,
    WORK_NODE_FILE = 3,
};

// NODE_TYPE texts of ZU_WORKAREA rows.
inline constexpr char WORK_TYPE_PROJECT[] = "PJ";
inline constexpr char WORK_TYPE_FIXED_FOLDER[] = "FD";
inline constexpr char WORK_TYPE_SUBFOLDER[] = "SF";
inline constexpr char WORK_TYPE_FILE[] = "FL";

// Lists of nodes handed between the Work Area's operations; they point into the
// tree and own nothing.
using CWorkNodeList = std::vector<CProjectNode*>;
using CWorkFileList = std::vector<CProjectDoc*>;
using CWorkFolderList = std::vector<CProjectFolder*>;

// The document the Work Area nodes belong to (its folders, its views): the one
// installed with SetWorkDocument, else the running application's; nullptr when
// there is none.
CPalodinDoc* GetWorkDocument();
void SetWorkDocument(CPalodinDoc* pDoc);
// The configuration whose system switches the nodes read: the running
// application's, else one of the nodes' own (the switches are read from the
// document's database either way).
CAppConfig& GetWorkConfig();
// Tells the views through the work document; nothing without one.
void UpdateWorkViews(int nHint, CNode* pNode);

// The parking name of a deleted work file: <Temp folder>/<node id>.del.
std::string GetParkedFilePath(int nNodeId);

// Shown when the Work Area has no free node id left: no node or row is made.
inline constexpr char WORK_NO_NODE_ID_TEXT[] =
    "The Work Area has no free node id left.\nRemove deleted folders and files and try again.";

// Disk helpers of the Work Area. The read-only "attribute" of a file is the
// absence of its write permissions; the normal one gives its owner read and
// write. False when the file cannot be reached.
bool SetFileReadOnly(const std::string& strPath, bool bReadOnly);
// Copies a file, replacing the target (whose write permission is given back
// first); the copy is the owner's only and gets the normal attribute.
bool CopyDiskFile(const std::string& strFrom, const std::string& strTo);
// Moves a file or folder (a rename, or copy and delete across file systems);
// an existing target is not replaced.
bool MoveDiskObject(const std::string& strFrom, const std::string& strTo);
// What stands at a path: nothing, a plain file, or anything else (a folder, a
// link, ...). A link is never followed; a path that cannot be examined counts
// as anything else.
enum class DiskEntry { None, File, Other };
DiskEntry GetDiskEntry(const std::string& strPath);

// A work file leaves its dependency group; when exactly one other file of the
// group remains below the fixed folder, that one leaves too, so no group keeps a
// single member.
void LeaveDependencyGroup(CProjectDoc* pFile);

class CProjectNode : public CNode {
public:
    // Leaves the node type to the subclass.
    CProjectNode() = default;
    CProjectNode(int nNodeId, std::string strName, bool bDocument, int nNodeType);
    // Copies id, name, document flag, node type and selected state; no links.
    CProjectNode(const CProjectNode& other);
    ~CProjectNode() override = default;

    // The root gives the document's work folder (full) or "" (relative); any
    // other node its parent's path, '/' and its own part (a work file's disk
    // file name, else the name). "" when a name or disk file name of the chain
    // cannot stand as one path component (empty, "..", holding '/', ...) or
    // the full path leads outside the work folder.
    std::string GetPath(bool bFull) const override;
    // The full path of a node's own disk object, for the operations that change
    // it. When GetPath cannot give one (or for the root), shows "E8075 - Error
    // accessing table: %s" with the table of the bad name and gives "".
    std::string GetDiskPath() const;
    // Loads the child rows of ZU_WORKAREA (not those marked deleted), depth first:
    // in node-id order under a project, by name elsewhere (folders before files).
    void LoadChildren() override;
    // Sets and saves the selected state and sends hint 1129.
    virtual void SetSelected(bool bSelected);
    // Marks the row deleted or deletes it; true also when there is no row.
    virtual bool DeleteRecord(bool bMarkDeleted);
    // Adds (bNew) or updates the row: NODE_ID, NAME, NODE_TYPE, PARENT_NODEID,
    // SELECTED. The root has no row: false.
    virtual bool SaveRecord(bool bNew);
    // The node's element of the submission manifest, not yet attached.
    virtual bool WriteSubmissionXml(CXmlDocument& doc, CXmlNode& element, CSubmission* pSubmission,
                                    CProjectFolder* pTopFolder, bool bForCheck) = 0;
    // Builds the node's element of the export file, appends it to the parent and
    // hands it back.
    virtual bool WriteExportXml(const std::string& strExportFolder, CXmlNode parent, CXmlNode& element) = 0;
    // One column of the node's ZU_WORKAREA row: NAME, NODE_TYPE (text),
    // CURRENT_SUB, PARENT_NODEID (long), SELECTED, DELETED (short 1/0). False when
    // there is no row; any other column name leaves the value and gives true.
    virtual bool GetFieldValue(const std::string& strColumn, CFieldValue& value);
    virtual bool SetFieldValue(const std::string& strColumn, const CFieldValue& value);

    // CURRENT_SUB of the row; 0 when it cannot be read.
    int GetCurrentSub();
    // Marks (id > 0) or frees (0) the node for an outstanding submission; files
    // become read-only on disk while marked. A negative id changes children only.
    void SetCurrentSub(int nSubId, bool bRecursive);

    // The enclosing project (the node itself for a project); nullptr for the root.
    CProject* GetProject();
    // The node itself when it is a fixed folder, else the nearest fixed ancestor
    // (a project counts as fixed, and so does the root).
    CProjectFolder* GetFixedFolder();
    // A file when it is not marked; a folder when every child can move; never a
    // project or the root.
    bool CanMove();

    // Copies the node (with its subtree) into the target folder; the resulting
    // node (a merged folder, an overwritten file, or the new node), or nullptr.
    CProjectNode* CopyTo(CProjectFolder* pTarget);
    // Moves the node into the target folder. The source node stays where it is:
    // the caller removes it from its old parent without touching rows or disk.
    bool MoveTo(CProjectFolder* pTarget, bool bMoveOnDisk);

    // Deletes every child, each after its own children, with the flags of
    // DeleteChild. False when a child refused, failed or stayed: the node then
    // keeps its folder, rows and nodes.
    bool DeleteChildren(bool bDeleteFile, bool bOnDisk, bool bMarkDeleted, bool bRemoveAssignments,
                        bool bRemoveDependency, bool bDeleteFileRecord, bool bDeleteRecord);
    // Deletes one child on disk and in the tables as the flags say, sends hint
    // 1128 and removes it from the tree. False (child kept) when it is part of an
    // outstanding submission (E8522) or its disk object cannot go.
    bool DeleteChild(CProjectNode* pChild, bool bDeleteChildren, bool bDeleteFile, bool bOnDisk,
                     bool bMarkDeleted, bool bRemoveAssignments, bool bRemoveDependency, bool bDeleteFileRecord,
                     bool bDeleteRecord);

    bool IsFile() const { return m_nNodeType == WORK_NODE_FILE; }
    // The NODE_TYPE text of the row ("PJ", "FD", "SF", "FL"); "" for the root.
    std::string GetTypeCode() const;

    bool m_bSelected = false;
    int m_nNodeType = 0;
};
