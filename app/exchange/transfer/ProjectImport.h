#pragma once
// The project import without its window: opening a project export file
// (unpacked into the Temp folder's "Import"), telling its layout, checking
// its version and names, and one run that merges the project into the
// checked areas with its log. A run first checks the whole file against the
// areas as they stand (a hostile or broken file is refused with nothing
// changed); then it imports node by node, each node whole or not at all,
// asking about what exists. A failure ends the run where it is.

#include "FolderImport.h"
#include "ProjectFormat.h"
#include "submitted/SubmissionReplace.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CImportUnit;
class CNode;
class CProjectFolder;
class CSubmissionFolder;

class CProjectImport : public CFolderImport {
public:
    CProjectImport();

    // Empties the import folder, unpacks the file, loads "PROJECT.XML", tells
    // its layout and reads the project and its areas (the boxes). False after
    // the failing step's message (the dialog then closes).
    bool Open(const std::string& strFile);
    bool IsTableLayout() const { return m_bTableLayout; }

    // The Import button. Without a checked box it shows why and returns false
    // with nothing begun (m_bRan stays false). Otherwise the one run of the
    // dialog: true when it completed ("Project import successful.").
    bool ImportProject();

    // The node layout: one element and everything below it. False ends the run.
    bool MergeWorkNode(CXmlNode element, CProjectFolder* pParent);
    bool MergeSubmittedNode(CXmlNode element, CSubmissionFolder* pParent);

    // The project as the file names it, and the boxes.
    std::string m_strProject;
    bool m_bWorkArea = false;
    bool m_bSubmittedArea = false;
    bool m_bWorkEnabled = false;
    bool m_bSubmittedEnabled = false;
    // The answer to the profile question of the last existing project.
    bool m_bProfileAnswer = false;
    // Set once the run has begun: there is one per dialog.
    bool m_bRan = false;

    // The table layout's row readers and finders (one row of texts each).
    static CProjectRow ReadProjectRefRow(const CProjectTable& table);
    const CProjectRow* FindWorkFileRow(long long nNodeId) const;
    const CProjectRow* FindSubmitFileRow(long long nNodeId) const;
    const CProjectRow* FindSubmissionRefRow(long long nNodeId) const;

private:
    // One row of an area table that the run handled, by its place.
    struct CEntry {
        long long nOldId = 0;
        CNode* pNode = nullptr;  // nullptr: a submission skipped
        bool bImported = false;
    };
    struct CEntries {
        std::vector<CEntry> entries;
        std::unordered_map<long long, std::size_t> firstByOldId;
        void Add(long long nOldId, CNode* pNode, bool bImported);
        const CEntry* Find(long long nOldId) const;
    };

    bool OpenNodeLayout(CXmlNode root);
    bool OpenTableLayout(CXmlNode root);
    bool RefuseAtOpening(const std::string& strText);
    bool Refused(const std::string& strPath, const std::string& strReason);

    // ---- node layout ----
    bool RunNodeLayout();
    bool CheckNodeLayout(CXmlNode workProject, CXmlNode submittedProject);
    bool MergeWorkProject(CXmlNode element, CProjectFolder* pRoot);
    bool MergeSubmittedProject(CXmlNode element, CSubmissionFolder* pRoot);

    // ---- table layout ----
    bool RunTableLayout();
    bool RunTablePasses();
    bool CheckTableLayout(bool bNeedReference);
    bool CheckWorkRows();
    bool CheckSubmittedRows();
    bool ImportReference();
    // Keeps the profile file a unit's reader may replace: put back when the
    // unit fails or the program ends before its commit, removed once it is
    // committed. A profile or profile folder made new goes again.
    static bool KeepProfile(CImportUnit& unit, const std::string& strProfile);
    bool WorkPass();
    bool SubmittedPass();
    bool RecipientPass();
    bool DependencyPass();
    bool BillPass();
    bool WorkRow(const CProjectRow& row);
    bool SubmittedRow(const CProjectRow& row);
    // Ends a table-layout run after a failure: "Project import failed.".
    bool Failed();
    const CProjectTable& Table(EProjectTable eTable) const { return m_tables[static_cast<std::size_t>(eTable)]; }

    // Children of a node by folded name: folders by name, files by disk file name.
    CNode* FindFolderChild(CNode* pParent, const std::string& strName, bool bWorkArea);
    CNode* FindFileChild(CNode* pParent, const std::string& strFileName, bool bWorkArea);
    void RememberChild(CNode* pParent, CNode* pChild, bool bWorkArea);
    struct CChildren {
        std::unordered_map<std::string, CNode*> folders;
        std::unordered_map<std::string, CNode*> files;
    };
    CChildren& ChildrenOf(CNode* pParent, bool bWorkArea);

    bool m_bTableLayout = false;
    CProjectTable m_tables[PROJECT_TABLE_COUNT];
    CEntries m_work;
    CEntries m_submitted;
    std::unordered_map<CNode*, CChildren> m_children;
    // The submissions the table layout's run sets aside: each goes for good
    // once every pass is done, and comes back when one fails.
    std::vector<std::unique_ptr<CSubmissionReplacement>> m_replacements;
};
