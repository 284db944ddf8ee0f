/*
 * Turns a list of command descriptions into QActions keyed by id, and decides at each use whether
 * a command may run. The constructor feeds the list through Add; a click, a key or Post then ends
 * in Run, which finds the responsible handler through Route and hands it the command. State and
 * both refreshes go through the same Route, so what an action shows and what Run permits follow
 * one rule. Nothing can run before SetChain has supplied the handlers, because Route finds nobody
 * without them.
 */
#include "CommandTable.h"

#include "CommandIds.h"
#include "Pictures.h"
#include "workarea/WorkContextMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

// The list is built on the first call and shared afterwards, so the reference stays valid for the
// rest of the program.
const std::vector<CCommandInfo>& DefaultCommands()
{
    // Each key may stand in one entry only: Qt treats a key shared by two enabled actions of a
    // window as ambiguous and triggers neither. That is why Shift+Ins has an entry of its own and
    // is not repeated under Ctrl+V's.
    static const std::vector<CCommandInfo> commands = {
        // File
        {ID_NEW_PROJECT, "&New Project", "Create a new project\nNew Project", {}, "toolbar/32792"},
        {ID_ADD_EXISTING_PROJECT, "&Add Existing Project",
         "Add a project of the submission service to the Work Area\nAdd Project", {}, "toolbar/32943"},
        {ID_NEW_ANCILLARY_PROJECT, "New Ancillary Project",
         "Create a new ancillary project with a reference from the service\nNew Ancillary Project", {},
         "toolbar/32912"},
        {ID_TOOLBAR_DUMMY, "", "\nDummy", {}, {}},
        {ID_IMPORT_PROJECT, "&Import Project", "Import a project from an export file", {}, {}},
        {ID_EXPORT_PROJECT, "&Export Project", "Export a project into an export file", {}, {}},
        {ID_IMPORT, "Import", "Import folders and submissions from an export file", {}, {}},
        {ID_EXPORT, "Export", "Export folders and submissions into an export file", {}, {}},
        {ID_UPDATE_PROJECT_PROFILE, "Update Project Profile", "Update the project's profile from the service", {},
         {}},
        {ID_PROJECT_PROPERTIES, "Properties", "Show the profile of the selected project", {}, {}},
        {ID_REGISTER_PROJECT, "Register Project", "Register the project with the submission service", {}, {}},
        {ID_APP_EXIT, "E&xit", "Quit the application", {}, {}},
        {ID_FILE_NEW, "New", "Create a new document", {"Ctrl+N"}, {}},
        {ID_FILE_OPEN, "Open", "Open an existing document", {"Ctrl+O"}, {}},
        {ID_FILE_SAVE, "Save", "Save the active document", {"Ctrl+S"}, {}},
        {ID_FILE_PRINT, "Print", "Print the active view", {"Ctrl+P"}, {}},
        // Edit
        {ID_UNDELETE, "UnD&elete", "Restore the folders and files deleted last", {}, {}},
        {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy", {"Ctrl+C", "Ctrl+Ins"},
         "toolbar/57634"},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut", {"Ctrl+X"},
         "toolbar/57635"},
        {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert the Clipboard contents\nPaste", {"Ctrl+V"}, "toolbar/32802"},
        {ID_EDIT_PASTE_ALT, "Paste", "Insert the Clipboard contents", {"Shift+Ins"}, {}},
        // Shift+Delete deletes for good, and is not also Cut.
        {ID_EDIT_DELETE, "&Delete\t Delete", "Delete the selection", {"Del", "Shift+Del"}, {}},
        {ID_EDIT_SELECT_ALL, "Select All", "Select every file below the selected folders", {}, {}},
        {ID_EDIT_UNDO, "Undo", "Undo the last action", {"Ctrl+Z", "Alt+Backspace"}, {}},
        // Tool
        {ID_SUBMIT, "&Submit", "Submit the selected files", {}, {}},
        {ID_CORRESPONDENCE, "&Correspondence", "Send the selected files as a correspondence", {}, {}},
        {ID_SYNCHRONIZE, "Sy&nchronize", "Synchronise with the submission service", {}, {}},
        {ID_DOWNLOAD_TEMPLATE, "&Download Template", "Download form templates", {}, {}},
        {ID_RESUME_OUTSTANDING, "Resume outstanding submission", "Resume the outstanding submission\nResume Subm",
         {}, "toolbar/32880"},
        {ID_REMOVE_OUTSTANDING, "Remove outstanding submission", "Remove the outstanding submission\nRemove Subm",
         {}, "toolbar/32882"},
        {ID_VIEW_OUTSTANDING, "View outstanding submission", "Show the outstanding submission", {}, {}},
        {ID_CONTACT_LIST, "Contact List", "Open the contact list", {}, {}},
        // View
        {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbars", {}, {}},
        {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", {}, {}},
        {ID_VIEW_LOCAL_TEMPLATE_ONLY, "&Local Template Only", "Show only the templates that have a local copy", {},
         {}},
        {ID_VIEW_TEMPLATE_GROUP, "Template Group", "Show the Template Group Area in place of the Submitted Area", {},
         {}},
        {ID_NEXT_PANE, "Next Pane", "Switch to the next window pane", {"F6"}, {}},
        {ID_PREV_PANE, "Previous Pane", "Switch back to the previous window pane", {"Shift+F6"}, {}},
        // Help
        {ID_HELP_TOPICS, "Help Topics", "List the help topics", {}, {}},
        {ID_SUPPORT, "Support", "Show how to reach support", {}, {}},
        {ID_APP_ABOUT, "&About ...", "Display program information, version number and copyright\n About ", {},
         "toolbar/57664"},
        // Posted by the shortcut bar.
        {ID_SUBMITTED_PROJECT_PROPERTIES, "Properties", "Show the profile of the selected submitted project", {}, {}},
        {ID_SIGN, "Sign", "Sign the selected files", {}, {}},
        {ID_SET_FOLDER_RECIPIENT, "Recipient", "Set the recipients of the folder's files", {}, {}},
        {ID_SET_FILE_RECIPIENT, "Recipient", "Set the recipients of the selected files", {}, {}},
        // Work Area files.
        {ID_OPEN, "Open", "Open the file with its viewer", {}, {}},
        {ID_OPEN_WITH, "Open With", "Open the file with a program of your choice", {}, {}},
        {ID_VERIFY_SIGNATURE, "Verify Signature", "Verify the signatures of the signed files", {}, {}},
        {ID_EXTRACT_ORIGINAL_FILE, "Extract Original File", "Take the original files out of the signed files", {},
         {}},
    };
    return commands;
}

// Without a line break find returns npos and substr then yields the whole prompt, so "Import a
// project from an export file" is all status text. "\nDummy" has its break at 0 and gives an empty
// status text.
std::string PromptStatusText(const std::string& prompt)
{
    return prompt.substr(0, prompt.find('\n'));
}

std::string PromptButtonText(const std::string& prompt)
{
    // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would return the
    // whole prompt as button text. A break at the very end is fine, as substr at the string's
    // length gives an empty string.
    const std::size_t nBreak = prompt.find('\n');
    return nBreak == std::string::npos ? std::string() : prompt.substr(nBreak + 1);
}

// pOwner must not be null, since Add uses it at once. The actions are children of pOwner and not
// of the table, so they can outlive it; their connections end with the table. Until the first
// refresh they show Qt's default, enabled, though Run refuses them while there is no chain.
CCommandTable::CCommandTable(QWidget* pOwner) : QObject(pOwner), m_pOwner(pOwner)
{
    for (const CCommandInfo& info : DefaultCommands())
        Add(info);
}

CCommandTable::~CCommandTable() = default;

QAction* CCommandTable::Add(const CCommandInfo& info)
{
    // A reference into the map: a new id gets a null entry here, which the block below fills in
    // place. For a known id the block is skipped, so triggered is not connected twice and one
    // click cannot run the command twice.
    QAction*& pAction = m_actions[info.nId];
    if (pAction == nullptr) {
        pAction = new QAction(m_pOwner);
        pAction->setObjectName(QString::number(info.nId));
        // The keys work anywhere in the window, unless a focused editor takes
        // them for itself (Delete while a name is edited).
        pAction->setShortcutContext(Qt::WindowShortcut);
        // An action's keys work only once it is attached to a widget, so this makes them work for
        // commands that stand in no menu or toolbar.
        m_pOwner->addAction(pAction);
        const int nId = info.nId;
        // The id is captured, and the table is the context object, so Qt drops the connection when
        // the table is destroyed.
        connect(pAction, &QAction::triggered, this, [this, nId] { Run(nId); });
    }
    pAction->setText(QString::fromStdString(info.text));
    pAction->setStatusTip(QString::fromStdString(PromptStatusText(info.prompt)));
    // When the prompt has no button part, this and the tool tip are set empty, and Qt falls back
    // to the action's text for both.
    pAction->setIconText(QString::fromStdString(PromptButtonText(info.prompt)));
    pAction->setToolTip(QString::fromStdString(PromptButtonText(info.prompt)));
    QList<QKeySequence> keys;
    for (const std::string& key : info.keys)
        keys << QKeySequence(QString::fromStdString(key), QKeySequence::PortableText);
    // Replaces the whole key list, so adding an id again with no keys removes those it had.
    pAction->setShortcuts(keys);
    // With no picture named, the icon the action already has is left alone.
    if (!info.picture.empty())
        pAction->setIcon(LoadPicture(info.picture));
    return pAction;
}

QAction* CCommandTable::Action(int nId) const
{
    // Looks up with find, because operator[] would insert a null action that Ids and UpdateStates
    // would then meet.
    auto it = m_actions.find(nId);
    return it == m_actions.end() ? nullptr : it->second;
}

// The ids come in ascending order, as the map sorts them, and not in the order they were added.
std::vector<int> CCommandTable::Ids() const
{
    std::vector<int> ids;
    for (const auto& [nId, pAction] : m_actions)
        ids.push_back(nId);
    return ids;
}

// Returns the first handler that claims the command and puts its answer in state. A claim ends the
// search even when the answer is "disabled", so a later handler cannot enable what an earlier one
// refuses. If nobody claims it, state stays disabled and without a check mark.
CCommandHandler* CCommandTable::Route(int nId, CCommandState& state)
{
    state = CCommandState{false, -1};
    if (IsPruned(nId) || !m_chain)
        return nullptr;
    for (CCommandHandler* pHandler : m_chain()) {
        if (pHandler == nullptr)
            continue;
        // A fresh answer for each handler, so that whatever a declining handler wrote does not
        // reach the caller.
        CCommandState answer;
        if (pHandler->QueryCommand(nId, answer)) {
            state = answer;
            return pHandler;
        }
    }
    return nullptr;
}

CCommandState CCommandTable::State(int nId)
{
    CCommandState state;
    Route(nId, state);
    return state;
}

// Asks the chain again instead of relying on the action's enabled flag, which may date from the
// last refresh. The same handler that gave the answer then gets the command.
bool CCommandTable::Run(int nId)
{
    CCommandState state;
    CCommandHandler* pHandler = Route(nId, state);
    if (pHandler == nullptr || !state.bEnabled) {
        // What the action shows was out of date.
        if (QAction* pAction = Action(nId))
            Apply(pAction, state);
        return false;
    }
    // Counted before the handler runs, so a command that opens a dialog is already in RunCount
    // while the dialog is up. CommandRan comes only after RunCommand has returned.
    ++m_runs[nId];
    pHandler->RunCommand(nId);
    emit CommandRan(nId);
    // Qt flips the mark of a checkable action by itself on a click; this refresh sets it back to
    // what the handler reports.
    UpdateStatesLater();
    return true;
}

void CCommandTable::Post(int nId)
{
    // The rule is asked when the timer fires, not when Post is called, so a command disabled in
    // between does not run. With the table as context, a pending call is dropped if the table is
    // destroyed first.
    QTimer::singleShot(0, this, [this, nId] { Run(nId); });
}

// A check value below 0 means no check mark, 1 means checked, and other values are shown
// unchecked. Setting the mark emits toggled but not triggered, so a refresh cannot run a command.
void CCommandTable::Apply(QAction* pAction, const CCommandState& state)
{
    pAction->setEnabled(state.bEnabled);
    if (state.nCheck >= 0) {
        pAction->setCheckable(true);
        pAction->setChecked(state.nCheck == 1);
    } else if (pAction->isCheckable()) {
        // The mark is cleared while the action is still checkable, so no checked state is left
        // behind when it becomes checkable again.
        pAction->setChecked(false);
        pAction->setCheckable(false);
    }
}

void CCommandTable::UpdateStates()
{
    // A refresh asked for earlier is done by this one.
    m_bUpdateQueued = false;
    for (const auto& [nId, pAction] : m_actions)
        Apply(pAction, State(nId));
}

void CCommandTable::UpdateStatesLater()
{
    if (m_bUpdateQueued)
        return;
    m_bUpdateQueued = true;
    QTimer::singleShot(0, this, [this] {
        // The flag may have been cleared by a direct UpdateStates since the timer was started, in
        // which case there is nothing left to do. If a further request follows that, two timers
        // are pending: the first to fire refreshes and clears the flag, and the second does
        // nothing.
        if (m_bUpdateQueued)
            UpdateStates();
    });
}

// The set is changed before State is asked, because Route reads it: pruning yields a disabled
// state at once, and lifting it brings back the handlers' answer.
void CCommandTable::SetPruned(int nId, bool bPruned)
{
    if (bPruned)
        m_pruned.insert(nId);
    else
        m_pruned.erase(nId);
    if (QAction* pAction = Action(nId)) {
        pAction->setVisible(!bPruned);
        Apply(pAction, State(nId));
    }
}

int CCommandTable::RunCount(int nId) const
{
    // A command that has not run has no entry and counts as 0; find keeps the query from adding
    // one.
    auto it = m_runs.find(nId);
    return it == m_runs.end() ? 0 : it->second;
}
