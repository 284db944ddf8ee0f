#pragma once
// A folder of the Submitted Area, frozen from a work folder with a submission
// or rebuilt by an import: its ZU_SUBMITAREA row (kept by CSubmissionNode), its
// attribute row in ZU_SUBMITFOLDER, and its disk folder, which may hold the
// checklist the folder was submitted with. Also the base of the root, the
// projects and the submissions, which have no attribute row.

#include "SubmissionNode.h"
#include "workarea/NodeInterfaces.h"

#include <string>

class CSubmissionFolder : public CSubmissionNode, public CFolderInterface {
public:
    // A folder (node type 3), not fixed.
    CSubmissionFolder();
    // Folders pass node type 3; the root, projects and submissions their own.
    CSubmissionFolder(int nNodeId, std::string strName, int nNodeType = SUBMIT_NODE_FOLDER);
    ~CSubmissionFolder() override = default;

    // For a folder (type 3) the ZU_SUBMITFOLDER row goes first.
    bool DeleteRecord() override;
    // CSubmissionNode's row, then for a folder its ZU_SUBMITFOLDER row.
    bool SaveRecord(bool bNew) override;
    // The element "folder"; with CHECKLIST_ON its checklist id, and the
    // checklist file copied as ZU_Checklist<id>.XML (E8535 and false, nothing
    // appended, when that fails).
    bool WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element) override;
    // Fills the document with the folder's properties page.
    virtual void WriteSummaryXml(CXmlDocument& doc);
    // The ZU_SUBMITFOLDER row; true also when there is none.
    virtual bool DeleteFolderRecord();
    // Adds (bNew) or edits the ZU_SUBMITFOLDER row, writing NODE_ID only.
    virtual bool SaveFolderRecord(bool bNew);

    // ZU_SUBMITFOLDER: ORIGINAL_NAME (text), ORIGINAL_NODEID, CHECKLIST_ID
    // (long), FROM (byte), CHECKABLE (flag). False without a row; another name
    // reads and writes nothing, yet succeeds.
    bool GetField(const std::string& strColumn, CFieldValue& value) override;
    bool SetField(const std::string& strColumn, const CFieldValue& value) override;

    // Searches among the direct children, without regard to case: a child
    // that is not a file / a folder (type 3) of that name.
    bool FolderExists(const std::string& strName) const;
    CSubmissionFolder* FindFolder(const std::string& strName) const;
    // True when a direct child's name, or a file's disk file name, is strName
    // without regard to case: that name is taken on disk.
    bool IsNameTaken(const std::string& strName) const;
    // Appends every file of the subtree, depth first in child order.
    void GetFiles(CSubmitFileList& list) const;
    // Removes the folder with everything in it; true when it is not there.
    // E8505 and false when it stays.
    bool DeleteDiskFolder();

    // Completes the folder, built by the import with a new node id and the
    // element's name, from a "folder" element of the export format 1 and
    // places it below pParent. The name must be one path component no node of
    // the parent has (E8531); whatever lies at its path is replaced. A row that
    // cannot be written or a checklist that cannot be copied fails it, and what
    // it made goes again (the node is then outside the tree).
    bool ReadExportXml(CSubmissionFolder* pParent, const std::string& strDataFolder, CXmlNode element);
    // The same for the export format "2.0.0.0": nothing is replaced and no
    // checklist is read.
    bool ReadSubmittedFolderXml(CSubmissionFolder* pParent, const std::string& strDataFolder, CXmlNode element);

    bool m_bFixed = false;
};
