/*
 * Decides what goes into a submission and runs the project commands that need the submission
 * service. The constructor puts the handlers into the controller's command table, and the enabling
 * rule and the submission itself share the helpers that climb from a folder to its checkable
 * folder. Submit and Correspondence build different objects, then take the same path through the
 * choice of folders into the document's Submit. The project handlers log in first, carry node ids
 * and strings across the steps that may show a message, and stop quietly when an id no longer
 * leads to a project.
 */
#include "ServiceCommands.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "ProjectRefRecord.h"
#include "Prompter.h"
#include "RegistrationStarter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "WorkContextMenu.h"
#include "WorkTreeCommands.h"
#include "frame/CommandIds.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <algorithm>

namespace {

// An unchecked downcast, valid only for nodes of the work tree; null comes out as null, so callers
// test the result or the argument.
CProjectNode* AsWork(CNode* pNode)
{
    return static_cast<CProjectNode*>(pNode);
}

// True for plain folders alone: a project or the root has another node type and answers false,
// which is what ends the climb in CheckableFolderOf.
bool IsFolder(const CNode* pNode)
{
    return pNode != nullptr && static_cast<const CProjectNode*>(pNode)->m_nNodeType == WORK_NODE_FOLDER;
}

// Walking up from the folder through folders, the first that is checkable.
CProjectFolder* CheckableFolderOf(CProjectFolder* pFolder)
{
    // A project or the root is never returned. With folder B inside checkable folder A inside a
    // project, both A and B lead to A unless B is checkable too; with neither checkable the answer
    // is null.
    for (CNode* pNode = pFolder; IsFolder(pNode); pNode = pNode->m_pParent)
        if (static_cast<CProjectFolder*>(pNode)->IsCheckable())
            return static_cast<CProjectFolder*>(pNode);
    return nullptr;
}

// Whether a selected file (every file while the files have no check boxes)
// stands anywhere below the folder; stops at the first.
bool HoldsSelectedFile(const CNode* pFolder, bool bCheckboxOn)
{
    // Depth first, and the check marks of folders are not looked at: what counts is a file, so a
    // tree of empty folders answers false even with the check boxes off.
    for (const CNode* pChild = pFolder->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        const auto* pNode = static_cast<const CProjectNode*>(pChild);
        if (pNode->IsFile()) {
            if (!bCheckboxOn || pNode->m_bSelected)
                return true;
        } else if (HoldsSelectedFile(pChild, bCheckboxOn)) {
            return true;
        }
    }
    return false;
}

bool IsSameOrBelow(const CNode* pNode, const CNode* pTop)
{
    return pNode == pTop || pNode->IsDescendantOf(pTop);
}

}  // namespace

// The handlers capture this object, so it has to stay alive for as long as the controller can call
// them.
CServiceCommands::CServiceCommands(CWorkTreeCommands& commands)
    : m_commands(commands), m_doc(commands.GetDocument())
{
    // One rule serves both commands and the controller's own Submit rule, so the three cannot
    // disagree.
    const auto canSubmit = [this] { return CanSubmit(); };
    m_commands.On(ID_SUBMIT, [this] { OnSubmit(); }, canSubmit);
    m_commands.On(ID_CORRESPONDENCE, [this] { OnCorrespondence(); }, canSubmit);
    m_commands.On(ID_REGISTER_PROJECT, [this] { OnRegisterProject(); });
    m_commands.On(ID_UPDATE_PROJECT_PROFILE, [this] { OnUpdateProjectProfile(); },
                  [this] { return CanUpdateProjectProfile(); });
    m_commands.On(ID_NEW_ANCILLARY_PROJECT, [this] { OnNewAncillary(); });
    m_commands.SetSubmitRule(canSubmit);
}

CServiceCommands::~CServiceCommands() = default;

// ---- Submit and Correspondence -------------------------------------------------------

