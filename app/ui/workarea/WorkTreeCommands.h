#pragma once
// The Work Area's controller: how each node looks in the tree (picture, check
// box, text colour), the tooltip of a work file, the rename at the end of a
// label edit, and the commands of the tree's project and file items: project
// Properties and New Project (through the registration program), Open, Open
// With and Verify Signature. Runs without a screen; the tree and its view show
// what it says and forward what the user does.

#include "AppConfig.h"
#include "trees/AreaCommands.h"

#include <memory>
#include <string>
#include <vector>

class CAddExistingProjectCommands;
class CProject;
class CSignCommands;
class CWorkEditing;
class CWorkFolderCommands;
class CWorkRecipientCommands;
class CWorkFilePropertiesCommand;
class CProjectManager;
class CProjectNode;
class CServiceCommands;

// The pictures of the Work Area's items, by image index, and their icons.
enum : int {
    WORK_IMAGE_ROOT = 0,
    WORK_IMAGE_PROJECT = 1,
    WORK_IMAGE_PROJECT_UNREGISTERED = 2,
    WORK_IMAGE_FIXED_FOLDER = 3,
    WORK_IMAGE_SUBFOLDER = 4,
    WORK_IMAGE_FILE = 5,
    WORK_IMAGE_ANCILLARY = 6,
    WORK_IMAGE_ANCILLARY_UNREGISTERED = 7,
};
inline constexpr int WORK_IMAGE_ICONS[] = {140, 133, 196, 168, 134, 135, 292, 306};

// Text colours of the items (COLORREF, 0x00BBGGRR).
inline constexpr COLORREF WORK_COLOUR_RED = 0x0000FF;
inline constexpr COLORREF WORK_COLOUR_BLUE = 0xFF0000;
inline constexpr COLORREF WORK_COLOUR_BLACK = 0x000000;

// How one item looks.
struct CWorkItemLook {
    int nImage = WORK_IMAGE_ROOT;
    // A work file shows its type's icon in place of image 5 when there is one.
    bool bFileIcon = false;
    // -1 no check box, 0 empty, 1 ticked.
    int nCheck = -1;
    // -1 no colour of its own, else a COLORREF.
    long long nColour = -1;
    bool operator==(const CWorkItemLook&) const = default;
};

// The messages of the tree's commands.
inline constexpr char WORK_EMPTY_NAME_TEXT[] = "Please enter a file name.";
inline constexpr char WORK_E8513_TEXT[] = "E8513 - %s is readonly, unable to rename selected node(s).";
inline constexpr char WORK_E8524_TEXT[] = "E8524 - Unable to rename file as file name already exists.";
inline constexpr char WORK_E8525_TEXT[] = "E8525 - Unable to rename file.";
inline constexpr char WORK_E8526_TEXT[] = "E8526 - Unable to rename folder.";
inline constexpr char WORK_E8530_TEXT[] =
    "E8530 - You have entered an invalid file name, file names with special characters such as "
    "\\/,:;'><?~!@#$%^&*+=|\" are not allowed in Varnel.";
inline constexpr char WORK_E8536_TEXT[] = "E8536 - Unable to access project's MasterProfile.XML!";
inline constexpr char WORK_TEMP_PROFILE_TEXT[] = "Failed to remove MasterProfile.XML in temp directory";
inline constexpr char WORK_E8802_TEXT[] = "E8802 - Failed to copy MasterProfile.XML to the profile folder!";
inline constexpr char WORK_E8691_TEXT[] = "E8691 - Failed to remove existing project directory %s!";
inline constexpr char WORK_E8690_TEXT[] = "E8690 - Unable to create new project folder :\n%s";
inline constexpr char WORK_EXISTING_FOLDER_TEXT[] =
    "The project folder %s already exists.\nDo you want to remove it with everything in it?";
