#pragma once
// The project export without its window: one project of the workspace, its
// Work Area part, its Submitted Area part or both, written as "PROJECT.XML"
// in the node layout with the data files of its nodes into a fresh export
// folder, zipped into the chosen file.

#include <string>
#include <vector>

// The areas a project is in, and that an export takes.
enum : int { PROJECT_AREA_WORK = 1, PROJECT_AREA_SUBMITTED = 2 };

// One entry of the project list: its name and where it exists.
struct CProjectExportEntry {
    std::string strName;
    int nAreas = 0;
};

class CProjectExport {
public:
    // The export folder is the document's Temp folder + "/Export".
    CProjectExport();

    // The projects of the Work Area in tree order (in both areas when the
    // Submitted Area has one of the same name), then those only in the
    // Submitted Area; the first selected. False after E8610 when there is none.
    bool LoadProjects();
    // Applies the entry: the export file becomes the Temp folder's
    // "<name>.ZIP"; a box is enabled and checked when the project is in its
    // area, else disabled and cleared.
    void Select(int nIndex);

    // The Export button: refuses an empty project and no area, asks before
    // replacing a file, then exports ("Export Project completed." or E8609).
    // True when the dialog closes.
    bool OnExport();
    // Writes the zip for m_strProjectName and m_nAreaFlags; false after the
    // failing step's message.
    bool ExportProject();

    std::vector<CProjectExportEntry> m_entries;
    int m_nSelected = -1;
    bool m_bWorkArea = false;
    bool m_bSubmittedArea = false;
    bool m_bWorkEnabled = false;
    bool m_bSubmittedEnabled = false;
    std::string m_strProjectName;
    int m_nAreaFlags = 0;
    std::string m_strExportFolder;
    std::string m_strExportFile;
};
