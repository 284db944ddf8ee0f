/*
 * Supplies the names and checks that the export and the import have in common: element names per
 * layout, the version test, data file names and the two working folders. The folder functions look
 * up the open document at each call, so their result changes with it and is "" while none is open.
 * IsInTransferFolder builds on both of them and treats such an empty folder as no match.
 */
#include "TransferFormat.h"

#include "PalodinDoc.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "workarea/ProjectNode.h"

#include <QString>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const CExportLayoutNames kZuRootNames{"zuroot", "work_area", "submit_area", "folder", "file",
                                      "submission", "folder", "file", "reference_no"};
const CExportLayoutNames kExportNames{"export", "work_area", "submitted_area", "work_folder", "work_file",
                                      "submission", "submitted_folder", "submitted_file", "name"};

// The versions of other installations whose files this one reads.
const char* const kAcceptedVersions[] = {"2.1.0.0"};

std::string TempSubfolder(const char* pszName)
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr || pDoc->m_strTempFolder.empty())
        return std::string();
    return pDoc->m_strTempFolder + "/" + pszName;
}

}  // namespace

const CExportLayoutNames& GetLayoutNames(EExportLayout eLayout)
{
    return eLayout == EExportLayout::Export ? kExportNames : kZuRootNames;
}

bool IsVersionAccepted(const std::string& strVersion)
{
    for (const char* pszVersion : kAcceptedVersions)
        if (EqualsNoCase(strVersion, pszVersion))
            return true;
    return EqualsNoCase(strVersion, GetAppVersion());
}

std::string WorkDataFileName(int nNodeId)
{
    return StrFormat("W%d.dat", nNodeId);
}

std::string SubmittedDataFileName(int nNodeId)
{
    return StrFormat("S%d.dat", nNodeId);
}

std::string ChecklistCopyFileName(int nNodeId)
{
    return StrFormat("ZU_Checklist%d.XML", nNodeId);
}

std::string FoldName(const std::string& strName)
{
    return QString::fromStdString(strName).toCaseFolded().toStdString();
}

std::string GetExportFolder()
{
    return TempSubfolder("Export");
}

std::string GetImportFolder()
{
    return TempSubfolder("Import");
}

bool IsInTransferFolder(const std::string& strPath)
{
    if (strPath.empty())
        return false;
    std::error_code ec;
    // weakly_canonical resolves links and ".." in the part of the path that exists, so a file that
    // has yet to be written can be tested too.
    const fs::path path = fs::weakly_canonical(fs::absolute(strPath, ec), ec);
    for (const std::string& folder : {GetExportFolder(), GetImportFolder()}) {
        // An empty root has no components that could differ, so the loop below would count any
        // path as inside it.
        if (folder.empty())
            continue;
        const fs::path root = fs::weakly_canonical(folder, ec);
        auto it = path.begin();
        bool bInside = true;
        // Compares whole components, not characters: for the root /t/Export, the path
        // /t/Export/x.zip is inside, while /t/Exports/x.zip differs at the last root component.
        // The root itself counts as inside.
        for (auto part = root.begin(); part != root.end(); ++part, ++it)
            if (it == path.end() || *it != *part) {
                bInside = false;
                break;
            }
        if (bInside)
            return true;
    }
    return false;
}
