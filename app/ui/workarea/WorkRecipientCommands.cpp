/*
 * Sets the recipients of work files and assigns checklists to folders. The recipient commands
 * collect files from the selection, make sure that neither they nor their group partners belong to
 * an outstanding submission, show the dialog with the present states and write the answers. The
 * checklist command first drops a withdrawn checklist, then runs its dialog and stores the result.
 * CGroupIndex finds the partners for both, and changes are written inside a CWorkStep, so that a
 * failure takes back the whole change.
 */
#include "WorkRecipientCommands.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "DialogRunner.h"
#include "FrameInterface.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Utility.h"
#include "IdQuery.h"
#include "WorkTreeCommands.h"
#include "dialogs/RecipientDlgs.h"
#include "frame/CommandIds.h"
#include "workarea/Checklist.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/WorkContextMenu.h"
#include "workarea/WorkStep.h"

#include <QDialog>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

// The files of each dependency group below each fixed folder, each folder
// walked once however many of its files are asked about.
class CGroupIndex {
public:
    // The other files of the file's group (those a recipient change reaches).
    const CWorkFileList& PartnersOf(CProjectDoc* pFile)
    {
        // The method returns a reference, so files without partners need an empty list that
        // outlives the call.
        static const CWorkFileList kNone;
        if (pFile->m_nDependId == 0)
            return kNone;
        CProjectFolder* pFixed = pFile->GetFixedFolder();
        if (pFixed == nullptr)
            return kNone;
        // The folder is walked only when it is first met, and the result is not refreshed later.
        // Use a new index for each operation, or files that have since changed group are missed.
        auto [it, bNew] = m_folders.try_emplace(pFixed);
        if (bNew) {
            CWorkFileList files;
            pFixed->GetFiles(files, true, WORK_FILES_ALL);
            for (CProjectDoc* pOther : files)
                if (pOther->m_nDependId != 0)
                    it->second[pOther->m_nDependId].push_back(pOther);
        }
        auto group = it->second.find(pFile->m_nDependId);
        if (group == it->second.end())
            return kNone;
        // References to elements of an unordered_map survive later insertions, so a caller may
        // keep this list while asking about other files. Asking about the same file again rebuilds
        // it in place.
        CWorkFileList& partners = m_partners[pFile];
        partners.clear();
        for (CProjectDoc* pOther : group->second)
            if (pOther != pFile && pOther->m_nNodeId != pFile->m_nNodeId)
                partners.push_back(pOther);
        return partners;
    }

private:
    // Keyed by fixed folder and then by dependency id, so the same id below two fixed folders
    // makes two separate groups.
    std::map<CProjectFolder*, std::unordered_map<int, CWorkFileList>> m_folders;
    std::unordered_map<CProjectDoc*, CWorkFileList> m_partners;
};

bool IsFolderNode(const CNode* pNode)
{
    const auto* pWork = static_cast<const CProjectNode*>(pNode);
    return pWork->m_nNodeType != WORK_NODE_FILE;
}

}  // namespace

CWorkRecipientCommands::CWorkRecipientCommands(CWorkTreeCommands& commands) : m_commands(commands)
{
    // Both Recipient commands are always enabled; the menus decide where they appear.
    commands.On(ID_SET_FILE_RECIPIENT, [this] { OnDocRecipient(); });
    commands.On(ID_SET_FOLDER_RECIPIENT, [this] { OnFolderRecipient(); });
    commands.On(ID_CHECKLIST, [this] { OnChecklist(); }, [this] { return CanChecklist(); });
}

CWorkFileList CWorkRecipientCommands::FilesOf(const std::vector<CNode*>& selection, bool bBelow)
{
    // With bBelow the result holds the files below selected folders and leaves out files selected
    // directly; without it, the reverse. Selecting a folder together with its subfolder still
    // lists a file once, at its first place.
    CWorkFileList files;
    std::unordered_set<const CProjectDoc*> seen;
    auto add = [&](CProjectDoc* pFile) {
        if (seen.insert(pFile).second)
            files.push_back(pFile);
    };
    for (CNode* pNode : selection) {
        auto* pWork = static_cast<CProjectNode*>(pNode);
        if (pWork->IsFile()) {
            if (!bBelow)
                add(static_cast<CProjectDoc*>(pWork));
            continue;
        }
        if (!bBelow)
            continue;
        CWorkFileList below;
        static_cast<CProjectFolder*>(pWork)->GetFiles(below, true, WORK_FILES_ALL);
        for (CProjectDoc* pFile : below)
            add(pFile);
    }
    return files;
}

