#pragma once
// The Work Area's commands that shape the folders of a project and edit one
// node: Rename, Create Subfolder, Choose Folders and the "Create Folder..."
// entries (folders made from the published definitions), and Select All of
// the files below folders. Rules and work run without a screen; the tree
// gives the two things only it can: starting a label edit on a node, and the
// definition id a "Create Folder..." entry carries.

#include <functional>
#include <string>

class CFolderDefNode;
class CProjectFolder;
class CProjectNode;
class CWorkTreeCommands;

inline constexpr char WORK_E8531_TEXT[] = "E8531 - Failed to create new folder!";
inline constexpr char WORK_E8533_TEXT[] = "E8533 - Cannot get original folder information!";
inline constexpr char WORK_8542_TEXT[] = "8542 - Cannot create folder under this folder!";
inline constexpr char WORK_E8805_TEXT[] = "E8805 - Failed to create new folder %s";
inline constexpr char WORK_NEW_FOLDER_FORMAT[] = "NewFolder_%d";

class CWorkFolderCommands {
public:
    explicit CWorkFolderCommands(CWorkTreeCommands& commands);

    // The tree starts editing the node's name (the rename rule is asked again there).
    void SetLabelEditStarter(std::function<void(int nNodeId)> start) { m_startEdit = std::move(start); }
    // The definition id the "Create Folder..." entry of that command id carries (0 none).
    void SetEntryDefinition(std::function<int(int nCommandId)> query) { m_entryDefinition = std::move(query); }

    // Rename of the focused node: E8513 for a node of an outstanding
    // submission, nothing for the root or a project, else its label edit.
    void OnRename();
    bool CanRenameFolder() const;

    bool CanCreateSubfolder();
    // "NewFolder_<n>" below the focused node, its name then edited.
    void OnCreateSubfolder();
    // The Create Folders dialog from the focused node's definition.
    void OnChooseFolders();
    // The "Create Folder..." entry: the definition it carries, made below the focused node.
    void OnCreateFolder(int nCommandId);
    // Makes every ticked definition of the tree below pTarget, each under the
    // folder made for its nearest ticked ancestor. The folder the last
    // definition went into, or nullptr when one could not be made (those
    // after it are not made; those before it stay).
    CProjectFolder* CreateFoldersFromDefinition(CFolderDefNode& definition, CProjectFolder* pTarget);

    // Every selected node a project or a folder.
    bool CanSelectAll() const;
    // Selects every file below the selected projects and folders (files of
    // an outstanding submission keep their state), all rows in one step.
    void OnSelectAll();

    // The first free name of the base, or base_0, base_1, ... (bNumberFirst:
    // format_0, format_1, ... with a "%d" format): free of the folder's child
    // folders, child files and the entries of its folder on disk, all compared
    // without regard to case.
    static std::string FreeName(const CProjectFolder* pParent, const std::string& strBase, bool bNumberFirst);

private:
    CProjectNode* Focused() const;
    // A new folder below pParent: the id first, the disk folder, then its rows
    // in one step (a failed row removes the folder again). The node, or nullptr
    // after its message.
    CProjectFolder* MakeFolder(CProjectFolder* pParent, const std::string& strName, bool bFixed,
                               const CFolderDefNode* pDefinition);

    CWorkTreeCommands& m_commands;
    std::function<void(int)> m_startEdit;
    std::function<int(int)> m_entryDefinition;
};