bool CServiceCommands::CanSubmit()
{
    // The focused node and the selection in one walk.
    std::vector<int> ids = {m_commands.GetFocusedId()};
    const std::vector<int>& selected = m_commands.GetSelectedIds();
    ids.insert(ids.end(), selected.begin(), selected.end());
    std::vector<CNode*> nodes = m_commands.ResolveIds(ids);
    // The focused id was put first, so the first entry is the focused node. This relies on
    // ResolveIds giving one entry for each id in the same order, null for a node that is gone.
    CNode* pFocused = nodes.front();
    if (pFocused == nullptr)
        return false;
    const CProjectNode* pWork = AsWork(pFocused);
    // A focused file is enough by itself; neither the selection nor the check boxes are asked.
    if (pWork->IsFile())
        return true;
    if (pWork->m_nNodeType != WORK_NODE_FOLDER)
        return false;
    // The entry added for the focus goes, so that it does not pass for a selected node; then the
    // nulls go, because HasSubmittableFiles dereferences every entry.
    nodes.erase(nodes.begin());
    nodes.erase(std::remove(nodes.begin(), nodes.end(), nullptr), nodes.end());
    return HasSubmittableFiles(static_cast<CProjectFolder*>(pFocused), nodes);
}

bool CServiceCommands::HasSubmittableFiles(CProjectFolder* pFolder, const std::vector<CNode*>& selection)
{
    std::vector<CProjectFolder*> candidates;
    // A checkable folder at or above the focus settles the candidate and the selection is not
    // used.
    if (CProjectFolder* pCheckable = CheckableFolderOf(pFolder)) {
        candidates.push_back(pCheckable);
    } else {
        for (CNode* pNode : selection) {
            // Several selected nodes under one fixed folder make one candidate. Nodes under two
            // different fixed folders make two, and the command stays disabled, as it does with
            // none.
            CProjectFolder* pFixed = AsWork(pNode)->GetFixedFolder();
            if (pFixed != nullptr && std::find(candidates.begin(), candidates.end(), pFixed) == candidates.end())
                candidates.push_back(pFixed);
        }
        if (candidates.size() != 1)
            return false;
    }
    const bool bCheckboxOn = GetWorkConfig().IsWorkareaSelFileCheckboxOn();
    // Exactly one candidate is left here, so all_of never meets an empty list, for which it would
    // answer true.
    return std::all_of(candidates.begin(), candidates.end(),
                       [&](CProjectFolder* pCandidate) { return HoldsSelectedFile(pCandidate, bCheckboxOn); });
}

// Works in three stages: finds the submission folder from the focus, gathers the selected folders
// around it, and, when that folder was not the focused node itself, asks about selected folders
// lying outside it.
bool CServiceCommands::SubmitCurrentFolder(CSubmission* pSubmission)
{
    CNode* pFocused = m_commands.ResolveFocused();
    if (pFocused == nullptr || pSubmission == nullptr)
        return false;
    CProjectNode* pNode = AsWork(pFocused);
    // Set when the submission folder is not the node the user focused: a file stands for its
    // parent, or a checkable folder higher up takes over. Only then is the question below asked.
    bool bDerived = false;
    if (pNode->IsFile()) {
        pNode = AsWork(pNode->m_pParent);
        bDerived = true;
    }
    if (pNode == nullptr || pNode->m_nNodeType == WORK_NODE_ROOT)
        return false;  // the Work Area itself is no submission folder

    // The submission folder: the checkable folder at or above a folder.
    auto* pSubmit = static_cast<CProjectFolder*>(pNode);
    if (pNode->m_nNodeType == WORK_NODE_FOLDER) {
        if (CProjectFolder* pCheckable = CheckableFolderOf(pSubmit)) {
            if (pCheckable != pSubmit)
                bDerived = true;
            pSubmit = pCheckable;
            // Selected before the gathering below, which asks for selected folders only and would
            // otherwise pass it by.
            if (!pSubmit->m_bSelected)
                pSubmit->SetSelected(true);
        }
    }

    // The selected folders of the project (of the whole Work Area without projects).
    CProjectFolder* pScope = m_commands.GetWorkRoot();
    // With projects on, only the focused node's own project is searched, so folders selected in
    // another project are not sent along; a node without a project keeps the whole Work Area as
    // scope.
    if (GetWorkConfig().IsProjectOn())
        if (CProject* pProject = pNode->GetProject())
            pScope = pProject;
    CWorkFolderList folders;
    pScope->GetFolders(folders, true, WORK_FOLDERS_SELECTED);

    if (bDerived && !folders.empty()) {
        CWorkFolderList others;
        // With A as the submission folder and A, A/B and C selected, only C is listed as another
        // folder. Yes sends all three, No sends A and A/B.
        for (CProjectFolder* pFolder : folders)
            if (!IsSameOrBelow(pFolder, pSubmit))
                others.push_back(pFolder);
        if (!others.empty()) {
            std::string strText = StrFormat(SERVICE_TOGETHER_HEAD_TEXT, pSubmit->GetPath(false).c_str());
            for (CProjectFolder* pOther : others)
                strText += "\n\t" + pOther->GetPath(false);
            strText += SERVICE_TOGETHER_TAIL_TEXT;
            // The question is a modal step: what was chosen is looked up again after it.
            std::vector<int> ids = {pSubmit->m_nNodeId};
            const bool bTogether = ShowMessage(strText, MB_YESNO) == IDYES;
            for (CProjectFolder* pFolder : folders)
                if (bTogether || std::find(others.begin(), others.end(), pFolder) == others.end())
                    ids.push_back(pFolder->m_nNodeId);
            std::vector<CNode*> nodes = m_commands.ResolveIds(ids);
            if (std::find(nodes.begin(), nodes.end(), nullptr) != nodes.end())
                return false;
            // The submission folder was put first in the id list, so the first node is that folder
            // and the rest are the folders to send.
            pSubmit = static_cast<CProjectFolder*>(nodes.front());
            folders.clear();
            for (std::size_t i = 1; i < nodes.size(); ++i)
                folders.push_back(static_cast<CProjectFolder*>(nodes[i]));
        }
    }

    // Empty when nothing was selected, or when No struck out every selected folder; the submission
    // folder then goes alone.
    if (folders.empty()) {
        if (pSubmit->m_nNodeType == WORK_NODE_FOLDER && !pSubmit->m_bFixed) {
            // A folder that is not fixed hands over to its fixed folder. A fixed folder or a
            // project goes as it is.
            pSubmit = pSubmit->GetFixedFolder();
            if (pSubmit == nullptr || AsWork(pSubmit)->m_nNodeType == WORK_NODE_ROOT)
                return false;
        }
        folders.push_back(pSubmit);
    }
    // A submitter that has been set takes the place of the document's Submit.
    if (m_submitter)
        return m_submitter(folders, pSubmission);
    return m_doc.Submit(folders, false, true, pSubmission);
}