inline constexpr char WORK_E8454_TEXT[] = "E8454 - You have not selected a sign file for verification.";
// The tooltip's buffer held 80 characters with its end.
inline constexpr std::size_t WORK_TOOLTIP_MAX = 79;

class CWorkTreeCommands : public CAreaCommands {
public:
    explicit CWorkTreeCommands(CPalodinDoc& doc);
    ~CWorkTreeCommands() override;

    CProjectManager* GetWorkRoot() const;

    // ---- how items look --------------------------------------------------
    // The looks of several nodes, reading what they need of the tables once.
    std::vector<CWorkItemLook> LooksOf(const std::vector<const CNode*>& nodes);
    CWorkItemLook LookOf(const CNode* pNode);
    // "Recipient: " and the file's recipients for a work file while
    // Recipient_On, else empty; at most 79 characters.
    std::string GetTooltipText(int nNodeId);

    // ---- renaming ---------------------------------------------------------
    // Whether a label edit may start on the node: folders and files only, and
    // not a node of an outstanding submission (E8513 when bShowMessage).
    bool CanRename(int nNodeId, bool bShowMessage);
    // The end of a label edit with the text typed: the node's file or folder
    // renamed on disk and its rows in one step. True when accepted; strShown
    // is then the name the item shows.
    bool RenameNode(int nNodeId, const std::string& strText, std::string& strShown);

    // ---- commands ---------------------------------------------------------
    // Exactly one item selected and the focused one a project.
    bool CanProjectProperties();
    void OnProjectProperties();
    void OnNewProject();
    // New Project's work after its first steps: the registration program
    // started with [verb, Temp profile, extra arguments], then the project it
    // registered placed in the Work Area (New Ancillary Project shares it).
    void CreateProjectWithProgram(const std::string& strCodeFile, const std::string& strVerb,
                                  const std::vector<std::string>& extraArgs);
    // The focused work file opened with its viewer (or Open With).
    void OnOpen(bool bOpenWith);
    void OnVerifySignature();

    // The Work Area's rule for Send Submission (the service commands install it).
    bool CanSubmit() override { return m_canSubmit ? m_canSubmit() : false; }
    void SetSubmitRule(std::function<bool()> rule) { m_canSubmit = std::move(rule); }

    // ---- editing (clipboard, drops, delete, Add Files, menus) ----------------
    CWorkEditing& Editing() const { return *m_pEditing; }
    // The service commands (Submit, Register Project, New Ancillary Project...).
    CServiceCommands& Service() const { return *m_pService; }
    // Sign and Extract Original File; Add Existing Project.
    CSignCommands& Signing() const { return *m_pSign; }
    CAddExistingProjectCommands& AddExistingProject() const { return *m_pAddExisting; }
    // The document's Edit commands while the Work Area is active.
    void OnCopy() override;
    void OnCut() override;
    void OnDelete() override;
    bool CanCopy() const override;
    bool CanDelete() const override;

    // ---- folders: rename, new folders, select all -----------------------------
    CWorkFolderCommands& Folders() const { return *m_pFolders; }
    // The document's Select All while the Work Area is active.
    void OnSelectAll() override;
    bool CanSelectAll() const override;

protected:
    CProjectNode* ResolveWorkNode(int nNodeId);

private:
    bool RenameProjectFolders(CProject* pProject, const std::string& strOldName, const std::string& strNewRef);
    void PlaceNewProject(const std::string& strTempProfile);

    std::function<bool()> m_canSubmit;
    std::unique_ptr<CWorkEditing> m_pEditing;
    std::unique_ptr<CServiceCommands> m_pService;
    std::unique_ptr<CWorkFolderCommands> m_pFolders;
    std::unique_ptr<CWorkRecipientCommands> m_pRecipientCommands;
    std::unique_ptr<CWorkFilePropertiesCommand> m_pFileProperties;
    std::unique_ptr<CSignCommands> m_pSign;
    std::unique_ptr<CAddExistingProjectCommands> m_pAddExisting;
};
