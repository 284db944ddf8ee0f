// Taking the original out of a signed work file. The signer extracts into a
// private folder; the name it reports must be one plain name of a regular file
// there. Only a work file of that name may give way to it; a folder node of the
// name, or anything else on disk there, refuses the extraction with a message.
// Nothing changes before the user has answered; then the signed file and the
// work file replaced are moved aside, the original is moved into place, and the
// rows change in one transaction. A failure at any step puts everything back.

#include "ProjectDoc.h"

#include "AppConfig.h"
#include "Database.h"
#include "DbAccess.h"
#include "DigitalSigner.h"
#include "PalodinDoc.h"
#include "ProjectFolder.h"
#include "ProjectManager.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

ExtractMoveHook g_moveHook;

bool Move(const std::string& from, const std::string& to)
{
    if (g_moveHook && !g_moveHook(from, to))
        return false;
    return MoveDiskObject(from, to);
}

// The extraction's own folder, in the document's Temp folder (beside the work
// folder, so the moves stay on one file system), removed with what is left in it.
class CExtractFolder {
public:
    CExtractFolder()
    {
        const CPalodinDoc* pDoc = GetWorkDocument();
        std::error_code ec;
        const fs::path base = pDoc != nullptr && !pDoc->m_strTempFolder.empty() ? fs::path(pDoc->m_strTempFolder)
                                                                                  : fs::temp_directory_path(ec);
        std::string pattern = (base / "extractXXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
            if (::mkdir((m_path + "/out").c_str(), 0700) != 0)
                m_path.clear();
        }
    }
    ~CExtractFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    CExtractFolder(const CExtractFolder&) = delete;
    CExtractFolder& operator=(const CExtractFolder&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    std::string Out() const { return m_path + "/out"; }
    std::string Aside(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The original's name: the first field of the signer's text, "key = name".
bool ExtractedName(const std::string& strResult, std::string& strName)
{
    const std::size_t semicolon = strResult.find(';');
    if (semicolon == std::string::npos)
        return false;
    const std::string first = strResult.substr(0, semicolon);
    const std::size_t equals = first.find('=');
    if (equals == std::string::npos)
        return false;
    strName = Trim(first.substr(equals + 1));
    return true;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The disk moves of one extraction, undone in reverse order on a failure.
class CDiskSteps {
public:
    ~CDiskSteps()
    {
        if (m_bKeep)
            return;
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            MoveDiskObject(it->second, it->first);
    }
    bool Move(const std::string& from, const std::string& to)
    {
        if (!::Move(from, to))
            return false;
        m_steps.emplace_back(from, to);
        return true;
    }
    void Keep() { m_bKeep = true; }

private:
    std::vector<std::pair<std::string, std::string>> m_steps;
    bool m_bKeep = false;
};

// The rows of a work file that the original replaces: what a delete of the
// node removes with it (its recipients, bill and checklist item by the
// switches, its dependency group, its file row and its node row).
bool RemoveReplacedRows(CProjectDoc* pFile)
{
    CAppConfig& config = GetWorkConfig();
    if (config.IsRecipientOn() && !pFile->RemoveAllRecipients())
        return false;
    if (config.IsBillingOn() && !pFile->SetPayment(0.0, std::string()))
        return false;
    if (config.IsChecklistOn())
        pFile->SetChecklistItemId(std::string());  // throws on a table error
    LeaveDependencyGroup(pFile);
    return pFile->DeleteFileRecord() && pFile->DeleteRecord(false);
}

} // namespace

void SetExtractMoveHook(ExtractMoveHook hook)
{
    g_moveHook = std::move(hook);
}

bool CProjectDoc::ExtractOriginalFile(bool bRemoveSigned, bool bOverwrite)
{
    auto* pFolder = static_cast<CProjectFolder*>(m_pParent);
    if (pFolder == nullptr)
        return false;
    const std::string strSigned = GetPath(true);
    const std::string strFolder = pFolder->GetPath(true);

    std::unique_ptr<CDigitalSigner> pSigner = CreateDigitalSigner(GetSignerBinFolder());
    if (!pSigner) {
        ShowMessage(SIGNER_NOT_INSTALLED_TEXT, MB_OK);
        return false;
    }
    CExtractFolder work;
    if (!work.IsValid())
        return false;
    std::string strResult;
    const bool bExtracted = pSigner->ExtractFile(strSigned, work.Out(), 0, strResult);
    pSigner.reset();
    // The signer has shown what went wrong.
    if (!bExtracted || IsSignerErrorText(strResult))
        return false;

    // The name comes from outside: one plain name of a file the signer wrote.
    std::string strName;
    if (!ExtractedName(strResult, strName) || !IsSafePathComponent(strName) ||
        !IsRegularFile(work.Out() + "/" + strName) || EqualsNoCase(strName, m_strFileName))
        return false;
    const std::string strTarget = strFolder + "/" + strName;
    CProjectDoc* pExisting = nullptr;
    if (!pFolder->MayPlaceFile(strName, strTarget, "Unable to extract the original file.", pExisting))
        return false;
    const std::string strExisting = pExisting != nullptr ? pExisting->GetDiskPath() : std::string();
    if (pExisting != nullptr) {
        if (!bOverwrite &&
            ShowMessage("Original file already exists, do you want to overwrite?", MB_OKCANCEL | MB_ICONQUESTION) !=
                IDOK)
            return false;
        if (pExisting->GetCurrentSub() != 0) {
            ShowMessage(StrFormat("E8522 - %s is readonly, unable to carry out any operation on it.",
                                  pExisting->m_strName.c_str()),
                        MB_OK);
            return false;
        }
    }

    CDiskSteps disk;
    if (bRemoveSigned && !disk.Move(strSigned, work.Aside("signed"))) {
        ShowMessage("E8458 - Unable to overwrite the signed file.", MB_OK);
        return false;
    }
    // The work file replaced goes under its own spelling of the name.
    if (pExisting != nullptr && GetDiskEntry(strExisting) == DiskEntry::File && !disk.Move(strExisting, work.Aside("replaced")))
        return false;
    if (!disk.Move(work.Out() + "/" + strName, strTarget))
        return false;

    // The rows, in one transaction; the tree follows once it is committed.
    const std::string strOldName = m_strName;
    const std::string strOldFileName = m_strFileName;
    std::vector<std::pair<CProjectDoc*, int>> groups;
    if (pExisting != nullptr) {
        CWorkFileList others;
        pExisting->GetDependentFiles(others);
        groups.emplace_back(pExisting, pExisting->m_nDependId);
        for (CProjectDoc* pOther : others)
            groups.emplace_back(pOther, pOther->m_nDependId);
    }
    CProjectDoc* pNew = nullptr;
    bool bRows = false;
    try {
        CTransaction transaction(DocDatabase());
        bRows = pExisting == nullptr || RemoveReplacedRows(pExisting);
        if (bRows && bRemoveSigned) {
            m_strName = strName;
            m_strFileName = strName;
            bRows = SaveRecord(false) && SaveFileRecord(false);
        } else if (bRows) {
            const int nNodeId = CProjectManager::GetNextNodeId();
            if (nNodeId == 0) {
                ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
                bRows = false;
            } else {
                pNew = new CProjectDoc(*this);
                pNew->m_nNodeId = nNodeId;
                pNew->m_strName = strName;
                pNew->m_strFileName = strName;
                pFolder->InsertChild(pNew, pFolder->GetLastChild(true));
                bRows = pNew->SaveRecord(true) && pNew->SaveFileRecord(true);
                if (bRows) {
                    pNew->SetOrgFileName(GetOrgFileName());
                    pNew->SetOrgLastUpdate(GetOrgLastUpdate());
                    pNew->SetOrgUri(GetOrgUri());
                    pNew->SetOrgFormType(GetOrgFormType());
                    pNew->SetUpToDate(IsUpToDate());
                }
            }
        }
        if (bRows)
            transaction.Commit();
    } catch (const std::exception&) {
        bRows = false;
    }
    if (!bRows) {
        m_strName = strOldName;
        m_strFileName = strOldFileName;
        for (const auto& [pFile, nDependId] : groups)
            pFile->m_nDependId = nDependId;
        if (pNew != nullptr)
            pFolder->RemoveChild(pNew);
        return false;
    }
    disk.Keep();

    if (pExisting != nullptr) {
        UpdateWorkViews(HINT_WORK_NODE_REMOVING, pExisting);
        pFolder->RemoveChild(pExisting);
    }
    if (bRemoveSigned)
        UpdateWorkViews(HINT_WORK_NODE_CHANGED, this);
    else
        UpdateWorkViews(HINT_WORK_NODE_INSERTED, pNew);
    return true;
}
