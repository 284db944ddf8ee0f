/*
 * Builds the context menus of the Work Area as plain data, without touching any widget. MenuFor
 * loads a layout by node type, or by the mix of types when several nodes are selected, and strips
 * the commands that do not suit the selection. PruneContextMenu then removes what the
 * configuration switches off, settles the Create Folder popup and tidies the separators. That
 * order matters, because each removal can leave separators stranded. Every load builds a new menu,
 * so stripping one does not affect the next.
 */
#include "WorkContextMenu.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "StringUtil.h"
#include "frame/CommandIds.h"
#include "workarea/FolderDefinitions.h"
#include "workarea/Project.h"
#include "workarea/ProjectFolder.h"

#include <algorithm>
#include <map>

namespace {

// Markers used in the layout lists in place of a command id. Make tests for them first, so they
// must stay different from every real id.
constexpr int kSeparator = -1;
constexpr int kPopup = -2;

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Entries made from folder definitions take their text from the definition instead.
const std::map<int, std::string>& Texts()
{
    static const std::map<int, std::string> texts = {
        {ID_NEW_PROJECT, "&New Project"},
        {ID_ADD_EXISTING_PROJECT, "Add &Existing Project"},
        {ID_NEW_ANCILLARY_PROJECT, "New &Ancillary Project"},
        {ID_CHOOSE_FOLDERS, "Choose Folders"},
        {ID_EDIT_PASTE, "&Paste"},
        {ID_REGISTER_PROJECT, "Register Project"},
        {ID_UPDATE_PROJECT_PROFILE, "Update Project Profile"},
        {ID_EDIT_DELETE, "&Delete"},
        {ID_SET_FOLDER_RECIPIENT, "Recipient"},
        {ID_PROJECT_PROPERTIES, "P&roperties"},
        {ID_SUBMIT, "&Submit"},
        {ID_CORRESPONDENCE, "&Correspondence"},
        {ID_CREATE_SUBFOLDER, "Create S&ubfolder"},
        {ID_ADD_FILES, "&Add Files"},
        {ID_FOLDER_CUT, "Cu&t"},
        {ID_FOLDER_COPY, "&Copy"},
        {ID_FOLDER_RENAME, "Rena&me"},
        {ID_SELECT_ALL_FILES, "Select A&ll"},
        {ID_CHECKLIST, "Chec&klist"},
        {ID_OPEN, "&Open"},
        {ID_OPEN_WITH, "Open &With"},
        {ID_FILE_CUT, "Cu&t"},
        {ID_FILE_COPY, "&Copy"},
        {ID_FILE_RENAME, "Rena&me"},
        {ID_SIGN, "Si&gn"},
        {ID_EXTRACT_ORIGINAL, "E&xtract Original File"},
        {ID_VERIFY_SIGNATURE, "&Verify Signature"},
        {ID_SET_FILE_RECIPIENT, "Recipient"},
        {ID_FILE_PROPERTIES, "P&roperties"},
    };
    return texts;
}

CMenuEntry Command(int nId)
{
    CMenuEntry entry;
    entry.nId = nId;
    entry.text = WorkMenuText(nId);
    return entry;
}

CMenuEntry Separator()
{
    CMenuEntry entry;
    entry.kind = CMenuEntry::SEPARATOR;
    return entry;
}

// Starts with Choose Folders alone; FillCreateFolder appends the definitions later, once the node
// is known.
CMenuEntry CreateFolderPopup()
{
    CMenuEntry entry;
    entry.kind = CMenuEntry::POPUP;
    entry.text = WORK_CREATE_FOLDER_POPUP;
    entry.items.push_back(Command(ID_CHOOSE_FOLDERS));
    return entry;
}

// Turns a flat list into entries, so {ID_SUBMIT, kSeparator, kPopup} gives a command, a separator
// and a popup that already holds Choose Folders.
CContextMenu Make(int nResource, const char* pszTitle, const std::vector<int>& layout)
{
    CContextMenu menu;
    menu.nResource = nResource;
    menu.title = pszTitle;
    for (int nId : layout) {
        if (nId == kSeparator)
            menu.items.push_back(Separator());
        else if (nId == kPopup)
            menu.items.push_back(CreateFolderPopup());
        else
            menu.items.push_back(Command(nId));
    }
    return menu;
}

const CProjectNode* AsWork(const CNode* pNode)
{
    return static_cast<const CProjectNode*>(pNode);
}

// Flattens the entries, with -1 for a separator and -2 and -3 around the content of a popup. A
// fresh Create Folder popup thus reads -2, ID_CHOOSE_FOLDERS, -3. Texts and the enabled state are
// not part of the result.
void AppendLayout(const std::vector<CMenuEntry>& items, std::vector<int>& out)
{
    for (const CMenuEntry& entry : items) {
        if (entry.kind == CMenuEntry::SEPARATOR) {
            out.push_back(-1);
        } else if (entry.kind == CMenuEntry::POPUP) {
            out.push_back(-2);
            AppendLayout(entry.items, out);
            out.push_back(-3);
        } else {
            out.push_back(entry.nId);
        }
    }
}

// No separator first, last, or after another.
void TidySeparators(std::vector<CMenuEntry>& items)
{
    // Separators that lead or repeat are skipped on the way, and a trailing one can be seen only
    // at the end. For example separator, Open, separator, separator, Delete, separator becomes
    // Open, separator, Delete. Items inside a popup are left as they are.
    std::vector<CMenuEntry> kept;
    for (CMenuEntry& entry : items) {
        if (entry.kind == CMenuEntry::SEPARATOR && (kept.empty() || kept.back().kind == CMenuEntry::SEPARATOR))
            continue;
        kept.push_back(std::move(entry));
    }
    while (!kept.empty() && kept.back().kind == CMenuEntry::SEPARATOR)
        kept.pop_back();
    items = std::move(kept);
}

}  // namespace

