/*
 * Works out what the main window offers, without touching a widget or running a command.
 * CFrameSwitches::Read takes the configuration's switches once, and the menu, toolbar and shortcut
 * functions derive their lists from that copy. DecideShortcutAction turns a shortcut's number, the
 * active area and the selection into an outcome that its caller has to carry out. In the lists of
 * ids, 0 stands for a separator.
 */
#include "FrameModel.h"

#include "AppConfig.h"
#include "CommandIds.h"
#include "FrameInterface.h"
#include "submitted/SubmissionNode.h"
#include "workarea/Project.h"
#include "workarea/ProjectNode.h"

// The result is a snapshot: a later change in the configuration shows up only after another Read.
CFrameSwitches CFrameSwitches::Read(CAppConfig& config)
{
    CFrameSwitches s;
    s.bProject = config.IsProjectOn();
    s.bCreateProject = config.IsCreateProjectOn();
    s.bCase = config.IsCaseOn();
    s.bEncrypt = config.IsEncryptOn();
    s.bRecipient = config.IsRecipientOn();
    s.bCorrespondence = config.IsCorrespondenceOn();
    s.bContactList = config.IsContactListOn();
    s.bTemplGroupArea = config.IsTemplGroupAreaOn();
    return s;
}

// The full menus, before any switch is applied; PruneMenuItems cuts an item list down to what the
// switches allow.
const std::vector<CMenuModel>& MainMenuModel()
{
    static const std::vector<CMenuModel> menus = {
        {"&File",
         {ID_NEW_PROJECT, ID_ADD_EXISTING_PROJECT, 0, ID_NEW_ANCILLARY_PROJECT, 0, ID_IMPORT_PROJECT,
          ID_EXPORT_PROJECT, ID_IMPORT, ID_EXPORT, 0, ID_UPDATE_PROJECT_PROFILE, ID_PROJECT_PROPERTIES, 0,
          ID_APP_EXIT},
         true},
        {"&Edit",
         {ID_UNDELETE, 0, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_DELETE, 0, ID_EDIT_SELECT_ALL},
         false},
        {"&Tool",
         {ID_SUBMIT, ID_CORRESPONDENCE, ID_SYNCHRONIZE, ID_DOWNLOAD_TEMPLATE, 0, ID_RESUME_OUTSTANDING,
          ID_REMOVE_OUTSTANDING, ID_VIEW_OUTSTANDING, 0, ID_CONTACT_LIST},
         true},
        {"&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_LOCAL_TEMPLATE_ONLY, 0, ID_VIEW_TEMPLATE_GROUP}, true},
        {"&Help", {ID_HELP_TOPICS, ID_SUPPORT, 0, ID_APP_ABOUT}, false},
    };
    return menus;
}

bool IsMenuItemPruned(int nId, const CFrameSwitches& s)
{
    switch (nId) {
    case ID_NEW_PROJECT: return !s.bProject || !s.bCreateProject;
    case ID_ADD_EXISTING_PROJECT: return !s.bProject;
    case ID_NEW_ANCILLARY_PROJECT: return !s.bCase;
    case ID_IMPORT_PROJECT:
    case ID_EXPORT_PROJECT: return !s.bProject;
    // The reverse of the project pair above: with bProject on the project import and export stay,
    // with it off these two do, so one pair is left in either case.
    case ID_IMPORT:
    case ID_EXPORT: return s.bProject;
    case ID_UPDATE_PROJECT_PROFILE: return !s.bProject;
    case ID_PROJECT_PROPERTIES: return !s.bProject;
    case ID_CORRESPONDENCE: return !s.bCorrespondence;
    case ID_CONTACT_LIST: return !s.bContactList;
    case ID_VIEW_TEMPLATE_GROUP: return !s.bTemplGroupArea;
    // Ids without a rule stay whatever the switches say.
    default: return false;
    }
}

// Drops pruned items and the separators that lose their purpose. With bProject and bCase off, the
// File menu shrinks to ID_IMPORT, ID_EXPORT, 0, ID_APP_EXIT: the first two separators find nothing
// kept before them, and the last one follows another separator.
std::vector<int> PruneMenuItems(const std::vector<int>& items, const CFrameSwitches& switches)
{
    std::vector<int> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int nId = items[i];
        if (nId == 0) {
            // Judged by what has been kept so far, not by the neighbours in items, since those may
            // have been pruned.
            if (kept.empty() || kept.back() == 0 || i + 1 == items.size())
                continue;
        } else if (IsMenuItemPruned(nId, switches)) {
            continue;
        }
        kept.push_back(nId);
    }
    // A separator is kept before it is known whether anything after it survives. With bContactList
    // off, the Tool menu would end in one. Removing one is enough, as two are not kept in a row.
    if (!kept.empty() && kept.back() == 0)
        kept.pop_back();
    return kept;
}

std::vector<int> MainToolbarButtons()
{
    return {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_RESUME_OUTSTANDING, ID_REMOVE_OUTSTANDING, 0, ID_APP_ABOUT};
}

std::vector<int> ProjectToolbarButtons(const CFrameSwitches& s)
{
    // The positions matter below: index 2 is the ancillary project only while the first button is
    // still there, so it is taken out before the front one. With bCase and bCreateProject both
    // off, ID_ADD_EXISTING_PROJECT alone remains.
    std::vector<int> buttons = {ID_NEW_PROJECT, ID_ADD_EXISTING_PROJECT, ID_NEW_ANCILLARY_PROJECT, ID_TOOLBAR_DUMMY};
    if (!s.bCase)
        buttons.erase(buttons.begin() + 2);
    if (!s.bCreateProject)
        buttons.erase(buttons.begin());
    // Takes off ID_TOOLBAR_DUMMY, which is still last whichever buttons were erased.
    buttons.pop_back();
    return buttons;
}

