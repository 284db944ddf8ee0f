#pragma once
// The rules of the "Assign Checklist Item" dialog without its window: which
// files a folder offers, the checklists it may take, which file goes to which
// item (restored, matched by name, chosen, reset), what each row of the grid
// shows and when OK may close. The dialog only shows this state and forwards
// the user's choices; tests drive it directly.

#include "AppConfig.h"
#include "workarea/Checklist.h"

#include <string>
#include <vector>

class CProjectDoc;
class CProjectFolder;

class CChecklistAssignModel {
public:
    // One entry of the "Check List" drop-down: the checklist's description and
    // its id (0 for "None").
    struct ChecklistChoice {
        std::string strText;
        int nChecklistId = 0;
    };
    // One option of a single-file item's drop-down: the text shown and the
    // file's node id (0 for "None").
    struct FileOption {
        std::string strText;
        int nNodeId = 0;
    };

    // The texts the dialog shows and asks.
    static constexpr char kChangeChecklistText[] =
        "You will lose all the assignment if you change the Check List.\nDo you want to continue?";
    static constexpr char kNotAssignedText[] =
        "E8670 - Checklist are not assigned correctly, please assign file(s) listed in the \"FIle Name\" column "
        "to yellow shaded field(s)!";
    static constexpr char kNoneText[] = "None";

    CChecklistAssignModel() = default;
    CChecklistAssignModel(const CChecklistAssignModel&) = delete;
    CChecklistAssignModel& operator=(const CChecklistAssignModel&) = delete;

    // Set by the caller before Start.
    CProjectFolder* m_pFolder = nullptr;
    bool m_bStrict = false;

    // Reads the free files, the folder's checklists and the checklist to show
    // with its stored assignments. False when the dialog must end unshown
    // (cancelled): an error text of the node model has been shown, a table's
    // failure was reported by the table access.
    bool Start();

    // The folder's path below the Work Area.
    const std::string& GetFolderText() const { return m_strFolderText; }
    const std::vector<ChecklistChoice>& GetChoices() const { return m_choices; }
    int GetChoiceIndex() const { return m_nChoiceIndex; }
    // The user picked drop-down entry nIndex. A different checklist asks
    // first; true when the grid now shows that checklist (its rows anew),
    // false when the answer was No or it could not be read: the drop-down
    // goes back to GetChoiceIndex() and the grid stays.
    bool ChooseChecklist(int nIndex);

    // Lines of text per row (the Checklist_Item_Lines setting, at least 1) and
    // the background of the heading rows.
    int GetItemLines() const { return m_nItemLines; }
    COLORREF GetLabelColor() const { return m_labelColor; }

    // The rows: one per item of the checklist shown, in its stored order.
    int GetChecklistId() const { return m_checklist.m_nChecklistId; }
    int GetRowCount() const { return static_cast<int>(m_checklist.m_items.size()); }
    const CChecklistItem& GetItem(int nRow) const { return *m_checklist.m_items.at(nRow); }
    // An item without file names is a heading: one cell with its description.
    bool IsHeading(int nRow) const { return GetItem(nRow).HasNoFileNames(); }
    // Several files (the "..." cell) or one (the drop-down cell).
    bool IsMultiple(int nRow) const { return GetItem(nRow).m_bAllowMultiple; }
    const std::string& GetDescription(int nRow) const { return m_descriptions.at(nRow); }
    const std::string& GetFileNames(int nRow) const { return GetItem(nRow).m_strFileNames; }
    // The assigned-files cell: the drop-down's file name, or every file's
    // names below the folder, one per line.
    std::string GetAssignedText(int nRow) const;
    // A compulsory item still without a file is shaded yellow.
    bool IsShaded(int nRow) const;
    // The red tick of the first column: the item has a file.
    bool HasTick(int nRow) const { return !IsHeading(nRow) && GetItem(nRow).HasFiles(); }

    // The options of a single-file row's drop-down: every free file the item
    // takes, then the item's own file, then "None" when there is any option.
    // Two options of one name show their paths below the folder.
    std::vector<FileOption> GetFileOptions(int nRow) const;
    // The user chose an option (by its node id; 0 is "None"): the item's file
    // returns to the free files and the chosen one takes its place. A node
    // that is neither free nor the item's changes nothing.
    void ChooseFile(int nRow, int nNodeId);

    // The lists of the "Assign Files" dialog for a multi-file row: the free
    // files the item takes, and the item's files.
    void GetAssignFilesLists(int nRow, std::vector<CProjectDoc*>& available, std::vector<CProjectDoc*>& assigned) const;
    // After its OK: the item's files return to the free files, then each
    // node of the dialog's assigned list (in order) joins the item.
    void SetAssignedFiles(int nRow, const std::vector<CProjectDoc*>& assigned);

    // Every item's files return to the free files.
    void Reset();

    // OK: false (E8670 shown) while a strict dialog's checklist is not satisfied.
    bool CanClose() const;

    // The answer: the checklist shown with its items and their files. The model
    // is spent afterwards.
    void TakeChecklist(CChecklist& checklist);

    const std::vector<CProjectDoc*>& GetFreeFiles() const { return m_freeFiles; }

    // The "Select All" box of "Assign Files" follows its rows: 0 unchecked,
    // 1 checked, 2 indeterminate.
    static int SelectAllState(int nChecked, int nRows);

private:
    // Builds the rows of a checklist into a new list; throws on a failed read
    // (the table access has reported it), leaving the shown rows as they were.
    void Fill(int nChecklistId, bool bRestore);
    void ReadFreeFiles();
    // Moves a file from the free files to the item; false when it is not free.
    bool TakeFreeFile(CProjectDoc* pFile, CChecklistItem& item);
    void ReturnFiles(CChecklistItem& item);
    static bool TakesMore(const CChecklistItem& item) { return item.m_bAllowMultiple || !item.HasFiles(); }

    int m_nItemLines = 1;
    COLORREF m_labelColor = 0;
    std::vector<CProjectDoc*> m_freeFiles;
    CChecklist m_checklist;
    // DESCRIPTION of each item shown, by row.
    std::vector<std::string> m_descriptions;
    std::string m_strFolderText;
    std::vector<ChecklistChoice> m_choices;
    int m_nChoiceIndex = -1;
};
