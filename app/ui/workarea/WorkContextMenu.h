#pragma once
// The Work Area's context menus as tables: one menu per kind of node (154 the
// root, 147 a project, 150 a folder, 136 a work file), chosen by the selection,
// then pruned by the system switches, with the "Create Folder..." popup filled
// from the folder definitions. The tree shows the result with the frame's
// commands; this class decides what is in it and runs without a screen.

#include <string>
#include <vector>

class CNode;
class CPalodinDoc;

enum : int {
    WORK_MENU_ROOT = 154,
    WORK_MENU_PROJECT = 147,
    WORK_MENU_FOLDER = 150,
    WORK_MENU_FILE = 136,
};

// Commands of the Work Area's menus beside those of the main menu.
enum : int {
    ID_REGISTER_PROJECT = 32878,
    ID_CHOOSE_FOLDERS = 32914,
    ID_CREATE_SUBFOLDER = 32787,
    ID_ADD_FILES = 32872,
    ID_FOLDER_CUT = 32801,
    ID_FOLDER_COPY = 32800,
    ID_FOLDER_RENAME = 32812,
    ID_SELECT_ALL_FILES = 32791,
    ID_CHECKLIST = 32789,
    ID_FILE_CUT = 32779,
    ID_FILE_COPY = 32778,
    ID_FILE_RENAME = 32776,
    ID_EXTRACT_ORIGINAL = 32797,
    ID_FILE_PROPERTIES = 32777,
    ID_WORK_DELETE = 32775,
    ID_WORK_DELETE_ALT = 32813,
    // The "Create Folder..." entries: one id per definition, in order.
    ID_CREATE_FOLDER_FIRST = 2124,
    ID_CREATE_FOLDER_LAST = 2223,
};
inline constexpr char WORK_CREATE_FOLDER_POPUP[] = "Create Folder...";

struct CMenuEntry {
    enum Kind { COMMAND, SEPARATOR, POPUP };
    Kind kind = COMMAND;
    int nId = 0;
    std::string text;
    bool bEnabled = true;
    // A "Create Folder..." entry: the definition it creates.
    int nDefinitionId = 0;
    std::vector<CMenuEntry> items;  // a popup's
};

struct CContextMenu {
    int nResource = 0;
    std::string title;
    std::vector<CMenuEntry> items;

    // The ids of the menu's command entries, popups included, in order (a
    // separator as -1, a popup as -2 followed by its entries and -3).
    std::vector<int> Layout() const;
    const CMenuEntry* FindPopup(const std::string& text) const;
    bool Has(int nId) const;
};

// The text a command of these menus shows.
std::string WorkMenuText(int nId);

class CWorkContextMenu {
public:
    explicit CWorkContextMenu(CPalodinDoc& doc);

    // A menu as loaded from its resource.
    static CContextMenu LoadMenu(int nResource);
    // The menu for the selection (tree order) with the focused node first
    // made selected; the menu is already pruned. Empty (resource 0) when the
    // selection is empty.
    CContextMenu MenuFor(const std::vector<CNode*>& selection);
    // Removes the entries whose switch is off, fills or removes "Create
    // Folder...", and tidies the separators. pNode is nullptr for a multiple
    // selection.
    void PruneContextMenu(CContextMenu& menu, CNode* pNode);

private:
    void FillCreateFolder(CMenuEntry& popup, int nParentDefinition);

    CPalodinDoc& m_doc;
};

// Removes the entries with these ids (popups searched too).
void RemoveMenuEntries(CContextMenu& menu, const std::vector<int>& ids);