// An id without a text gives an empty string, so a command added to a layout also needs its line
// in Texts.
std::string WorkMenuText(int nId)
{
    const auto& texts = Texts();
    auto it = texts.find(nId);
    return it != texts.end() ? it->second : std::string();
}

std::vector<int> CContextMenu::Layout() const
{
    std::vector<int> out;
    AppendLayout(items, out);
    return out;
}

// Looks at the top level only and ignores case. The pointer leads into items, so it is lost once
// that vector changes or the menu goes away.
const CMenuEntry* CContextMenu::FindPopup(const std::string& text) const
{
    for (const CMenuEntry& entry : items)
        if (entry.kind == CMenuEntry::POPUP && EqualsNoCase(entry.text, text))
            return &entry;
    return nullptr;
}

// Searches the flattened layout, so commands inside a popup are found as well, and disabled
// entries count as present.
bool CContextMenu::Has(int nId) const
{
    const std::vector<int> layout = Layout();
    return std::find(layout.begin(), layout.end(), nId) != layout.end();
}

// Reaches the top level and one level of popups. Separators and emptied popups stay behind;
// PruneContextMenu deals with them afterwards.
void RemoveMenuEntries(CContextMenu& menu, const std::vector<int>& ids)
{
    const auto drop = [&](std::vector<CMenuEntry>& items) {
        std::erase_if(items, [&](const CMenuEntry& e) {
            return e.kind == CMenuEntry::COMMAND && std::find(ids.begin(), ids.end(), e.nId) != ids.end();
        });
    };
    drop(menu.items);
    for (CMenuEntry& entry : menu.items)
        if (entry.kind == CMenuEntry::POPUP)
            drop(entry.items);
}

CWorkContextMenu::CWorkContextMenu(CPalodinDoc& doc) : m_doc(doc) {}