void CServiceCommands::RunSubmission(std::unique_ptr<CSubmission> pSubmission)
{
    // The answer is not used: the id below decides who owns the object. With an id of 0 the
    // unique_ptr deletes it on return.
    SubmitCurrentFolder(pSubmission.get());
    // A node that was given its id belongs to the Submitted Area now (an
    // outstanding one too); one that never got its place goes.
    if (pSubmission->m_nNodeId != 0)
        static_cast<void>(pSubmission.release());
}

void CServiceCommands::OnSubmit()
{
    auto pSubmission = std::make_unique<CSubmission>();
    pSubmission->m_nSubType = SUBMISSION_TYPE_SUBMISSION;
    RunSubmission(std::move(pSubmission));
}

void CServiceCommands::OnCorrespondence()
{
    auto pCorrespondence = std::make_unique<CCorrespondence>();
    pCorrespondence->m_nSubType = SUBMISSION_TYPE_CORRESPONDENCE;
    // The pointer turns into one to the base type here, so the object may be deleted as a
    // CSubmission, which therefore needs a virtual destructor.
    RunSubmission(std::move(pCorrespondence));
}

// ---- projects --------------------------------------------------------------------------

CProject* CServiceCommands::FocusedProject()
{
    CNode* pFocused = m_commands.ResolveFocused();
    // The focused node is asked for its project, so the focus need not be on the project node
    // itself; CanUpdateProjectProfile is stricter.
    return pFocused != nullptr ? AsWork(pFocused)->GetProject() : nullptr;
}

CProject* CServiceCommands::ResolveProject(int nNodeId)
{
    CNode* pNode = m_commands.ResolveIds({nNodeId}).front();
    // The type test is what makes the downcast below valid; an id that leads to anything but a
    // project counts as gone.
    if (pNode == nullptr || AsWork(pNode)->m_nNodeType != WORK_NODE_PROJECT)
        return nullptr;
    return static_cast<CProject*>(pNode);
}

bool CServiceCommands::CanUpdateProjectProfile()
{
    CNode* pFocused = m_commands.ResolveIds({m_commands.GetFocusedId()}).front();
    if (pFocused == nullptr || AsWork(pFocused)->m_nNodeType != WORK_NODE_PROJECT)
        return false;
    // Asked at every refresh of the commands: a table that cannot be read
    // only disables the command.
    const std::string strRef = static_cast<CProject*>(pFocused)->m_strProjectRef;
    return AccessTableQuietly(false, [&] {
        // Should the reference have several rows, the one with the lowest rowid decides; any value
        // but 0 means registered.
        return DocDatabase().QueryInt("SELECT REGISTERED FROM ZU_ProjectRef WHERE PROJECT_REF=? ORDER BY rowid LIMIT 1",
                                      {strRef}) != 0;
    });
}