std::vector<CShortcutItem> ShortcutItems(const CFrameSwitches& s)
{
    // The number in a row is the one DecideShortcutAction switches on, so it must stay with its
    // text. It is not the position in the result: with all switches off the first item returned
    // has action 5.
    const struct {
        int nAction;
        const char* text;
        bool bShown;
    } table[] = {
        {0, "New\nProject", s.bProject && s.bCreateProject},
        {1, "New\nAncilllary\nProject", s.bProject && s.bCase},
        {2, "Project\nProperties", s.bProject},
        {3, "Digital\nSignature", s.bEncrypt},
        {4, "Set\nRecipients", s.bRecipient},
        {5, "Send\nSubmission", true},
        {6, "Send\nCorrespondence", s.bCorrespondence},
        {7, "Synchronise", true},
    };
    std::vector<CShortcutItem> items;
    for (const auto& row : table)
        if (row.bShown)
            items.push_back({row.nAction, row.text});
    return items;
}

namespace {

// The cast is unchecked, so the node must come from the Work Area; callers test the active area
// first.
int WorkTypeOf(const CNode* pNode)
{
    return static_cast<const CProjectNode*>(pNode)->m_nNodeType;
}

bool IsRegisteredProject(CNode* pNode)
{
    // The type is tested before the cast to CProject, which is valid for project nodes only.
    if (WorkTypeOf(pNode) != WORK_NODE_PROJECT)
        return false;
    bool bRegistered = false;
    // A false return from GetRegistered counts as not registered, whatever it left in bRegistered.
    return static_cast<CProject*>(pNode)->GetRegistered(bRegistered) && bRegistered;
}

}  // namespace

// The outcome carries a command to run or a message to show, and may also ask for the Work Area to
// be activated. An unknown action number gives the outcome's defaults.
CShortcutOutcome DecideShortcutAction(int nAction, int nActiveArea, const std::vector<CNode*>& selection,
                                      bool bCanSubmit)
{
    CShortcutOutcome outcome;
    const bool bWork = nActiveArea == AREA_WORK;
    switch (nAction) {
    case 0:
    case 1:
        outcome.bActivateWorkArea = !bWork;
        outcome.nCommand = nAction == 0 ? ID_NEW_PROJECT : ID_NEW_ANCILLARY_PROJECT;
        break;
    case 2:
        // The area decides which class the selected node is cast to, so it has to be tested before
        // the node's type is read. The size test likewise guards front() against an empty
        // selection.
        if (bWork && selection.size() == 1 && WorkTypeOf(selection.front()) == WORK_NODE_PROJECT)
            outcome.nCommand = ID_PROJECT_PROPERTIES;
        else if (nActiveArea == AREA_SUBMITTED && selection.size() == 1 &&
                 static_cast<const CSubmissionNode*>(selection.front())->m_nNodeType == SUBMIT_NODE_PROJECT)
            outcome.nCommand = ID_SUBMITTED_PROJECT_PROPERTIES;
        else
            outcome.message = SHORTCUT_NO_PROJECT_TEXT;
        break;
    case 3:
        // Several nodes may be selected; the first alone decides.
        if (bWork && !selection.empty() && WorkTypeOf(selection.front()) == WORK_NODE_FILE)
            outcome.nCommand = ID_SIGN;
        else
            outcome.message = SHORTCUT_NO_SIGN_FILE_TEXT;
        break;
    case 4:
        if (bWork && selection.size() == 1) {
            const int nType = WorkTypeOf(selection.front());
            // A single registered project is treated like a folder. With several nodes selected
            // the first one's type decides and projects are not accepted, so one registered
            // project gives ID_SET_FOLDER_RECIPIENT, while a selection of two projects gives the
            // message.
            if (nType == WORK_NODE_FOLDER || IsRegisteredProject(selection.front()))
                outcome.nCommand = ID_SET_FOLDER_RECIPIENT;
            else if (nType == WORK_NODE_FILE)
                outcome.nCommand = ID_SET_FILE_RECIPIENT;
        } else if (bWork && selection.size() > 1) {
            const int nType = WorkTypeOf(selection.front());
            if (nType == WORK_NODE_FOLDER)
                outcome.nCommand = ID_SET_FOLDER_RECIPIENT;
            else if (nType == WORK_NODE_FILE)
                outcome.nCommand = ID_SET_FILE_RECIPIENT;
        }
        // Catches every way of finding no target: another area, an empty selection or a node of an
        // unsuitable type.
        if (outcome.nCommand == 0)
            outcome.message = SHORTCUT_NO_RECIPIENT_TEXT;
        break;
    case 5:
    case 6:
        // Set before bCanSubmit is looked at, so from another area the outcome can hold both the
        // switch to the Work Area and the message.
        outcome.bActivateWorkArea = !bWork;
        if (bCanSubmit)
            outcome.nCommand = nAction == 5 ? ID_SUBMIT : ID_CORRESPONDENCE;
        else
            outcome.message = SHORTCUT_E8117_TEXT;
        break;
    case 7:
        outcome.nCommand = ID_SYNCHRONIZE;
        break;
    default:
        break;
    }
    return outcome;
}