// An unknown resource gives an empty menu. These layouts are the full sets, before the selection
// or the configuration takes anything away.
CContextMenu CWorkContextMenu::LoadMenu(int nResource)
{
    const int S = kSeparator;
    const int P = kPopup;
    switch (nResource) {
    case WORK_MENU_ROOT:
        return Make(nResource, "WORK_AREA",
                    {ID_NEW_PROJECT, ID_ADD_EXISTING_PROJECT, S, ID_NEW_ANCILLARY_PROJECT, S, P, S, ID_EDIT_PASTE});
    case WORK_MENU_PROJECT:
        return Make(nResource, "Work_Project",
                    {ID_REGISTER_PROJECT, ID_UPDATE_PROJECT_PROFILE, S, ID_EDIT_PASTE, S, ID_EDIT_DELETE, S,
                     ID_SET_FOLDER_RECIPIENT, ID_PROJECT_PROPERTIES});
    case WORK_MENU_FOLDER:
        return Make(nResource, "WORK_FOLDER",
                    {ID_SUBMIT, ID_CORRESPONDENCE, S, P, ID_CREATE_SUBFOLDER, ID_ADD_FILES, S, ID_FOLDER_CUT,
                     ID_FOLDER_COPY, ID_EDIT_PASTE, S, ID_EDIT_DELETE, ID_FOLDER_RENAME, S, ID_SELECT_ALL_FILES, S,
                     ID_CHECKLIST, ID_SET_FOLDER_RECIPIENT});
    case WORK_MENU_FILE:
        return Make(nResource, "Work_Doc",
                    {ID_OPEN, ID_OPEN_WITH, S, ID_FILE_CUT, ID_FILE_COPY, S, ID_EDIT_DELETE, ID_FILE_RENAME, S,
                     ID_SIGN, ID_EXTRACT_ORIGINAL, ID_VERIFY_SIGNATURE, S, ID_SET_FILE_RECIPIENT, S,
                     ID_FILE_PROPERTIES});
    default:
        return CContextMenu();
    }
}

