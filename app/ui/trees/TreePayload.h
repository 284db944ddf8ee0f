#pragma once
// What the area trees put on the clipboard and into a drag: their own block of
// node references (which area, copy or move, and each node as id and serial),
// beside the disk paths of the file nodes as a list of file URLs for other
// programs. A reader trusts nothing: a block that fails any check, comes from
// another process or from an earlier write of this one is foreign, and then
// only local file paths count.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class CNode;
class QMimeData;

// The formats.
inline constexpr char TREE_PAYLOAD_MIME[] = "application/x-varnel-tree-nodes";
inline constexpr char TREE_URI_LIST_MIME[] = "text/uri-list";
inline constexpr char TREE_GNOME_COPIED_MIME[] = "x-special/gnome-copied-files";

// The source areas of a block.
enum : int {
    TREE_AREA_NONE = 0,
    TREE_AREA_WORK = 1,
    TREE_AREA_SUBMITTED = 2,
    TREE_AREA_TEMPLATE = 3,
};

// Bounds.
inline constexpr std::size_t TREE_PAYLOAD_MAX_NODES = 64000;
inline constexpr std::size_t TREE_FOREIGN_MAX_PATHS = 65535;
inline constexpr std::size_t TREE_TEXT_MAX_BYTES = 4u * 1024u * 1024u;

struct CTreeEntry {
    int nNodeId = 0;
    std::uint64_t nSerial = 0;
    bool operator==(const CTreeEntry&) const = default;
};

// What a clipboard or a drop offers.
struct CTreeOffer {
    enum Kind {
        NOTHING,  // nothing usable (no data, or a foreign list that is refused)
        OWN,      // a block of this process's latest write
        FOREIGN,  // local file paths of another program (or a stale block)
    };
    Kind kind = NOTHING;
    int nArea = TREE_AREA_NONE;
    bool bMove = false;
    std::uint64_t nWrite = 0;
    std::vector<CTreeEntry> entries;
    // FOREIGN: absolute local paths, in the list's order.
    std::vector<std::string> paths;
};

// The process's side of the blocks: a random token that tells its blocks from
// another process's, the number of its latest write, and which area's drag is
// running.
class CTreeClipboardState {
public:
    static CTreeClipboardState& Get();

    std::uint64_t Token() const { return m_nToken; }
    std::uint64_t LatestWrite() const { return m_nLatestWrite; }
    // The next write's number (it becomes the latest).
    std::uint64_t NewWrite() { return ++m_nLatestWrite; }
    // The latest write was used up (a paste after a cut): it offers nothing.
    void SetConsumed(std::uint64_t nWrite);
    bool IsConsumed(std::uint64_t nWrite) const { return nWrite != 0 && nWrite == m_nConsumed; }

    // The area whose drag runs now (TREE_AREA_NONE when none).
    int DraggingArea() const { return m_nDragArea; }
    void SetDraggingArea(int nArea) { m_nDragArea = nArea; }

private:
    CTreeClipboardState();
    std::uint64_t m_nToken = 0;
    std::uint64_t m_nLatestWrite = 0;
    std::uint64_t m_nConsumed = 0;
    int m_nDragArea = TREE_AREA_NONE;
};

// Entries of nodes, in the given order.
std::vector<CTreeEntry> TreeEntriesOf(const std::vector<CNode*>& nodes);

// The block's bytes for a new write (numbered by the state) of these entries;
// empty when there are none or more than the bound.
QByteArray WriteTreePayload(int nArea, bool bMove, const std::vector<CTreeEntry>& entries,
                            std::uint64_t* pWrite = nullptr);

// The mime data of a copy or a drag: the block, and the file paths as file URLs
// with "copy" for the file managers (left off whole when the text would pass
// 4 MiB). nullptr when there are no entries.
QMimeData* BuildTreeMime(int nArea, bool bMove, const std::vector<CTreeEntry>& entries,
                         const std::vector<std::string>& filePaths);

// Reads a block: true and the fields when every length and field checks out
// and the block is this process's latest write; false otherwise.
bool ReadTreePayload(const QByteArray& bytes, CTreeOffer& offer);

// Reads what mime data offers (nullptr: nothing).
CTreeOffer ReadTreeOffer(const QMimeData* pData);

// True when the system clipboard holds a block of this process.
bool ClipboardHoldsOwnBlock();
// Empties the system clipboard when it holds a block of this process.
void ClearOwnClipboard();
