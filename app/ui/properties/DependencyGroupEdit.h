#pragma once
// The rules of a work file's dependency group without a screen: which files
// the two lists of the Dependency page hold, and storing the group the user
// left in the "Linked" list. The store is one transaction (the group ids, the
// files that left, the recipients the group then shares); the question about
// the shared recipients is answered before it begins.

#include "Recipient.h"

#include <functional>
#include <string>
#include <vector>

class CProjectDoc;

inline constexpr char DEPEND_NO_FREE_ID_TEXT[] = "No free file dependency number is left. The group was not saved.";

// One row of either list: the file's node id and its path below the fixed folder.
struct CDependRow {
    int nNodeId = 0;
    std::string strText;
    bool operator==(const CDependRow&) const = default;
};

class CDependencyGroupEdit {
public:
    explicit CDependencyGroupEdit(CProjectDoc* pFile);

    // Fills the folder text, both lists and the earlier members.
    void Fill();
    // The page's file belongs to an outstanding submission (read by Fill).
    bool IsOutstanding() const { return m_bOutstanding; }

    // Moves the rows of those ids from one list to the end of the other, in
    // the order they stand in `from`.
    static void MoveRows(std::vector<CDependRow>& from, std::vector<CDependRow>& to, const std::vector<int>& ids);

    // Shows the recipients the group will share; whatever its end, the list
    // it leaves is applied.
    using RecipientQuestion = std::function<void(::CRecipientList& list)>;
    // Stores the group whose other members are the files of leftIds. True
    // when stored or nothing was to change; false (message shown, nothing
    // changed) on an outstanding file, no free group id or a failed write.
    bool Store(const std::vector<int>& leftIds, const RecipientQuestion& ask);

    std::string m_strFolder;
    std::vector<CDependRow> m_left;
    std::vector<CDependRow> m_right;
    // The files that were in the group when the page opened.
    std::vector<int> m_earlier;

private:
    CProjectDoc* Find(int nNodeId) const;

    CProjectDoc* m_pFile;
    bool m_bOutstanding = false;
};
