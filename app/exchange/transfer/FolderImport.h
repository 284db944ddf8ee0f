#pragma once
// The import of folders and submissions without its window: opening an
// export file (unpacked into the Temp folder's "Import"), the lists of its
// top-level folders and submissions, and one run over the chosen ones with
// its result log. A run first checks every chosen element (a hostile or
// broken file is refused with nothing changed), then imports element by
// element, asking about what exists through the questions it is given; each
// node goes in whole or not at all, and a failure ends the run where it is.

#include "ImportQuestions.h"
#include "TransferFormat.h"
#include "XmlDocument.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CNode;
class CProjectDoc;
class CProjectFolder;
class CSubmission;
class CSubmissionDoc;
class CSubmissionFolder;
class CSubmissionReplacement;

// One item of the dialog's lists: the element it stands for and its text.
struct CImportItem {
    std::string strText;
    CXmlNode element;
    bool bChosen = true;
};

class CFolderImport {
public:
    // The import folder is the document's Temp folder + "/Import".
    CFolderImport();

    // Empties the import folder, unpacks the file into it, loads "Export.XML",
    // reads its layout and version and lists its items, all chosen. False
    // after the message of the failing step (the dialog then closes).
    bool Open(const std::string& strFile);
    bool HasItems() const { return !m_workItems.empty() || !m_submittedItems.empty(); }

    // One run over the chosen items: E8604 when there is none. Refused in its
    // first step, it shows why and the area's message and changes nothing.
    // Otherwise the Work Area items, then the Submitted Area items; a failing
    // item ends the run with the area's message, what came before staying
    // imported. True when every item was imported ("Import successful!").
    bool Run();

    // The importers of the two layouts: the element below pParent. A folder's
    // and a submission's children follow. False when the run must end (its
    // message shown, or the user cancelled a question).
    bool ImportWorkNode(CXmlNode element, CProjectFolder* pParent);
    bool ImportSubmittedNode(CXmlNode element, CSubmissionFolder* pParent);
    bool ImportWorkNode2(CXmlNode element, CProjectFolder* pParent);
    bool ImportSubmittedNode2(CXmlNode element, CSubmissionFolder* pParent);

    // Appends a line (ending in "\r\n") to the log and tells the listener.
    void AppendLog(const std::string& strText);

    // Asks the overwrite questions; without one every question is cancelled.
    CImportQuestions* m_pQuestions = nullptr;
    // Called after each change of the log.
    std::function<void()> m_onLogChanged;

    CImportAnswers m_answers;
    std::string m_strImportFolder;
    std::string m_strFile;
    std::string m_strFormatVersion = EXPORT_FORMAT_UNKNOWN;
    EExportLayout m_eLayout = EExportLayout::ZuRoot;
    std::string m_strLog;
    // The largest "Export.XML" read (the configuration's limit).
    long long m_nMaxXmlBytes;
    CXmlDocument m_doc;
    std::vector<CImportItem> m_workItems;
    std::vector<CImportItem> m_submittedItems;

protected:
    // Also the project import's, below its project nodes.
    bool ImportWork(CXmlNode element, CProjectFolder* pParent, EExportLayout eLayout);
    bool ImportSubmitted(CXmlNode element, CSubmissionFolder* pParent, EExportLayout eLayout);
    bool ImportWorkFolder(CXmlNode element, CProjectFolder* pParent, EExportLayout eLayout);
    bool ImportWorkFile(CXmlNode element, CProjectFolder* pParent, EExportLayout eLayout);
    bool ImportChecklist(CXmlNode element, CProjectFolder* pFolder);
    bool ImportSubmission(CXmlNode element, CSubmissionFolder* pRoot, EExportLayout eLayout);
    bool ImportSubmittedFolder(CXmlNode element, CSubmissionFolder* pParent, EExportLayout eLayout);
    bool ImportSubmittedFile(CXmlNode element, CSubmissionFolder* pParent, EExportLayout eLayout);
    bool ReadExistingFolder(CProjectFolder* pFolder, CProjectFolder* pParent, CXmlNode element,
                            EExportLayout eLayout, bool bOverwrite);
    bool ReadExistingFile(CProjectDoc* pFile, CProjectFolder* pParent, CXmlNode element, EExportLayout eLayout);
    // Sets the existing submission aside for the one that replaces it (the
    // replacement is active afterwards); false when it stays.
    bool SetAsideSubmission(CSubmissionReplacement& replacement, CSubmission* pSubmission);
    // Puts a submission set aside back in place of its partial replacement.
    bool PutBackSubmission(CSubmissionReplacement& replacement);
    // Ends the node's part of the run: the log says where it stopped.
    bool Stopped(const std::string& strPath);
    bool Terminated();

private:
    void ListItems(CXmlNode root);
    bool CheckChosen(CProjectFolder* pWorkRoot, CSubmissionFolder* pSubmittedRoot);

    // The first child of a name (without regard to case), as the tree's own
    // search finds it, kept in an index per parent for the run.
    CNode* FindExisting(CNode* pParent, const std::string& strName);
    void Remember(CNode* pParent, CNode* pChild);

    std::unordered_map<CNode*, std::unordered_map<std::string, CNode*>> m_childIndex;
};
