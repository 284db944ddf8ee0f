#pragma once
// The Submitted Area's controller: how each node looks in the tree, the
// context menus, and the commands on the frozen record of what was sent:
// Open, Open With, Copy and drags out, the property sheets, project
// Properties (the registration program in view mode), Delete for good,
// Print Receipt and the submitted Checklist. Nothing here is renamed, edited
// or dropped on. Runs without a screen: the sheets and the receipt window are
// reached through seams the main frame sets.

#include "trees/AreaCommands.h"
#include "workarea/WorkContextMenu.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

class CSubmission;
class CSubmissionDoc;
class CSubmissionManager;
class CSubmissionNode;
class QMimeData;
struct CReceiptData;

// The pictures of the items, by image index, and their icons.
enum : int {
    SUBMIT_IMAGE_ROOT = 0,
    SUBMIT_IMAGE_PROJECT = 1,
    SUBMIT_IMAGE_SUBMISSION = 2,
    SUBMIT_IMAGE_FIXED_FOLDER = 3,
    SUBMIT_IMAGE_SUBFOLDER = 4,
    SUBMIT_IMAGE_FILE = 5,
    SUBMIT_IMAGE_ANCILLARY = 6,
};
inline constexpr int SUBMIT_IMAGE_ICONS[] = {141, 133, 144, 168, 134, 135, 292};

// The tree's commands.
enum : int {
    ID_SUBMIT_OPEN = 32863,
    ID_SUBMIT_OPEN_WITH = 32864,
    ID_SUBMIT_COPY = 32803,
    ID_SUBMIT_FILE_PROPERTIES = 32816,
    ID_SUBMISSION_PROPERTIES = 32815,
    ID_SUBMIT_DELETE = 32913,
    ID_PRINT_RECEIPT = 32917,
    ID_SUBMIT_CHECKLIST = 32804,
};

// The context menus.
enum : int {
    SUBMIT_MENU_PROJECT = 169,
    SUBMIT_MENU_SUBMISSION = 170,
    SUBMIT_MENU_FOLDER = 162,
    SUBMIT_MENU_FILE = 163,
};

inline constexpr char SUBMIT_DELETE_SUBMISSION_TEXT[] = "Are you sure you want to delete the selected submission?";
inline constexpr char SUBMIT_DELETE_SUBMISSIONS_TEXT[] = "Are you sure you want to delete the selected submissions?";
inline constexpr char SUBMIT_DELETE_PROJECT_TEXT[] =
    "Are you sure you want to delete the selected project from submitted area?\nProject will be removed permanently.";
inline constexpr char SUBMIT_DELETE_PROJECTS_TEXT[] =
    "Are you sure you want to delete the selected forever from submitted area?\nProjects will be removed permanently.";
inline constexpr char SUBMIT_E8536_TEXT[] = "E8536 - Unable to access project's MasterProfile.XML!";
inline constexpr char SUBMIT_E8673_TEXT[] = "E8673 - Failed to get checklist information for this folder!";
inline constexpr char SUBMIT_E8674_TEXT[] = "E8674 - Failed to copy checklist information file to XML folder!";
inline constexpr char SUBMIT_CHECKLIST_FILE[] = "ZU_Checklist.XML";
inline constexpr char SUBMIT_CHECKLIST_COPY[] = "ZU_SubmChklst.XML";
inline constexpr char SUBMIT_RECEIPT_DATE_FORMAT[] = "%d-%b-%Y %H:%M:%S";

// The text a command of these menus shows.
std::string SubmitMenuText(int nId);

class CSubmitTreeCommands : public CAreaCommands {
public:
    // The sheets: the node and the sheet's title; the sheet's result.
    using FileSheet = std::function<int(CSubmissionDoc*, const QString&)>;
    using SubmissionSheet = std::function<int(CSubmission*, const QString&)>;
    using ReceiptPrinter = std::function<void(const CReceiptData&)>;

    explicit CSubmitTreeCommands(CPalodinDoc& doc);
    ~CSubmitTreeCommands() override;

    CSubmissionManager* GetSubmitRoot() const;

    // ---- how items look ------------------------------------------------------
    // The image index of a node; -1 for a project whose reference type is
    // neither 0 nor 1 (its item keeps what it shows).
    static int ImageOf(CNode* pNode);
    // A file shows its type's icon when the desktop has one.
    static bool ShowsFileIcon(const CNode* pNode);

    // ---- menus -----------------------------------------------------------------
    // The menu for the selection (tree order), pruned; resource 0 for none.
    CContextMenu MenuFor(const std::vector<CNode*>& selection);
    CContextMenu ContextMenu() { return MenuFor(ResolveSelection()); }

    // ---- Edit menu and clipboard -------------------------------------------
    static bool CanCopyNodes(const std::vector<CNode*>& selection);
    static bool CanDeleteNodes(const std::vector<CNode*>& selection);
    bool CanCopy() const override;
    bool CanDelete() const override;
    void OnCopy() override;
    void OnDelete() override;
    // The data of a drag of the selection (fixed folders left out); nullptr
    // when nothing is left. bMove is what the block says; the drag itself
    // only ever copies.
    QMimeData* StartDrag(bool bMove);

    // ---- commands ---------------------------------------------------------------
    void OnOpen(bool bOpenWith);
    // A double click on an item: a file opens as by Open.
    void OnDoubleClick(int nNodeId);
    void OnFileProperties();
    void OnSubmissionProperties();
    void OnProjectProperties();
    bool CanPrintReceipt();
    void OnPrintReceipt();
    bool CanChecklist();
    void OnChecklist();

    // What a receipt of the submission shows.
    static CReceiptData ReceiptOf(CSubmission* pSubmission);

    // ---- seams -----------------------------------------------------------------
    void SetFileSheet(FileSheet sheet) { m_fileSheet = std::move(sheet); }
    void SetSubmissionSheet(SubmissionSheet sheet) { m_submissionSheet = std::move(sheet); }
    void SetReceiptPrinter(ReceiptPrinter printer) { m_receiptPrinter = std::move(printer); }

private:
    CSubmissionNode* Focused();
    CSubmissionNode* FocusedOfType(int nType);
    std::vector<CNode*> Selection() const;

    FileSheet m_fileSheet;
    SubmissionSheet m_submissionSheet;
    ReceiptPrinter m_receiptPrinter;
};
