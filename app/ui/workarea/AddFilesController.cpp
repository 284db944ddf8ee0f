/*
 * Lets the user pick files and copies them into a work folder. OnAddFiles runs the dialog, checks
 * the size of the selection, remembers its folder and passes the full paths to AddFiles, which
 * needs no dialog. AddFiles hands each path to ArriveInFolder with this command's messages and
 * updates the views once after the loop. The start folder is a variable of this file, so all
 * controllers share it.
 */
#include "AddFilesController.h"

#include "AppConfig.h"
#include "DialogRunner.h"
#include "IncomingFiles.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/WorkStep.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

std::string g_strInitialFolder;

}  // namespace

CAddFilesController::CAddFilesController(CPalodinDoc& doc) : m_doc(doc) {}

std::string CAddFilesController::InitialFolder()
{
    return g_strInitialFolder.empty() ? QDir::homePath().toStdString() : g_strInitialFolder;
}

void CAddFilesController::SetInitialFolder(const std::string& strFolder)
{
    g_strInitialFolder = strFolder;
}

// Counts UTF-16 units, as QString does, not the bytes of the std::string. Folder "/home/a" with
// "x.txt" and "y.txt" gives 8 + 6 + 6, and 1 for the end of the list: 21 of 10240.
bool CAddFilesController::SelectionFits(const std::string& strFolder, const std::vector<std::string>& names)
{
    std::size_t nChars = QString::fromStdString(strFolder).size() + 1;
    for (const std::string& name : names)
        nChars += QString::fromStdString(name).size() + 1;
    return nChars + 1 <= WORK_ADD_FILES_BUFFER;
}

bool CAddFilesController::CanAddFiles(CProjectNode* pTarget) const
{
    if (pTarget == nullptr || pTarget->IsFile())
        return false;
    // Apart from the root, a node with a current submission takes files only if the configuration
    // allows it.
    if (pTarget->m_nNodeType != WORK_NODE_ROOT && pTarget->GetCurrentSub() != 0 &&
        !m_doc.GetConfig().IsAllowAddFileInCurSubFolderOn())
        return false;
    // The cast relies on the IsFile test above. A fixed folder takes files only when it is the
    // lowest fixed one; folders that are not fixed pass.
    const auto* pFolder = static_cast<const CProjectFolder*>(pTarget);
    return !(pFolder->m_bFixed && !pFolder->IsLowestFixedFolder());
}

void CAddFilesController::OnAddFiles(CProjectNode* pTarget)
{
    if (pTarget == nullptr || pTarget->IsFile())
        return;
    QFileDialog dlg(nullptr, QString::fromUtf8(WORK_ADD_FILES_TITLE), QString::fromStdString(InitialFolder()),
                    QString::fromUtf8(WORK_ADD_FILES_FILTER));
    dlg.setObjectName("AddFiles");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty())
        return;
    std::vector<std::string> paths;
    std::vector<std::string> names;
    for (const QString& path : chosen) {
        paths.push_back(path.toStdString());
        names.push_back(QFileInfo(path).fileName().toStdString());
    }
    const std::string strFolder = QFileInfo(chosen.front()).absolutePath().toStdString();
    // The old dialog's buffer held the selection; what did not fit was refused.
    if (!SelectionFits(strFolder, names)) {
        ShowMessage(WORK_E8529_TEXT, MB_OK);
        return;
    }
    // Reached only by a selection that fits, so a cancelled or refused one leaves the start folder
    // as it was.
    SetInitialFolder(strFolder);
    AddFiles(pTarget, paths);
}

void CAddFilesController::AddFiles(CProjectNode* pTarget, const std::vector<std::string>& paths)
{
    // The cast is unchecked: the caller must pass a folder, not null or a file node.
    auto* pFolder = static_cast<CProjectFolder*>(pTarget);
    CIncomingRules rules;
    rules.bNameMessage = true;
    rules.pszCopyFailed = WORK_E8528_TEXT;
    rules.pszReadonly = WORK_E8515_TEXT;
    rules.pszOverwriteFailed = WORK_E8516_TEXT;
    bool bChanged = false;
    CProjectDoc* pOverwritten = nullptr;
    for (const std::string& strPath : paths) {
        const std::string strName = QFileInfo(QString::fromStdString(strPath)).fileName().toStdString();
        // Set anew for each path because it carries that file's name. With bKeep true
        // ResetAttributes is not called and the old attributes stay.
        rules.onOverwrite = [strName](CProjectDoc* pExisting, bool bKeep, CWorkStep& step) {
            return bKeep || ResetAttributes(pExisting, strName, step);
        };
        CProjectDoc* pFile = nullptr;
        const EIncoming result = ArriveInFolder(pFolder, {strPath, strName, {}}, rules, &pFile);
        if (result == EIncoming::Added) {
            bChanged = true;
        } else if (result == EIncoming::Overwritten) {
            bChanged = true;
            // Only the last overwritten file is remembered and shown: after a and then b, the
            // views go to b.
            pOverwritten = pFile;
        } else if (result != EIncoming::Cancelled) {
            // Refused or Failed ends the run, while Cancelled only skips its file.
            break;
        }
    }
    // Also reached after a break, since files before the failing one may have arrived.
    if (bChanged)
        m_doc.UpdateAllViews(HINT_WORK_NODE_CHANGED, pFolder);
    if (pOverwritten != nullptr)
        m_doc.UpdateAllViews(HINT_SHOW_WORK_NODE, pOverwritten);
}
