#pragma once
// The data of a node that is being removed waits in a holding folder under the
// Temp folder until the removal's rows are committed: one rename takes it out of
// its area, a failed commit renames it back, and only a committed removal
// deletes it. A run that ends midway leaves the entry behind; the next start
// puts the data of a node that still exists back and deletes the rest.
//
// Each entry is a folder <Temp>/Holding/<area>-<node id> holding the parts of
// one removal under fixed names (the node's folder or file, a project's profile
// folder, a list of ids to finish after the commit).
//
// A unit of work that adds a node records there, before it makes them, the
// folders and files it is about to make (CMadeRecord): a run that ends inside
// the unit leaves the record, and the next start removes what it names unless
// the row that the unit's commit wrote is there. A file the unit replaces is
// kept there the same way (CKeptFile) and goes back unless that row is there.

#include <string>
#include <utility>
#include <vector>

// The areas whose removals hold their data here.
inline constexpr char HOLDING_AREA_SUBMIT[] = "submit";
inline constexpr char HOLDING_AREA_WORK[] = "work";
// An import that replaces a submission (the old one set aside until the new is in).
inline constexpr char HOLDING_AREA_REPLACE[] = "replace";
// What a unit of work is about to make.
inline constexpr char HOLDING_AREA_MADE[] = "made";
// A file that a unit of work replaces.
inline constexpr char HOLDING_AREA_KEPT[] = "kept";

// The parts of an entry.
inline constexpr char HOLDING_PART_NODE[] = "node";
inline constexpr char HOLDING_PART_PROFILE[] = "profile";
inline constexpr char HOLDING_PART_UNMARK[] = "unmark";
inline constexpr char HOLDING_PART_PARENT[] = "parent";
inline constexpr char HOLDING_PART_NEW[] = "new";

// <Temp>/Holding of the work document; "" without one.
std::string GetHoldingFolder();

class CHolding {
public:
    CHolding(std::string strArea, int nNodeId);
    CHolding(const CHolding&) = delete;
    CHolding& operator=(const CHolding&) = delete;

    // The entry's folder: <holding folder>/<area>-<node id>.
    const std::string& GetPath() const { return m_strPath; }

    // Moves what lies at strFrom into the entry as the part (one rename; a
    // link is moved as a link). True when moved, and when nothing lies there
    // (the part then holds nothing). False when the entry cannot be made, one
    // of an earlier run is still there, or the rename is refused.
    bool Hold(const std::string& strFrom, const char* pszPart);
    // Writes ids into the entry as the part, one per line (flushed, so that a
    // later start finds them).
    bool WriteIds(const char* pszPart, const std::vector<int>& ids);
    // Moves every held part back to where it came from and removes the entry;
    // false when something could not go back (it stays in the entry).
    bool Restore();
    // Deletes the entry with everything held in it.
    bool Discard();

private:
    bool MakeEntry();

    std::string m_strPath;
    bool m_bMade = false;
    std::vector<std::pair<std::string, std::string>> m_held;  // part, where it came from
};

// An entry left by an earlier run.
struct CHeldEntry {
    int nNodeId = 0;
    std::string strPath;

    // <entry>/<part> when the part is there, else "".
    std::string PartPath(const char* pszPart) const;
    // Moves the part back to strTo; false (the part stays held) when strTo is
    // taken or the move fails. True when there is no such part.
    bool PutBack(const char* pszPart, const std::string& strTo) const;
    // The ids of a part written by WriteIds; empty when there is none.
    std::vector<int> ReadIds(const char* pszPart) const;
    // Deletes the entry with everything in it.
    bool Discard() const;
};

// The entries of one area, in the order of their node ids. Names that are not
// exactly <area>-<digits> are not entries and are left alone.
std::vector<CHeldEntry> ListHeldEntries(const std::string& strArea);

// The row whose presence shows that a unit of work committed: a node of the
// Work Area or of the Submitted Area by its id, a project reference, or the
// unit's own proof row (WriteUnitProof).
enum class EMadeProof { WorkNode, SubmitNode, ProjectRef, Unit };

// Writes, inside the caller's open transaction, a row that exists only once
// that transaction is committed, for a unit whose other rows cannot tell
// (the rows it changes were there before, or it writes none). Gives the row's
// key, never given before; "" when the row cannot be written. The row goes at
// a later start once no record names it (RecoverKeptFiles).
std::string WriteUnitProof();

// What one unit of work is about to make on disk, in an entry of its own
// (<holding folder>/made-<n>). The unit discards it once it has committed, or
// once it has undone what it made; a run that ends inside the unit leaves it
// for RecoverMadeRecords.
class CMadeRecord {
public:
    CMadeRecord() = default;
    CMadeRecord(const CMadeRecord&) = delete;
    CMadeRecord& operator=(const CMadeRecord&) = delete;

    // Records strPath before it is made, with the proof of the unit's commit
    // (the same for every path of one record). A path that exists already is
    // not the unit's to make and is not recorded. False when it cannot be
    // recorded: the unit must then not make it.
    bool Add(EMadeProof eProof, const std::string& strKey, const std::string& strPath);
    bool IsEmpty() const { return m_paths.empty(); }
    // True when none of the recorded paths is on disk.
    bool NothingLeft() const;
    // Removes the entry (what it names stays).
    void Discard();

private:
    std::string m_strEntry;
    std::string m_strHead;
    std::vector<std::string> m_paths;
};

// At start, after the trees are loaded: the records of units that did not
// commit remove what they name (never a path that a node of either area
// stands on, or one outside the document's data folders); the records of
// units that committed go. A record whose proof cannot be read stays.
void RecoverMadeRecords();

// A file that a unit of work replaces, kept in an entry of its own
// (<holding folder>/kept-<n>) as a second name of its data (a copy on another
// file system), with its place and the proof of the unit's commit, all
// written before the file is replaced. The unit puts it back when it fails
// and discards it once it has committed; a run that ends in between leaves
// it for RecoverKeptFiles, which decides by the proof alone.
class CKeptFile {
public:
    CKeptFile() = default;
    CKeptFile(const CKeptFile&) = delete;
    CKeptFile& operator=(const CKeptFile&) = delete;

    // Keeps the file at strPath. False (nothing kept) when no plain file lies
    // there or the entry cannot be written: the unit must then not replace it.
    bool Keep(EMadeProof eProof, const std::string& strKey, const std::string& strPath);
    // The kept data takes its place again, whatever lies there now, and the
    // entry goes. False (the entry stays for the next start) when it cannot.
    bool PutBack();
    // The entry goes with the kept data.
    void Discard();

private:
    std::string m_strEntry;
    std::string m_strPath;
};

// At start, after RecoverMadeRecords: the kept files of units that did not
// commit go back to their places (only inside the document's data folders),
// those of units that committed go. An entry whose proof cannot be read
// stays. Then the unit proofs that no record names any more are deleted.
void RecoverKeptFiles();