bool CWorkRecipientCommands::CheckFree(const CWorkFileList& files)
{
    // Partners are asked about too, because ApplyAnswers writes to them as well. Without this, a
    // change could reach a submitted file through its group.
    CGroupIndex groups;
    std::vector<int> ids;
    std::unordered_set<int> asked;
    for (CProjectDoc* pFile : files) {
        if (asked.insert(pFile->m_nNodeId).second)
            ids.push_back(pFile->m_nNodeId);
        for (CProjectDoc* pPartner : groups.PartnersOf(pFile))
            if (asked.insert(pPartner->m_nNodeId).second)
                ids.push_back(pPartner->m_nNodeId);
    }
    bool bMarked = false;
    const bool bRead = AccessTable("ZU_WORKAREA", [&] {
        QueryByIds("SELECT NODE_ID FROM ZU_WORKAREA WHERE CURRENT_SUB<>0 AND NODE_ID IN", ids,
                 [&](const CDbRow&) { bMarked = true; });
    });
    // A failed read counts as not free: without an answer from the table, no change may go ahead.
    if (!bRead)
        return false;
    if (bMarked) {
        ShowMessage(WORK_E8514_TEXT, MB_OK);
        return false;
    }
    return true;
}

std::vector<unsigned char> CWorkRecipientCommands::CollectStates(const CWorkFileList& files,
                                                                 const std::vector<std::string>& ids)
{
    std::unordered_map<int, std::vector<std::string>> assigned;
    std::vector<int> nodeIds;
    nodeIds.reserve(files.size());
    for (const CProjectDoc* pFile : files)
        nodeIds.push_back(pFile->m_nNodeId);
    AccessTable("ZU_RecipientAssign", [&] {
        QueryByIds("SELECT NODE_ID, RCPT_ID FROM ZU_RecipientAssign WHERE TYPE=0 AND NODE_ID IN", nodeIds,
                 [&](const CDbRow& r) { assigned[static_cast<int>(r[0].AsInteger())].push_back(r[1].AsText()); });
    });
    CRecipientStates states(ids);
    static const std::vector<std::string> kNone;
    // Files without rows are added with an empty list, so that the collected states take in every
    // file and not just those that have recipients.
    for (const CProjectDoc* pFile : files) {
        auto it = assigned.find(pFile->m_nNodeId);
        states.AddFile(it == assigned.end() ? kNone : it->second);
    }
    return states.Collected();
}

bool CWorkRecipientCommands::ApplyAnswers(const CWorkFileList& files, const std::vector<std::string>& ids,
                                          const std::vector<unsigned char>& answers)
{
    std::vector<std::string> toAdd;
    std::vector<std::string> toRemove;
    // Answers belong to ids by position, and the loop stops at the shorter list. For ids A, B, C
    // with the answers add, neither, remove, A goes to toAdd, C to toRemove, and B stays as it is.
    for (std::size_t i = 0; i < ids.size() && i < answers.size(); ++i) {
        if (answers[i] == RECIPIENT_ADD)
            toAdd.push_back(ids[i]);
        else if (answers[i] == RECIPIENT_REMOVE)
            toRemove.push_back(ids[i]);
    }
    // No change is a success, and no step is opened for it.
    if (toAdd.empty() && toRemove.empty())
        return true;
    CGroupIndex groups;
    // One step covers all files and partners, so a failure at the last file also takes back the
    // first.
    CWorkStep step;
    for (CProjectDoc* pFile : files) {
        const CWorkFileList& partners = groups.PartnersOf(pFile);
        for (const std::string& id : toAdd) {
            if (!pFile->AddRecipient(id, false))
                return step.Fail();
            // When files 1 and 2 of one group are both selected, each is also the other's partner.
            // The same recipient is then added to both twice, so AddRecipient and RemoveRecipient
            // have to accept a repeat.
            for (CProjectDoc* pPartner : partners)
                if (!pPartner->AddRecipient(id, false))
                    return step.Fail();
        }
        for (const std::string& id : toRemove) {
            if (!pFile->RemoveRecipient(id, false))
                return step.Fail();
            for (CProjectDoc* pPartner : partners)
                if (!pPartner->RemoveRecipient(id, false))
                    return step.Fail();
        }
    }
    return step.Commit();
}

void CWorkRecipientCommands::RunRecipient(const CWorkFileList& files, bool bHints)
{
    // Nothing is shown for a file that no change may touch.
    if (!CheckFree(files))
        return;
    CSetRecipientsDlg dlg;
    // The bytes go both ways: the dialog starts from the collected states and leaves the answers
    // in the same places, in the order of RecipientIds.
    dlg.m_bytes = CollectStates(files, dlg.RecipientIds());
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    if (!ApplyAnswers(files, dlg.RecipientIds(), dlg.m_bytes))
        return;
    // Hints go to the listed files, not to their partners; the folder command asks for none.
    if (bHints)
        for (CProjectDoc* pFile : files)
            UpdateWorkViews(HINT_SHOW_WORK_NODE, pFile);
}

void CWorkRecipientCommands::OnDocRecipient()
{
    RunRecipient(FilesOf(m_commands.ResolveSelection(), false), true);
}

void CWorkRecipientCommands::OnFolderRecipient()
{
    RunRecipient(FilesOf(m_commands.ResolveSelection(), true), false);
}

