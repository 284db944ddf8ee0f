#pragma once
// The export file of folders and submissions: a zip whose entries lie flat,
// "Export.XML" (the transfer description) beside one data file per exported
// file. Its names, its two layouts, the versions an import accepts, and the
// working folders of the export and the import under the Temp folder.

#include <string>

inline constexpr char EXPORT_XML_FILE[] = "Export.XML";
// Proposed by the save dialog.
inline constexpr char EXPORT_ZIP_DEFAULT_NAME[] = "Export.zip";
inline constexpr char EXPORT_ZIP_FILTER[] = "Zip Files (*.Zip)|*.Zip||";

// The format version of an import before its file is opened, and the one the
// earlier layout (root "export") stands for.
inline constexpr char EXPORT_FORMAT_UNKNOWN[] = "1.0.0.0";
inline constexpr char EXPORT_LAYOUT_VERSION[] = "2.0.0.0";

// The layout of "Export.XML": root "zuroot" (written and read by this
// version) or root "export" (an earlier version's, read only).
enum class EExportLayout { ZuRoot, Export };

// Element and attribute names of one layout.
struct CExportLayoutNames {
    const char* pszRoot;
    const char* pszWorkArea;
    const char* pszSubmitArea;
    const char* pszWorkFolder;
    const char* pszWorkFile;
    const char* pszSubmission;
    const char* pszSubmittedFolder;
    const char* pszSubmittedFile;
    // The attribute that names a submission.
    const char* pszSubmissionName;
};
const CExportLayoutNames& GetLayoutNames(EExportLayout eLayout);

// True when a "zuroot" file of that version may be imported: a version of the
// accepted table ("2.1.0.0"), or the running application's, compared without
// regard to case.
bool IsVersionAccepted(const std::string& strVersion);

// The data files inside the zip, named by the exporting node's id.
std::string WorkDataFileName(int nNodeId);       // "W%d.dat"
std::string SubmittedDataFileName(int nNodeId);  // "S%d.dat"
std::string ChecklistCopyFileName(int nNodeId);  // "ZU_Checklist%d.XML"

// A name as it is compared without regard to case.
std::string FoldName(const std::string& strName);

// The document's Temp folder followed by "/Export" and "/Import"; "" without
// a document.
std::string GetExportFolder();
std::string GetImportFolder();

// True when the file would lie inside the export or the import folder, which
// each run empties (or zips whole).
bool IsInTransferFolder(const std::string& strPath);
