#pragma once
// Helpers shared by the Submitted Area's node classes: the copy of a file under
// a temporary name, the undo of an import reader that fails, the rows of a
// deletion, and the texts they show.

#include "Database.h"
#include "Utility.h"

#include <memory>
#include <string>
#include <vector>

class CNode;
class CSubmissionNode;

// Shown when the Submitted Area has no free node id left: no node or row is made.
inline constexpr char SUBMIT_NO_NODE_ID_TEXT[] =
    "The Submitted Area has no free node id left.\nRemove submissions that are no longer needed and try again.";

inline constexpr char SUBMIT_AREA_TABLE[] = "ZU_SUBMITAREA";
inline constexpr char E8505_TEXT[] = "E8505 - Unable to remove folder '%s'.";
inline constexpr char E8506_TEXT[] = "E8506 - Unable to remove file '%s'.";
inline constexpr char E8531_TEXT[] = "E8531 - Failed to create new folder!";
inline constexpr char E8535_TEXT[] = "E8535 - Failed to copy file.";
inline constexpr char E8614_TEXT[] = "E8614 - Failed to copy MasterProfile.XML!";
inline constexpr char EXPORT_DATE_FORMAT[] = "%d-%b-%Y %H:%M:%S";
inline constexpr char SUMMARY_DATE_FORMAT[] = "%d-%m-%Y %H:%M:%S";

// The document's project-profile folder; "" without a document.
std::string GetProfileFolder();

// Names compared as the locale's collation does without regard to case.
bool EqualsNoCaseCollated(const std::string& a, const std::string& b);

// What one import reader changes: its rows in one transaction (a savepoint of
// the caller's), the disk object it made and the node it linked. Unless
// Commit succeeds, the destructor rolls the rows back, unlinks the node and
// removes the disk object, so a failing reader leaves nothing it made.
class CReaderUndo {
public:
    CReaderUndo();
    ~CReaderUndo();
    CReaderUndo(const CReaderUndo&) = delete;
    CReaderUndo& operator=(const CReaderUndo&) = delete;

    // False when the transaction could not begin (E8075 shown).
    bool IsOpen() const { return m_pTransaction != nullptr; }
    void MadeDiskObject(const std::string& strPath) { m_strMade = strPath; }
    void Linked(CNode* pNode) { m_pLinked = pNode; }
    // Commits the rows; false (E8075 shown) when that fails.
    bool Commit();

private:
    std::unique_ptr<CTransaction> m_pTransaction;
    std::string m_strMade;
    CNode* m_pLinked = nullptr;
    bool m_bDone = false;
};

// Creates the folder strPath for a reader: false when it cannot be made;
// bMade tells whether it was made now (rather than found).
bool CreateReaderFolder(const std::string& strPath, bool& bMade);

// Deletes the node with its whole subtree from the tables and its data from
// disk, in the order that keeps them in step; the caller unlinks the node and
// tells the views. bRemoveUnusedProfile: a project's profile folder goes when
// neither area keeps the project.
bool RunSubmitDeletion(CSubmissionNode* pTop, bool bRemoveUnusedProfile);

// Deletes, inside the caller's transaction, every row keyed by one of the
// Submitted Area node ids (area, folder, reference, file, recipient, bill and
// dependency rows; the submissions' reference rows only with
// bSubmissionRefs); pszTable names the table of a statement that throws.
void DeleteSubmittedRows(CDatabase& db, const std::vector<int>& ids, const char*& pszTable,
                         bool bSubmissionRefs = true);
// The node id and the ids of every row below it in ZU_SUBMITAREA, by the rows
// as they stand (a node the tree does not show is found too). Throws on a
// table error.
std::vector<int> ReadSubmittedSubtreeIds(CDatabase& db, int nTopId);