CContextMenu CWorkContextMenu::MenuFor(const std::vector<CNode*>& selection)
{
    CContextMenu menu;
    if (selection.empty())
        return menu;
    CAppConfig& config = m_doc.GetConfig();
    if (selection.size() == 1) {
        CNode* pNode = selection.front();
        const CProjectNode* pWork = AsWork(pNode);
        switch (pWork->m_nNodeType) {
        case WORK_NODE_ROOT:
            menu = LoadMenu(WORK_MENU_ROOT);
            // With projects on, CWorkClipboard::CanPasteInto refuses the root for every kind of
            // offer, so Paste would have no use here.
            if (config.IsProjectOn())
                RemoveMenuEntries(menu, {ID_EDIT_PASTE});
            break;
        case WORK_NODE_PROJECT: {
            menu = LoadMenu(WORK_MENU_PROJECT);
            auto* pProject = static_cast<CProject*>(pNode);
            const int nType = pProject->GetType();
            // For these two types Register Project and Update Project Profile exclude each other,
            // and the recipient needs a registered project. bRegistered starts false, so a lookup
            // that leaves it alone counts as unregistered. Other types keep the whole layout.
            if (nType == 0 || nType == 1) {
                bool bRegistered = false;
                pProject->GetRegistered(bRegistered);
                if (bRegistered)
                    RemoveMenuEntries(menu, {ID_REGISTER_PROJECT});
                else
                    RemoveMenuEntries(menu, {ID_UPDATE_PROJECT_PROFILE, ID_SET_FOLDER_RECIPIENT});
            }
            break;
        }
        case WORK_NODE_FOLDER:
            menu = LoadMenu(WORK_MENU_FOLDER);
            // A fixed folder loses Cut and Copy, in line with CWorkClipboard, which lets no fixed
            // folder travel. A folder that is not fixed loses the submission commands instead.
            if (!static_cast<const CProjectFolder*>(pNode)->m_bFixed)
                RemoveMenuEntries(menu, {ID_SUBMIT, ID_CORRESPONDENCE, ID_CHECKLIST});
            else
                RemoveMenuEntries(menu, {ID_FOLDER_CUT, ID_FOLDER_COPY});
            break;
        default:
            menu = LoadMenu(WORK_MENU_FILE);
            break;
        }
        PruneContextMenu(menu, pNode);
        return menu;
    }

    // A mixed selection takes its menu by rank: project before file, file before folder. A project
    // selected with two files gets the project menu, and a file selected with a folder gets the
    // file menu.
    bool bProject = false, bFile = false, bFixed = false;
    for (const CNode* pNode : selection) {
        const CProjectNode* pWork = AsWork(pNode);
        bProject = bProject || pWork->m_nNodeType == WORK_NODE_PROJECT;
        bFile = bFile || pWork->IsFile();
        bFixed = bFixed ||
                 (pWork->m_nNodeType == WORK_NODE_FOLDER && static_cast<const CProjectFolder*>(pNode)->m_bFixed);
    }
    const bool bFolder = std::any_of(selection.begin(), selection.end(),
                                     [](const CNode* p) { return AsWork(p)->m_nNodeType == WORK_NODE_FOLDER; });
    if (bProject) {
        menu = LoadMenu(WORK_MENU_PROJECT);
        RemoveMenuEntries(menu, {ID_UPDATE_PROJECT_PROFILE, ID_PROJECT_PROPERTIES, ID_SET_FOLDER_RECIPIENT});
    } else if (!bFile) {
        menu = LoadMenu(WORK_MENU_FOLDER);
        // What goes here needs a single target folder. Choose Folders is removed from inside the
        // popup, and the popup itself goes in PruneContextMenu.
        RemoveMenuEntries(menu, {ID_CREATE_SUBFOLDER, ID_SUBMIT, ID_CORRESPONDENCE, ID_CHOOSE_FOLDERS, ID_ADD_FILES,
                                 ID_EDIT_PASTE, ID_FOLDER_RENAME, ID_CHECKLIST});
        if (bFixed)
            RemoveMenuEntries(menu, {ID_FOLDER_CUT, ID_FOLDER_COPY});
    } else {
        menu = LoadMenu(WORK_MENU_FILE);
        RemoveMenuEntries(menu, {ID_OPEN, ID_OPEN_WITH, ID_FILE_RENAME, ID_VERIFY_SIGNATURE, ID_FILE_PROPERTIES});
        // Signing, extracting and the file recipient apply to files, so one folder in the
        // selection, fixed or not, takes them away.
        if (bFolder)
            RemoveMenuEntries(menu, {ID_SIGN, ID_EXTRACT_ORIGINAL, ID_SET_FILE_RECIPIENT});
    }
    // Without a single node there is no parent for new folders, so the null node makes the popup
    // disappear.
    PruneContextMenu(menu, nullptr);
    return menu;
}