void CServiceCommands::OnUpdateProjectProfile()
{
    CProject* pProject = FocusedProject();
    if (pProject == nullptr)
        return;
    // Id and reference are copied now because the pointer is not to be used after the login and
    // the download.
    const int nProjectId = pProject->m_nNodeId;
    const std::string strRef = pProject->m_strProjectRef;
    if (!m_doc.EnsureServerLogin(true, std::string()))
        return;
    if (!m_doc.DownloadProjectProfile(strRef)) {
        ShowMessage(SERVICE_E8481_TEXT, MB_OK);
        return;
    }
    pProject = ResolveProject(nProjectId);
    if (pProject == nullptr)
        return;
    // Replaced whole or not at all: a failed copy keeps the old profile.
    const std::string strTarget = pProject->GetProfilePath();
    // The download is expected in the temp folder under PROFILE_FILE_NAME. A project without a
    // profile path gets the same message as a failed copy, and the views are refreshed only after
    // a good copy.
    if (strTarget.empty() || !CopyDiskFile(m_doc.m_strTempFolder + "/" + PROFILE_FILE_NAME, strTarget)) {
        ShowMessage(SERVICE_E8803_TEXT, MB_OK);
        return;
    }
    m_doc.UpdateAllViews(HINT_SHOW_WORK_NODE, pProject);
}

void CServiceCommands::OnRegisterProject()
{
    CProject* pProject = FocusedProject();
    if (pProject == nullptr)
        return;
    const int nProjectId = pProject->m_nNodeId;
    const std::string strRef = pProject->m_strProjectRef;
    if (!m_doc.EnsureServerLogin(true, std::string()))
        return;
    // The profile that goes is the one of the reference's own folder.
    if (!IsSafePathComponent(strRef)) {
        ShowMessage(WORK_E8536_TEXT, MB_OK);
        return;
    }
    // Only asks whether the project survived the login, so that nothing is registered for a node
    // already removed.
    if (ResolveProject(nProjectId) == nullptr)
        return;
    if (!m_doc.RegisterProject(strRef, strRef))
        return;
    pProject = ResolveProject(nProjectId);
    if (pProject == nullptr)
        return;

    // The row says registered before the user is told so; a row that cannot
    // be saved has shown why and nothing more is made.
    CProjectRefRecord record;
    // An existing row keeps its other fields and changes only the flag and the date; without one,
    // a new record is built from the reference and the node id.
    if (!pProject->GetRecord(record)) {
        record.m_strProjectRef = strRef;
        record.m_nWorkNodeId = nProjectId;
    }
    record.m_bRegistered = true;
    record.m_dtRegisterDate = m_doc.Now();
    if (!record.Save())
        return;
    ShowMessage(SERVICE_REGISTERED_TEXT, MB_OK);

    // The message box was another modal step, so the pointer from before it is replaced.
    pProject = ResolveProject(nProjectId);
    if (pProject == nullptr)
        return;
    pProject->CreateFixedFolders(0);
    // Told after the fixed folders are made, so that the views can show them.
    m_doc.UpdateAllViews(HINT_WORK_NODE_CHANGED, pProject);
}

void CServiceCommands::OnNewAncillary()
{
    if (!m_doc.EnsureServerLogin(true, std::string()))
        return;
    std::string strRef;
    if (!m_doc.GenerateProjectRefNo(strRef)) {
        ShowMessage(SERVICE_E8694_TEXT, MB_OK);
        return;
    }
    // Each round needs the user's Yes and a new reference. If the first reference is already a
    // child of the root and the second is not, one question is asked and the second is used. The
    // root is fetched anew each round, after the message box.
    while (m_commands.GetWorkRoot()->FindChild(strRef) != nullptr) {
        if (ShowMessage(SERVICE_REF_EXISTS_TEXT, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        if (!m_doc.GenerateProjectRefNo(strRef)) {
            ShowMessage(SERVICE_E8694_TEXT, MB_OK);
            return;
        }
    }
    // The free reference goes along with the verb that takes one; making the project is left to
    // the controller.
    m_commands.CreateProjectWithProgram(CODEFILE_SIDEMOOR, REGISTRATION_NEW_PROJECT_REF, {strRef});
}
