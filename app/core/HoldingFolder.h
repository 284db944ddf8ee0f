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

#include <string>
#include <utility>
#include <vector>

// The areas whose removals hold their data here.
inline constexpr char HOLDING_AREA_SUBMIT[] = "submit";
inline constexpr char HOLDING_AREA_WORK[] = "work";

// The parts of an entry.
inline constexpr char HOLDING_PART_NODE[] = "node";
inline constexpr char HOLDING_PART_PROFILE[] = "profile";
inline constexpr char HOLDING_PART_UNMARK[] = "unmark";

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
    // Writes ids into the entry as the part, one per line.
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
