#pragma once
// The folder node of the Work Area: a folder on disk inside a project (or,
// without projects, below the root), with its ZU_WORKAREA row (kept by
// CProjectNode) and its attribute row in ZU_WorkFolder. A fixed folder is made
// from a folder definition of the service (ZU_Folder) or a template folder; a
// subfolder is made by the user. Also the base of the project and of the root,
// which have no attribute row.

#include "ProjectNode.h"

#include <string>
#include <vector>

class CChecklist;
class CSubmissionFolder;
struct CSubmittedCopy;

// Filters of CProjectFolder::GetFiles.
enum : int {
    WORK_FILES_ALL = 0,          // every file
    WORK_FILES_SELECTED = 1,     // selected files (all while the check boxes are off)
    WORK_FILES_SUBMITTABLE = 2,  // files that may go into a new submission
    WORK_FILES_OUTSTANDING = 3,  // the same tests, files of an outstanding submission
};

// Filters of CProjectFolder::GetFolders.
enum : int {
    WORK_FOLDERS_ALL = 0,
    WORK_FOLDERS_SELECTED = 1,
};

// The checklist file of a frozen folder.
inline constexpr char CHECKLIST_FILE_NAME[] = "ZU_Checklist.XML";

class CProjectFolder : public CProjectNode, public CFolderInterface {
public:
    // A subfolder (node type 2, not fixed).
    CProjectFolder();
    // Folders pass node type 2; the project and the root their own.
    CProjectFolder(int nNodeId, std::string strName, int nNodeType);
    // CProjectNode's copy and the fixed flag; linked nowhere.
    CProjectFolder(const CProjectFolder& other);
    ~CProjectFolder() override = default;