// ---- Checklist ----------------------------------------------------------------------------------

bool CWorkRecipientCommands::CanChecklist()
{
    if (!GetWorkConfig().IsChecklistOn())
        return false;
    CNode* pNode = m_commands.ResolveFocused();
    if (pNode == nullptr || !IsFolderNode(pNode))
        return false;
    auto* pFolder = static_cast<CProjectFolder*>(pNode);
    try {
        // A folder that has a checklist keeps the command even when none is on offer, since
        // OnChecklist is where a withdrawn one is removed.
        return pFolder->GetChecklistId() != 0 || pFolder->HasChecklists();
    } catch (const std::exception&) {
        // A failure while the menu asks only disables the command; no message is shown from here.
        return false;
    }
}

void CWorkRecipientCommands::OnChecklist()
{
    CNode* pNode = m_commands.ResolveFocused();
    if (pNode == nullptr || !IsFolderNode(pNode))
        return;
    auto* pFolder = static_cast<CProjectFolder*>(pNode);
    // A folder of an outstanding submission is turned away before anything is read or cleared.
    if (pFolder->GetCurrentSub() != 0) {
        ShowMessage(WORK_E8671_TEXT, MB_OK);
        return;
    }
    try {
        const int nChecklistId = pFolder->GetChecklistId();
        if (nChecklistId != 0 && !pFolder->IsChecklistAllowed(nChecklistId)) {
            // A checklist the service withdrew goes now, whatever the dialog's end.
            CWorkStep step;
            try {
                pFolder->ClearChecklist();
            } catch (const std::exception&) {
                step.Fail();
                return;
            }
            // ClearChecklist can also fail without throwing, so the id is read back; if it is
            // still set, the step is undone.
            if (pFolder->GetChecklistId() != 0) {
                step.Fail();
                return;
            }
            if (!step.Commit())
                return;
            UpdateWorkViews(HINT_SHOW_WORK_NODE, pFolder);
        }
        // Asked after the withdrawn checklist is gone, so the folder may now be without one and
        // have none to choose from.
        if (!pFolder->HasChecklists()) {
            ShowMessage(WORK_E8672_TEXT, MB_OK);
            return;
        }
    } catch (const CTextError& e) {
        // Unlike the errors caught below, this one brings a text that has not been shown yet.
        ShowMessage(e.Text(), MB_OK);
        return;
    } catch (const std::exception&) {
        // The table's message was shown where it failed.
        return;
    }
    CChecklist checklist;
    checklist.m_pFolder = pFolder;
    if (GetWorkspaceDialogs().RunAssignChecklistItemDlg(pFolder, CHECKLIST_ASSIGN_FREE, &checklist) != IDOK)
        return;
    if (!ApplyChecklist(pFolder, checklist))
        return;
    UpdateWorkViews(HINT_SHOW_WORK_NODE, pFolder);
    UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFolder);
}

bool CWorkRecipientCommands::ApplyChecklist(CProjectFolder* pFolder, CChecklist& checklist)
{
    // The files the marks reach: every assigned file and its group.
    CGroupIndex groups;
    // Each file is kept with the mark it had before the step, so that an undo can restore the
    // exact value and not simply clear it.
    std::vector<std::pair<CProjectDoc*, bool>> marks;
    std::unordered_set<CProjectDoc*> seen;
    auto mark = [&](CProjectDoc* pFile) {
        if (seen.insert(pFile).second)
            marks.emplace_back(pFile, pFile->m_bSelected);
    };
    for (const auto& pItem : checklist.m_items)
        for (CProjectDoc* pFile : pItem->m_files) {
            mark(pFile);
            for (CProjectDoc* pPartner : groups.PartnersOf(pFile))
                mark(pPartner);
        }
    CWorkStep step;
    // The marks in memory go back with the rows.
    step.OnUndo([marks] {
        // The callback works on its own copy of the list, but the file objects are shared and must
        // still exist when the step is undone.
        for (const auto& [pFile, bWas] : marks)
            pFile->m_bSelected = bWas;
    });
    try {
        // The old checklist has to go before the new id is set, and the assignments are saved once
        // the folder carries that id. Both changes of the id are read back, because the calls
        // return no result.
        pFolder->ClearChecklist();
        if (pFolder->GetChecklistId() != 0)
            return step.Fail();
        pFolder->SetChecklistId(checklist.m_nChecklistId);
        // The setter reports a failed write only by its message.
        if (pFolder->GetChecklistId() != checklist.m_nChecklistId)
            return step.Fail();
        checklist.SaveAssignments();
        for (const auto& [pFile, bWas] : marks) {
            // Partners are marked along with the assigned files, so a group does not end up partly
            // selected.
            pFile->m_bSelected = true;
            if (!pFile->SaveRecord(false))
                return step.Fail();
        }
    } catch (const std::exception&) {
        // A throw from any of the calls above ends like a failed save: rows and marks go back
        // together.
        return step.Fail();
    }
    return step.Commit();
}
