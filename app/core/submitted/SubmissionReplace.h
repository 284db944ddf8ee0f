#pragma once
// An import that brings in a submission of the number of one that is there
// replaces the old one only once the new one is whole. The old submission is
// set aside first: its folder is held in <Temp>/Holding/replace-<old id> and
// its row names itself as parent, so that no load of the area finds it while
// its rows and ids stay. When the whole new subtree is committed, the old
// one's rows go in one transaction and then its data; when the import fails,
// the new one's rows go together with the old row's return, then the new
// data, and the old data comes back to its place. A start after a kill
// finishes a replacement whose old rows are gone and undoes any other
// (CSubmissionManager::RecoverReplacements).

#include <memory>

class CHolding;
class CSubmission;
class CSubmissionFolder;

class CSubmissionReplacement {
public:
    CSubmissionReplacement();
    // A node still set aside (the undo failed) is deleted; its rows and data
    // wait for the next start.
    ~CSubmissionReplacement();
    CSubmissionReplacement(const CSubmissionReplacement&) = delete;
    CSubmissionReplacement& operator=(const CSubmissionReplacement&) = delete;

    // Sets pOld aside: its data held, its row out of the tree, the node out of
    // its parent (the views hear 1226 first), owned by the replacement. False,
    // with nothing changed, when the data cannot be held (E8505) or the table
    // fails (E8075).
    bool SetAside(CSubmission* pOld);
    // Records the node id the new submission takes, before it is made; false
    // when it cannot be recorded (the new one must not be made then).
    bool NoteNew(int nNewId);
    // The new submission is whole: the old one's rows go with the Work Area
    // marks of an outstanding one, then its data. False, with the old one
    // still set aside, when the deletion fails (its message shown).
    bool Complete();
    // The import failed: the new submission (the node of the noted id below
    // the old one's parent, if its reader committed) goes with its rows and
    // data, and the old one comes back to its rows, its place on disk and its
    // parent (1226 for the new node, then 1225 for the old). False, its
    // message shown, when that fails: the entry waits for the next start.
    bool Undo();

    // True between SetAside and Complete or Undo.
    bool IsActive() const { return m_pOld != nullptr; }
    CSubmission* GetOld() const { return m_pOld; }
    CSubmissionFolder* GetParent() const { return m_pParent; }

private:
    CSubmission* m_pOld = nullptr;
    CSubmissionFolder* m_pParent = nullptr;
    int m_nNewId = 0;
    std::unique_ptr<CHolding> m_pHolding;
};
