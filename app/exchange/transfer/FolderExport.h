#pragma once
// The export of folders and submissions without its window: the chosen
// top-level folders of the Work Area and submissions of the Submitted Area go,
// with everything below them, into one zip: "Export.XML" and the data files of
// the node writers, flat. The export recursion is shared with the project
// export.

#include "XmlDocument.h"

#include <string>
#include <vector>

class CNode;
class CProjectNode;
class CSubmissionNode;

// Writes the node's element below parent (its writer also copies its data file
// into the export folder) and, unless it is a file, its children's below it.
// False at the first writer that fails (its message shown).
bool ExportWorkNode(CXmlNode parent, CProjectNode* pNode, const std::string& strExportFolder);
bool ExportSubmittedNode(CXmlNode parent, CSubmissionNode* pNode, const std::string& strExportFolder);

// One item of the dialog's lists: a child of an area root, chosen or not.
struct CExportItem {
    CNode* pNode = nullptr;
    bool bChosen = false;
};

class CFolderExport {
public:
    // The export folder is the document's Temp folder + "/Export".
    CFolderExport();

    // One item per child of each area root, in tree order, none chosen.
    void LoadItems();
    static void SelectAll(std::vector<CExportItem>& items);
    static void Toggle(CExportItem& item) { item.bChosen = !item.bChosen; }

    // The Export button: refuses an empty file name (E8603) and an empty choice
    // (E8611), asks before replacing a file, runs the export (E8612 after its
    // failure) and says "Export successful!". True when the dialog closes.
    bool OnExport();
    // Writes the zip from the chosen items: the export folder emptied, the
    // description and the data files written into it, zipped into the export
    // file (an old one replaced only by a complete zip), the folder removed.
    // False after the failing step's message.
    bool Export();

    std::string m_strExportFolder;
    std::string m_strExportFile;
    std::vector<CExportItem> m_workItems;
    std::vector<CExportItem> m_submittedItems;
};
