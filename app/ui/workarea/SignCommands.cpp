/*
 * Turns the Work Area's selection into a list of file ids and hands the files to the document for
 * signing or extraction. Both commands collect ids, resolve them to files, confirm in the dialog,
 * resolve again and then start the work; signing also validates the forms and resolves once more
 * before the dialog. Only the ids last through a command, as the list of pointers is rebuilt at
 * each resolve. One file with a current submission, found at either stage, stops the whole
 * command.
 */
#include "SignCommands.h"

#include "FrameInterface.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WorkTreeCommands.h"
#include "dialogs/DigitalSignatureDlg.h"
#include "frame/CommandIds.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <unordered_set>

namespace {

// Compared without regard to case, so "a.ENT" counts as well as "a.ent".
constexpr char kSignedExtension[] = "ent";

CProjectNode* AsWork(CNode* pNode)
{
    return static_cast<CProjectNode*>(pNode);
}

// The root is no container here, so selecting it adds no files.
bool IsContainer(const CProjectNode* pNode)
{
    return pNode->m_nNodeType == WORK_NODE_PROJECT || pNode->m_nNodeType == WORK_NODE_FOLDER;
}

// Each file once: a file selected with its folder would otherwise be signed
// twice, its rows renamed for a signed file that does not exist.
class CFileCollector {
public:
    // Empties the caller's list at once and writes straight into it, so the list has to outlive
    // the collector.
    explicit CFileCollector(std::vector<int>& ids) : m_ids(ids) { m_ids.clear(); }
    // False when the file belongs to an outstanding submission.
    bool Add(CProjectDoc* pFile, bool bSignedOnly)
    {
        // Tested before the extension, so in an extraction a file of an outstanding submission
        // refuses the command even if it is not a signed file.
        if (pFile->GetCurrentSub() != 0)
            return false;
        // Passing over an unsigned file is no failure; the collecting goes on.
        if (bSignedOnly && !EqualsNoCase(GetFileExtension(pFile->m_strFileName), kSignedExtension))
            return true;
        // The set drops repeats while the vector keeps the order in which files were first met.
        if (m_seen.insert(pFile->m_nNodeId).second)
            m_ids.push_back(pFile->m_nNodeId);
        return true;
    }

private:
    std::vector<int>& m_ids;
    std::unordered_set<int> m_seen;
};

}  // namespace

CSignCommands::CSignCommands(CWorkTreeCommands& commands) : m_commands(commands)
{
    m_commands.On(ID_SIGN, [this] { OnSign(); });
    m_commands.On(ID_EXTRACT_ORIGINAL_FILE, [this] { OnExtractOriginalFile(); });
}

bool CSignCommands::CollectForSign(std::vector<int>& ids)
{
    CFileCollector collector(ids);
    for (CNode* pNode : m_commands.ResolveSelection()) {
        CProjectNode* pWork = AsWork(pNode);
        std::vector<CProjectDoc*> files;
        if (pWork->IsFile()) {
            files.push_back(static_cast<CProjectDoc*>(pWork));
        } else if (IsContainer(pWork)) {
            // The files directly inside; those of subfolders are not taken.
            for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                if (AsWork(pChild)->IsFile())
                    files.push_back(static_cast<CProjectDoc*>(pChild));
        }
        for (CProjectDoc* pFile : files)
            if (!collector.Add(pFile, false)) {
                // The ids collected before the refusal stay in the list, so a caller must not use
                // it after false.
                ShowMessage(WORK_E8451_TEXT, MB_OK);
                return false;
            }
    }
    // Reached, for instance, when only folders without files of their own are selected.
    if (ids.empty()) {
        ShowMessage(WORK_E8452_TEXT, MB_OK);
        return false;
    }
    return true;
}

bool CSignCommands::CollectForExtract(std::vector<int>& ids)
{
    CFileCollector collector(ids);
    for (CNode* pNode : m_commands.ResolveSelection()) {
        CProjectNode* pWork = AsWork(pNode);
        CWorkFileList files;
        if (pWork->IsFile())
            files.push_back(static_cast<CProjectDoc*>(pWork));
        else if (IsContainer(pWork))
            static_cast<CProjectFolder*>(pWork)->GetFiles(files, true, WORK_FILES_ALL);
        // The collector filters by extension, so a folder of mixed files gives just its signed
        // ones.
        for (CProjectDoc* pFile : files)
            if (!collector.Add(pFile, true)) {
                ShowMessage(WORK_E8527_TEXT, MB_OK);
                return false;
            }
    }
    if (ids.empty()) {
        ShowMessage(WORK_E8453_TEXT, MB_OK);
        return false;
    }
    return true;
}

bool CSignCommands::ResolveFiles(const std::vector<int>& ids, const char* pszReadOnly, const char* pszGone,
                                 std::vector<CProjectDoc*>& files)
{
    // The list counts only when the answer is true; after false it may hold the files found before
    // the failing one.
    files.clear();
    for (CNode* pNode : m_commands.ResolveIds(ids)) {
        if (pNode == nullptr || !AsWork(pNode)->IsFile()) {
            ShowMessage(pszGone, MB_OK);
            return false;
        }
        auto* pFile = static_cast<CProjectDoc*>(pNode);
        // Asked again because a file may have entered a submission since its id was collected.
        if (pFile->GetCurrentSub() != 0) {
            ShowMessage(pszReadOnly, MB_OK);
            return false;
        }
        files.push_back(pFile);
    }
    return true;
}

void CSignCommands::OnSign()
{
    std::vector<int> ids;
    if (!CollectForSign(ids))
        return;
    std::vector<CProjectDoc*> files;
    if (!ResolveFiles(ids, WORK_E8451_TEXT, WORK_E8452_TEXT, files))
        return;
    // The paths are copied as strings for the validation, which needs no nodes.
    std::vector<std::string> paths;
    for (CProjectDoc* pFile : files)
        paths.push_back(pFile->GetPath(true));
    CPalodinDoc& doc = m_commands.GetDocument();
    if (!doc.ValidateForms(&paths)) {
        ShowMessage(WORK_E8459_TEXT, MB_OK);
        return;
    }
    if (!ResolveFiles(ids, WORK_E8451_TEXT, WORK_E8452_TEXT, files))
        return;
    bool bRemoveSigned = false;
    if (GetWorkspaceDialogs().RunDigitalSignatureDlg(CDigitalSignatureDlg::MODE_SIGN, files, &bRemoveSigned) != IDOK)
        return;
    if (!ResolveFiles(ids, WORK_E8451_TEXT, WORK_E8452_TEXT, files))
        return;
    // The remove choice goes unused when signing: false is always passed. The second argument
    // tells signing from extracting.
    doc.SignOrExtractFiles(files, true, false);
}

void CSignCommands::OnExtractOriginalFile()
{
    std::vector<int> ids;
    if (!CollectForExtract(ids))
        return;
    std::vector<CProjectDoc*> files;
    if (!ResolveFiles(ids, WORK_E8527_TEXT, WORK_E8453_TEXT, files))
        return;
    bool bRemoveSigned = false;
    if (GetWorkspaceDialogs().RunDigitalSignatureDlg(CDigitalSignatureDlg::MODE_EXTRACT, files, &bRemoveSigned) !=
        IDOK)
        return;
    if (!ResolveFiles(ids, WORK_E8527_TEXT, WORK_E8453_TEXT, files))
        return;
    // Here the user's choice from the dialog does count and is passed on.
    m_commands.GetDocument().SignOrExtractFiles(files, false, bRemoveSigned);
}
