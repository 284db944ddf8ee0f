#pragma once
// The first step of an import: before anything changes, the chosen elements
// are walked as the import will walk them, against the area trees as they
// stand and the elements met before, and every name, data file and limit is
// checked. A hostile or broken file is refused here with nothing changed.
// The walk's rules (which element the import takes where) are shared with the
// importers, so that both see the same elements.

#include "TransferFormat.h"
#include "XmlDocument.h"

#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

class CNode;
class CProjectFolder;
class CSubmissionFolder;

// What an importer makes of an element at its place.
enum class EImportElement { Skipped, WorkFolder, WorkFile, Submission, SubmittedFolder, SubmittedFile };

// A top-level element of an area (bTop) or one below a folder or submission.
// The work importer takes "folder" and "file" at the top in any case and
// below a folder only as written ("work_folder" and "work_file" in any case
// in the export layout); the submitted importer takes submissions at the top
// and their folders and files below them.
EImportElement ClassifyWorkElement(CXmlNode element, EExportLayout eLayout, bool bTop);
EImportElement ClassifySubmittedElement(CXmlNode element, EExportLayout eLayout, bool bTop);

// The longest name an import gives a node: what the Work Area derives from a
// name (temporary copies, names set aside while deleting) still fits a file
// name; and the longest disk path, for the same reason.
inline constexpr std::size_t IMPORT_MAX_NAME_BYTES = 200;
inline constexpr std::size_t IMPORT_MAX_PATH_BYTES = 4000;

class CImportChecks {
public:
    // bChecklistOn: CHECKLIST_ON, which decides whether a submitted folder's
    // checklist copy is read.
    CImportChecks(EExportLayout eLayout, std::string strImportFolder, bool bChecklistOn);

    // One chosen top-level element going into the area root. False at the
    // first refusal (GetPath and GetReason tell it).
    bool CheckWorkElement(CXmlNode element, CProjectFolder* pWorkRoot);
    bool CheckSubmittedElement(CXmlNode element, CSubmissionFolder* pSubmittedRoot);
    // The same below a project of the project import: pProject when it
    // exists, else the one the import will make at strDiskPath; strPath is
    // its path within the area ("/P").
    bool CheckWorkElementBelow(CXmlNode element, CProjectFolder* pProject, const std::string& strPath,
                               const std::string& strDiskPath);
    bool CheckSubmittedElementBelow(CXmlNode element, CSubmissionFolder* pProject, const std::string& strPath,
                                    const std::string& strDiskPath);
    // Nodes the caller makes besides the elements' (a project node).
    void AddNewNodes(int nWork, int nSubmitted)
    {
        m_nNewWorkNodes += nWork;
        m_nNewSubmittedNodes += nSubmitted;
    }
    // After the elements: each area has a free node id for every node the
    // import may make.
    bool CheckNodeIds();

    // The refused element's path within its area ("/A/b.txt") and the reason;
    // both empty before a refusal.
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetReason() const { return m_strReason; }
    // The text shown for the refusal: the path and the reason on two lines
    // (the reason alone when it names no element).
    std::string GetMessage() const;

    int GetNewWorkNodes() const { return m_nNewWorkNodes; }
    int GetNewSubmittedNodes() const { return m_nNewSubmittedNodes; }

private:
    // A folder or file of an area as the import will find it: an existing
    // node, or one that an element met before makes.
    struct CPlanNode {
        CNode* pNode = nullptr;
        bool bFolder = true;
        bool bMergeable = true;  // a folder the importer may merge into
        std::string strPath;
        std::string strDiskPath;
        bool bIndexed = false;
        // Children by folded name (the first of a name, as the importer finds
        // them) and the folded names taken on disk or by a node.
        std::unordered_map<std::string, CPlanNode*> children;
        std::unordered_set<std::string> taken;
    };

    CPlanNode* PlanFor(CNode* pNode, bool bWorkArea);
    CPlanNode* PlanBelow(CNode* pProject, bool bWorkArea, const std::string& strPath, const std::string& strDiskPath);
    void Index(CPlanNode& folder, bool bWorkArea);
    CPlanNode* AddNew(CPlanNode& parent, const std::string& strName, bool bFolder);
    bool Refuse(const std::string& strPath, const std::string& strReason);
    bool CheckName(const CPlanNode& parent, const std::string& strName, const std::string& strPath);
    bool CheckDataFile(const std::string& strPath, const std::string& strFileName);
    bool CheckWork(CXmlNode element, CPlanNode& parent, bool bTop);
    bool CheckSubmitted(CXmlNode element, CPlanNode& parent, bool bTop);
    bool CheckSubmittedContent(CXmlNode element, CPlanNode& parent);

    EExportLayout m_eLayout;
    const CExportLayoutNames& m_names;
    std::string m_strImportFolder;
    bool m_bChecklistOn;
    std::deque<CPlanNode> m_plan;
    std::unordered_map<const CNode*, CPlanNode*> m_byNode;
    std::unordered_map<std::string, CPlanNode*> m_newProjects;
    std::set<int> m_workIds;
    std::set<int> m_submittedIds;
    std::set<int> m_checklistIds;
    int m_nNewWorkNodes = 0;
    int m_nNewSubmittedNodes = 0;
    std::string m_strPath;
    std::string m_strReason;
};
