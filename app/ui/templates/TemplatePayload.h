#pragma once
// The template trees' side of the block that the area trees hand each other
// through the clipboard and drags, and of the template area's clipboard state.
// The block itself belongs to the trees' drag-and-drop layer; the template
// trees reach it only through this seam, which writes a block of area 3 (the
// node ids, and the full paths of the local forms for other programs) and
// tells whether data is this process's current block of an area.
//
// Until that layer is joined here, the default seam writes a small block of
// its own: the area, a token of this process and the write's number, then the
// node ids; only the latest write of this process counts as its own.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

inline constexpr int TEMPLATE_PAYLOAD_AREA = 3;

// A node of one of the template area's two trees: 0 the published tree
// ("Template Area"), 1 the tree still to be published. Both roots have id 0 and
// ids may repeat across the two trees, so a node is known by both numbers.
struct CTemplateKey {
    int nTree = 0;
    int nNodeId = 0;
    bool operator==(const CTemplateKey&) const = default;
};

// The template area's clipboard state: the nodes of the last Copy or drag from
// the template tree or the template group tree (keys, resolved when used), the
// clipboard flag (set by the template tree's Copy) and the drag flag (set while
// a drag from either tree runs).
class CTemplateClipboard {
public:
    static CTemplateClipboard& Get();

    std::vector<CTemplateKey> m_list;
    bool m_bClipboard = false;
    bool m_bDrag = false;
};

class CTreePayloadSeam {
public:
    virtual ~CTreePayloadSeam();
    // The mime data of a copy or drag of area nArea (copy, never move): the
    // block of the node ids and the file paths as file URLs.
    virtual QMimeData* Build(int nArea, const std::vector<int>& nodeIds, const std::vector<std::string>& paths) = 0;
    // True when the data holds a block that this process wrote last, of area
    // nArea; its node ids go to *pNodeIds.
    virtual bool ReadOwnCurrent(const QMimeData* pData, int nArea, std::vector<int>* pNodeIds) = 0;
    // True when the data holds any block of the trees (whatever its source).
    virtual bool HoldsBlock(const QMimeData* pData) = 0;
};

CTreePayloadSeam& GetTreePayloadSeam();
// Installs a seam (not owned); nullptr returns to the default.
void SetTreePayloadSeam(CTreePayloadSeam* pSeam);

// The default seam's block format (tests write foreign blocks with it).
inline constexpr char TEMPLATE_PAYLOAD_MIME[] = "application/x-varnel-tree-nodes";
QByteArray WriteTemplatePayloadBlock(int nArea, std::uint64_t nToken, std::uint64_t nWrite,
                                     const std::vector<int>& nodeIds);
