#pragma once
// The base of every node of the Submitted Area: the root (CSubmissionManager),
// the projects (CSubmissionProject), the submissions and correspondence
// (CSubmission), the folders inside them (CSubmissionFolder) and the submitted
// files (CSubmissionDoc). Every node but the root mirrors one row of
// ZU_SUBMITAREA and one object on disk under the document's submit folder.
// This class loads the tree, keeps the rows, gives the disk path and deletes
// nodes with their disk data and every row that refers to them.

#include "Node.h"
#include "XmlDocument.h"

#include <functional>
#include <string>
#include <vector>

class CSubmissionDoc;
class CSubmissionFolder;
class CSubmissionManager;
class CSubmissionProject;

// Node types (m_nNodeType).
enum : int {
    SUBMIT_NODE_ROOT = 0,
    SUBMIT_NODE_PROJECT = 1,
    SUBMIT_NODE_SUBMISSION = 2,
    SUBMIT_NODE_FOLDER = 3,
    SUBMIT_NODE_FILE = 4,
};

// NODE_TYPE texts of ZU_SUBMITAREA rows; the loader also takes "AP" as a project.
inline constexpr char SUBMIT_TYPE_PROJECT[] = "PJ";
inline constexpr char SUBMIT_TYPE_ANCILLARY[] = "AP";
inline constexpr char SUBMIT_TYPE_SUBMISSION[] = "SM";
inline constexpr char SUBMIT_TYPE_FIXED_FOLDER[] = "FD";
inline constexpr char SUBMIT_TYPE_SUBFOLDER[] = "SF";
inline constexpr char SUBMIT_TYPE_FILE[] = "FL";

// Lists of submitted nodes; they point into the tree and own nothing.
using CSubmitFileList = std::vector<CSubmissionDoc*>;

// The Submitted Area root of the work document; nullptr without one.
CSubmissionManager* GetSubmittedRoot();

// Moments of a deletion at which a test can stop it: after the data was moved
// to the holding folder, just before the commit, just after it. A hook that
// throws CDbException fails the deletion as the table would.
enum class ESubmitDeleteStep { Held, BeforeCommit, Committed };
using SubmitDeleteHook = std::function<void(ESubmitDeleteStep)>;
void SetSubmitDeleteHook(SubmitDeleteHook hook);

class CSubmissionNode : public CNode {
public:
    // Leaves the node type to the subclass.
    CSubmissionNode() = default;
    CSubmissionNode(int nNodeId, std::string strName, bool bDocument, int nNodeType);
    ~CSubmissionNode() override = default;

    // The root gives the submit folder (full) or "" (relative); any other node
    // its parent's path, '/' and its own part (a file's disk file name, else
    // the name). Rows' names are taken as they stand: disk operations go
    // through GetDiskPath.
    std::string GetPath(bool bFull) const override;
    // The full path when every name from below the root to this node is one
    // safe path component and the path stays under the submit folder; "" when
    // not (no disk operation then touches it).
    std::string GetDiskPath() const;
    // Loads the whole subtree from ZU_SUBMITAREA in a few queries: folders and
    // files of a submission in node-id order, elsewhere by name; folders before
    // files. Each node id once; rows that name themselves or a descendant as
    // parent, unknown codes and unsubmitted submissions give no node.
    void LoadChildren() override;
    // Deletes the node's ZU_SUBMITAREA row; true also when there is none.
    virtual bool DeleteRecord();
    // Adds (bNew) or updates the node's ZU_SUBMITAREA row: NODE_ID, NAME,
    // NODE_TYPE, PARENT_NODEID, and SUBMITTED for a submission. False for the
    // root and for a node without an id.
    virtual bool SaveRecord(bool bNew);
    // Builds the node's element of the export file, appends it to the parent
    // and hands it back; copies the node's data into the data folder.
    virtual bool WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element) = 0;

    // The nearest fixed ancestor (the node itself not counted); nullptr when none.
    CSubmissionFolder* GetFixedFolder();
    // The node itself for a project, else the nearest project above; nullptr
    // for the root and for a submission placed directly below it.
    CSubmissionProject* GetProject();

    // Deletes every child with its subtree; false when one of them stayed.
    bool DeleteChildren();
    // Deletes a direct child with its whole subtree: its disk data is held,
    // every row that refers to a node of the subtree goes in one transaction
    // (with the project reference and the Work Area marks of an outstanding
    // submission), then the held data is deleted and the node unlinked. The
    // subtree always goes with the node, whatever bDeleteChildren says: its
    // data lies inside the node's folder. False, with nothing changed, when
    // the data cannot be held (E8505 / E8506) or a table fails (E8075).
    bool DeleteChild(CSubmissionNode* pChild, bool bDeleteChildren);

    bool IsFile() const { return m_nNodeType == SUBMIT_NODE_FILE; }
    // The NODE_TYPE text of the row; "" for the root and unknown types.
    std::string GetTypeCode() const;

    int m_nNodeType = 0;
};

// Takes a node out of its parent's child chain without deleting it.
void UnlinkNode(CNode* pNode);