    // CProjectNode's row, then for a folder (type 2) its ZU_WorkFolder row.
    bool SaveRecord(bool bNew) override;
    // Without bMarkDeleted a folder's ZU_WorkFolder row goes first; a delete that
    // only marks the node keeps it.
    bool DeleteRecord(bool bMarkDeleted) override;
    // The folder's "submit_folder" element of the submission manifest: its
    // files and the child folders holding one, then its checklist. Written for
    // a check, the selected files go; otherwise the files marked with the
    // submission. False (nothing handed out) when a table cannot be read.
    bool WriteSubmissionXml(CXmlDocument& doc, CXmlNode& element, CSubmission* pSubmission,
                            CProjectFolder* pTopFolder, bool bForCheck) override;
    // The element "folder" (with the checklist's element first, when CHECKLIST_ON
    // and the folder has one); always true. The export folder is not used.
    bool WriteExportXml(const std::string& strExportFolder, CXmlNode parent, CXmlNode& element) override;
    // The element "folder" of the current export format: with bNew the folder is
    // created on disk, inserted below pParent and its rows added; with bNew or
    // bUpdate its attributes are read; hint 1127 (bNew) or 1126.
    virtual bool ReadExportXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element,
                               bool bNew, bool bUpdate);
    // The same for the element "work_folder" of the format "2.0.0.0".
    virtual bool ReadWorkFolderXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element,
                                   bool bNew, bool bUpdate);
    // The ZU_WorkFolder row; true also when there is none.
    virtual bool DeleteFolderRecord();
    // Adds (bNew) or edits the ZU_WorkFolder row, writing NODE_ID only.
    virtual bool SaveFolderRecord(bool bNew);
    // Fills the document with the folder's properties page; returns 0.
    virtual int WriteSummaryXml(CXmlDocument& doc);

    // ZU_WorkFolder: ORIGINAL_NAME (text), FROM (byte), CHECKABLE (short 1/0),
    // ORIGINAL_NODEID, CHECKLIST_ID (long).
    bool GetField(const std::string& strColumn, CFieldValue& value) override;
    bool SetField(const std::string& strColumn, const CFieldValue& value) override;

    // Searches among the direct children. Files by their disk file name, folders
    // by their node name, both without regard to case.
    bool FileExists(const std::string& strFileName) const;
    CProjectDoc* FindFile(const std::string& strFileName) const;
    bool FolderExists(const std::string& strName) const;
    CProjectFolder* FindFolder(const std::string& strName) const;
    // Whether a file named strName may be put at strTarget in this folder: only
    // a work file of that name gives way (pExisting, nullptr when there is
    // none), and only as a plain file. A folder node of the name, or anything
    // else on disk there (a folder, a link, a file the tree does not show), is
    // the user's and refuses with a message that begins with pszUnable.
    bool MayPlaceFile(const std::string& strName, const std::string& strTarget, const char* pszUnable,
                      CProjectDoc*& pExisting) const;
    // "A\B\plan.dwg": folder A, its folder B, its file plan.dwg ('/' also
    // separates). A path that begins with the separator is taken as a file name.
    CProjectDoc* FindFileByPath(const std::string& strPath) const;
    // True for a fixed folder none of whose child folders is fixed.
    bool IsLowestFixedFolder() const;

    // Appends the work files that pass the filter (WORK_FILES_*), in child order;
    // folders are descended into when bRecursive.
    void GetFiles(CWorkFileList& list, bool bRecursive, int nFilter);
    // Appends child folders (type 2; projects are neither listed nor descended):
    // every one (0) or the selected ones (1); with bRecursive each folder's
    // result follows it.
    void GetFolders(CWorkFolderList& list, bool bRecursive, int nFilter);
    // Selects (and saves) every file of the subtree that is not marked.
    void SelectAllFiles();

    // Creates below this node the fixed folders of the active, current,
    // automatically created definitions of ZU_Folder whose PARENT_NODEID is the
    // id, each with its sub-definitions (depth first, by SORT_ORDER).
    void CreateFixedFolders(int nDefParentId);
    // Deletes the folder on disk with everything in it; E8505 and false on failure.
    bool DeleteDiskFolder();
    // Removes every row below this folder (with the files' parked copies), for a
    // folder whose node has left the tree. Silent on a database error.
    void PurgeChildRecords();
    // Removes what a purged node of that ZU_WORKAREA type keeps besides its own
    // row: a folder's rows below it and its folder row, a file's parked copy
    // and its file row. Silent on a database error.
    static void PurgeNodeRecords(int nNodeId, const std::string& strName, const std::string& strType);

    // The checklists this fixed folder may take, in CHECKLIST_ID order. Throws
    // CTextError ("Folder Error:...") for a subfolder or a fixed folder without
    // its origin id; a database error shows E8075 and is passed on as CDbException.
    void GetChecklistIds(std::vector<int>& ids);
    bool IsChecklistAllowed(int nChecklistId);
    bool HasChecklists();
    // CHECKLIST_ID 0 and every file of the subtree without its checklist item.
    void ClearChecklist();
    // Fills the checklist with the folder's id, its items and the files assigned
    // to each item. Errors are passed on as in GetChecklistIds.
    void LoadChecklist(CChecklist& checklist);
    // Repairs the assignments of the subtree's files; false when an item that
    // takes one file has more than one.
    bool VerifyChecklistAssignments();
    // Writes the folder's checklist file (an empty document without a checklist).
    bool WriteChecklistXml(const std::string& strFilePath);

    // Outstanding submissions.
    // Clears the marks of submission nSubId in the subtree and on the folder
    // (another submission's marks stay); with bRemoveSubmitted the files it
    // unmarked and the folders left empty are deleted for good.
    bool ClearCurrentSub(int nSubId, bool bRemoveSubmitted);
    // True when a file of the subtree is marked.
    bool HasCurrentSubFiles();
    // Appends the topmost nodes of the subtree marked with the submission node's id.
    void GetSubmissionFolders(const CNode* pSubmission, CWorkNodeList& list);
    // Freezes the folder into a new submitted folder below pTarget, with the
    // part of its subtree that holds files marked for the submission at or
    // above pTarget: each such file as a read-only copy (written under a
    // temporary name, then renamed) with its rows. Runs inside the caller's
    // transaction and records in `made` what it made, so that a caller that
    // rolls back can remove it (UndoSubmittedCopy). True also when nothing is
    // marked; false, its message shown, at the first disk step or row that fails.
    bool CopyToSubmittedArea(CSubmissionFolder* pTarget, CSubmittedCopy& made);

    bool m_bFixed = false;
};
