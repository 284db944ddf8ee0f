#pragma once
// What the main window shows, as data: the system switches it reads, the main
// menu, the pruning rules and the separator rule, the toolbars' buttons, the
// shortcut bar's items and what a click on one of them asks for. The frame
// builds its widgets from these; tests read them without a screen.

#include <string>
#include <vector>

class CAppConfig;
class CNode;

// The switches the frame's bars and menus follow, read once per use.
struct CFrameSwitches {
    bool bProject = true;
    bool bCreateProject = false;
    bool bCase = false;
    bool bEncrypt = false;
    bool bRecipient = true;
    bool bCorrespondence = false;
    bool bContactList = false;
    bool bTemplGroupArea = false;

    static CFrameSwitches Read(CAppConfig& config);
};

// A menu as command ids in order; 0 stands for a separator.
struct CMenuModel {
    std::string title;
    std::vector<int> items;
    bool bPruned = false;  // goes through the pruning rules
};

// The main menu: File, Edit, Tool, View, Help.
const std::vector<CMenuModel>& MainMenuModel();

// True when a command's menu item is deleted under these switches.
bool IsMenuItemPruned(int nId, const CFrameSwitches& switches);
// The items left after the walk: pruned items go; a separator goes when it is
// the first item, follows another separator or is the menu's last item; one
// left at the end goes too.
std::vector<int> PruneMenuItems(const std::vector<int>& items, const CFrameSwitches& switches);

// The toolbars' buttons in order (0 a separator). The project toolbar loses
// New Ancillary Project without Case_On, New Project without CreateProject_On
// and always its placeholder.
std::vector<int> MainToolbarButtons();
std::vector<int> ProjectToolbarButtons(const CFrameSwitches& switches);

// One item of the shortcut bar: its action number (also its image) and text.
struct CShortcutItem {
    int nAction = 0;
    std::string text;
};
// The items shown under these switches, in order.
std::vector<CShortcutItem> ShortcutItems(const CFrameSwitches& switches);

// What a click on a shortcut item asks for: a command to post (0 none), or a
// message to show; with bActivateWorkArea the Work Area view becomes active
// first.
struct CShortcutOutcome {
    int nCommand = 0;
    std::string message;
    bool bActivateWorkArea = false;
};

// The clicked action with the active area and that area's selected nodes in
// tree order; canSubmit is the Work Area's answer for Send Submission and
// Send Correspondence.
CShortcutOutcome DecideShortcutAction(int nAction, int nActiveArea, const std::vector<CNode*>& selection,
                                      bool bCanSubmit);

// The messages of the shortcut bar.
inline constexpr char SHORTCUT_NO_PROJECT_TEXT[] = "You have not selected any project to view the project properties.";
inline constexpr char SHORTCUT_NO_SIGN_FILE_TEXT[] = "You have not selected any file for signing.";
inline constexpr char SHORTCUT_NO_RECIPIENT_TEXT[] = "You have not selected any file or folder to set recipient.";
inline constexpr char SHORTCUT_E8117_TEXT[] =
    "E8117 - Current folder cannot be submitted because you have not put focus on folder or files to be submitted "
    "or because you have not selected any files under the folder.";
