#pragma once
// The command ids of the main window: its menus, accelerators, toolbars and
// shortcut bar, and the tree commands that the area views answer. A command's
// id is the objectName of its one QAction.

enum : int {
    // File
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT = 57607,
    ID_NEW_PROJECT = 32792,
    ID_ADD_EXISTING_PROJECT = 32943,
    ID_NEW_ANCILLARY_PROJECT = 32912,
    ID_IMPORT_PROJECT = 32845,
    ID_EXPORT_PROJECT = 32846,
    ID_IMPORT = 32921,
    ID_EXPORT = 32922,
    ID_UPDATE_PROJECT_PROFILE = 32877,
    ID_PROJECT_PROPERTIES = 32785,
    ID_APP_EXIT = 57665,

    // Edit
    ID_UNDELETE = 32781,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 32802,
    ID_EDIT_PASTE_ALT = 57637,
    ID_EDIT_DELETE = 32850,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,

    // Tool
    ID_SUBMIT = 32795,
    ID_CORRESPONDENCE = 32927,
    ID_SYNCHRONIZE = 32841,
    ID_DOWNLOAD_TEMPLATE = 32842,
    ID_RESUME_OUTSTANDING = 32880,
    ID_REMOVE_OUTSTANDING = 32882,
    ID_VIEW_OUTSTANDING = 32886,
    ID_CONTACT_LIST = 32908,

    // View
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_LOCAL_TEMPLATE_ONLY = 32876,
    ID_VIEW_TEMPLATE_GROUP = 32899,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,

    // Help
    ID_HELP_TOPICS = 32909,
    ID_SUPPORT = 32915,
    ID_APP_ABOUT = 57664,

    // The project toolbar's placeholder button (never shown).
    ID_TOOLBAR_DUMMY = 32942,

    // Commands the shortcut bar posts besides those above.
    ID_SUBMITTED_PROJECT_PROPERTIES = 32814,
    ID_SIGN = 32798,
    ID_SET_FOLDER_RECIPIENT = 32790,
    ID_SET_FILE_RECIPIENT = 32786,

    // Work Area file commands.
    ID_OPEN = 32861,
    ID_OPEN_WITH = 32862,
    ID_VERIFY_SIGNATURE = 32867,
    ID_EXTRACT_ORIGINAL_FILE = 32797,

    // The status bar's panes.
    ID_SEPARATOR = 0,
    ID_INDICATOR_OUTSTANDING = 59142,
};

// Window ids the frame's children carry as objectName.
enum : int {
    AFX_IDW_PANE_FIRST = 59648,
    AFX_IDW_TOOLBAR = 59392,
    AFX_IDW_STATUS_BAR = 59393,
    AFX_IDW_REBAR = 59423,
};