void CWorkContextMenu::PruneContextMenu(CContextMenu& menu, CNode* pNode)
{
    CAppConfig& config = m_doc.GetConfig();
    // The switches add up: a command goes as soon as one of them is off, and an id listed twice
    // does no harm. New Project, for instance, needs both IsProjectOn and IsCreateProjectOn.
    std::vector<int> off;
    if (!config.IsProjectOn())
        off.insert(off.end(), {ID_NEW_PROJECT, ID_ADD_EXISTING_PROJECT});
    if (!config.IsCreateProjectOn())
        off.insert(off.end(), {ID_NEW_PROJECT, ID_REGISTER_PROJECT});
    if (!config.IsCaseOn())
        off.push_back(ID_NEW_ANCILLARY_PROJECT);
    if (!config.IsRecipientOn())
        off.insert(off.end(), {ID_SET_FOLDER_RECIPIENT, ID_SET_FILE_RECIPIENT});
    if (!config.IsSubfolderOn())
        off.push_back(ID_CREATE_SUBFOLDER);
    if (!config.IsEncryptOn())
        off.insert(off.end(), {ID_SIGN, ID_EXTRACT_ORIGINAL, ID_VERIFY_SIGNATURE});
    if (!config.IsWorkareaSelFileCheckboxOn())
        off.push_back(ID_SELECT_ALL_FILES);
    if (!config.IsCorrespondenceOn())
        off.push_back(ID_CORRESPONDENCE);
    // Only top-level commands; the popup's Choose Folders has no switch.
    std::erase_if(menu.items, [&](const CMenuEntry& e) {
        return e.kind == CMenuEntry::COMMAND && std::find(off.begin(), off.end(), e.nId) != off.end();
    });

    const bool bProjectOn = config.IsProjectOn();
    // The iterator moves on only when an entry is kept, as erase already returns the following
    // one.
    for (auto it = menu.items.begin(); it != menu.items.end();) {
        if (it->kind != CMenuEntry::POPUP || !EqualsNoCase(it->text, WORK_CREATE_FOLDER_POPUP)) {
            ++it;
            continue;
        }
        const CProjectNode* pWork = pNode != nullptr ? AsWork(pNode) : nullptr;
        // -1 stands for no node and matches none of the node types tested below.
        const int nType = pWork != nullptr ? pWork->m_nNodeType : -1;
        const bool bFixedFolder =
            nType == WORK_NODE_FOLDER && static_cast<const CProjectFolder*>(pNode)->m_bFixed;
        // The popup goes when there is no single node, and for a file, a folder that is not fixed,
        // or the root while projects are on.
        if (pWork == nullptr || nType == WORK_NODE_FILE || (nType == WORK_NODE_FOLDER && !bFixedFolder) ||
            (nType == WORK_NODE_ROOT && bProjectOn)) {
            it = menu.items.erase(it);
            continue;
        }
        // At the top of a structure, the root without projects or a project with them, the choices
        // are the definitions under parent 0.
        if ((nType == WORK_NODE_ROOT && !bProjectOn) || (nType == WORK_NODE_PROJECT && bProjectOn)) {
            FillCreateFolder(*it, 0);
        } else {
            // A project without projects switched on, or a fixed folder.
            auto* pFolder = static_cast<CProjectFolder*>(pNode);
            // A project can reach this branch too, so the type is tested before GetFrom is called
            // on the folder pointer.
            const bool bFromDefinition = nType == WORK_NODE_FOLDER && pFolder->GetFrom() == 1;
            // A folder made from a definition offers that definition's children: with an original
            // node id of 12, the definitions below 12 are listed. In the other cases the popup
            // stays visible but disabled.
            if (bFromDefinition)
                FillCreateFolder(*it, pFolder->GetOriginalNodeId());
            else
                it->bEnabled = false;
        }
        ++it;
    }
    // Runs last, after commands and popups have gone, so that no gap left by them shows as a
    // double or stray line.
    TidySeparators(menu.items);
}

void CWorkContextMenu::FillCreateFolder(CMenuEntry& popup, int nParentDefinition)
{
    std::vector<CFolderDefinition> definitions;
    ReadFolderDefinitions(nParentDefinition, definitions);
    // Without definitions the whole popup is disabled, Choose Folders included.
    if (definitions.empty()) {
        popup.bEnabled = false;
        return;
    }
    popup.items.push_back(Separator());
    // Both ends of the id range are usable, hence the + 1: a range from 100 to 149 would hold 50
    // entries. Definitions beyond the range are left out, so no entry takes an id that belongs to
    // another command.
    const std::size_t nMax = ID_CREATE_FOLDER_LAST - ID_CREATE_FOLDER_FIRST + 1;
    for (std::size_t i = 0; i < definitions.size() && i < nMax; ++i) {
        CMenuEntry entry;
        // The command id tells only the position in this list and shifts when the definitions
        // change; nDefinitionId is what ties the entry to its definition.
        entry.nId = ID_CREATE_FOLDER_FIRST + static_cast<int>(i);
        entry.text = definitions[i].strName;
        entry.nDefinitionId = definitions[i].nId;
        popup.items.push_back(std::move(entry));
    }
}
