/*
 * Packs references to tree nodes into a byte block for the clipboard or a drag, and reads such
 * blocks back. The writer stores the process token and a fresh write number from the shared
 * clipboard state; the reader accepts a block only while both still match, so each new write makes
 * the earlier blocks stale. When there is no acceptable block, the reader falls back to the list
 * of file URLs. Writer and readers share fixed byte offsets, so a change of layout has to be made
 * in all of them.
 */
#include "TreePayload.h"

#include "Node.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QUrl>
#include <cstring>

namespace {

constexpr char kMagic[8] = {'V', 'R', 'N', 'L', 'T', 'R', 'E', 'E'};
constexpr std::uint32_t kVersion = 1;
// magic, version, token, write, area, move flag, count
constexpr std::size_t kHeaderSize = 8 + 4 + 8 + 8 + 1 + 1 + 4;
// A block of two entries is 34 + 2 * 12 = 58 bytes long.
constexpr std::size_t kEntrySize = 4 + 8;

// Low byte first whatever the machine's own order: 258 becomes 02 01 00 00.
void PutU32(QByteArray& out, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
}

void PutU64(QByteArray& out, std::uint64_t n)
{
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
}

// Checks no bounds: callers compare the size with the header or the entry count first.
std::uint64_t GetLE(const QByteArray& in, std::size_t nAt, int nBytes)
{
    std::uint64_t n = 0;
    // Starts at the highest byte: 02 01 gives 1, then 1 * 256 + 2 = 258. The unsigned cast keeps a
    // byte above 0x7F from filling the upper bits with ones.
    for (int i = nBytes - 1; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(in[static_cast<qsizetype>(nAt + i)]);
    return n;
}

}  // namespace

CTreeClipboardState::CTreeClipboardState()
{
    // Zero is drawn again, so a token is never 0.
    do
        m_nToken = QRandomGenerator::system()->generate64();
    while (m_nToken == 0);
}

CTreeClipboardState& CTreeClipboardState::Get()
{
    static CTreeClipboardState state;
    return state;
}

// ReadTreePayload does not look at this mark: whoever takes an offer has to ask IsConsumed with
// its nWrite.
void CTreeClipboardState::SetConsumed(std::uint64_t nWrite)
{
    m_nConsumed = nWrite;
}

std::vector<CTreeEntry> TreeEntriesOf(const std::vector<CNode*>& nodes)
{
    std::vector<CTreeEntry> entries;
    entries.reserve(nodes.size());
    // The pointers are followed unchecked, so none may be null.
    for (const CNode* pNode : nodes)
        entries.push_back({pNode->m_nNodeId, pNode->m_nSerial});
    return entries;
}

QByteArray WriteTreePayload(int nArea, bool bMove, const std::vector<CTreeEntry>& entries, std::uint64_t* pWrite)
{
    // Refuses before a number is taken, so a refused call leaves the latest block valid.
    if (entries.empty() || entries.size() > TREE_PAYLOAD_MAX_NODES || nArea < TREE_AREA_WORK ||
        nArea > TREE_AREA_TEMPLATE)
        return QByteArray();
    CTreeClipboardState& state = CTreeClipboardState::Get();
    // From here on every earlier block is stale, also when this one is for a drag and the earlier
    // one lies on the clipboard.
    const std::uint64_t nWrite = state.NewWrite();
    if (pWrite != nullptr)
        *pWrite = nWrite;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(kHeaderSize + entries.size() * kEntrySize));
    out.append(kMagic, sizeof kMagic);
    PutU32(out, kVersion);
    // Fixed places from here: token at 12, write at 20, area at 28, move flag at 29, count at 30,
    // entries from 34.
    PutU64(out, state.Token());
    PutU64(out, nWrite);
    out.append(static_cast<char>(nArea));
    out.append(static_cast<char>(bMove ? 1 : 0));
    PutU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const CTreeEntry& entry : entries) {
        PutU32(out, static_cast<std::uint32_t>(entry.nNodeId));
        PutU64(out, entry.nSerial);
    }
    return out;
}

QMimeData* BuildTreeMime(int nArea, bool bMove, const std::vector<CTreeEntry>& entries,
                         const std::vector<std::string>& filePaths)
{
    // Built before the mime object, so a refusal has nothing to free. The caller owns the object
    // returned.
    const QByteArray block = WriteTreePayload(nArea, bMove, entries);
    if (block.isEmpty())
        return nullptr;
    auto* pData = new QMimeData;
    pData->setData(TREE_PAYLOAD_MIME, block);
    // Other programs get the files as a whole list or not at all.
    QByteArray uris;
    bool bFits = true;
    for (const std::string& path : filePaths) {
        const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded();
        // The 2 is the line end. With 8 bytes held back, the form with the 5-byte "copy" line
        // stays within the limit too.
        if (static_cast<std::size_t>(uris.size() + uri.size() + 2) > TREE_TEXT_MAX_BYTES - 8) {
            bFits = false;
            break;
        }
        uris += uri + "\r\n";
    }
    if (bFits && !uris.isEmpty()) {
        // Has to come first: the replace below changes uris itself, and this format needs its CRLF
        // line ends. The other form has plain line feeds and loses the last one.
        pData->setData(TREE_URI_LIST_MIME, uris);
        // Files are always offered for copying, also after a cut.
        pData->setData(TREE_GNOME_COPIED_MIME, "copy\n" + uris.replace("\r\n", "\n").chopped(1));
    }
    return pData;
}

bool ReadTreePayload(const QByteArray& bytes, CTreeOffer& offer)
{
    // The offer is written only after the last check, so a refused block leaves it as it was.
    const auto nSize = static_cast<std::size_t>(bytes.size());
    if (nSize < kHeaderSize || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return false;
    if (GetLE(bytes, 8, 4) != kVersion)
        return false;
    const CTreeClipboardState& state = CTreeClipboardState::Get();
    if (GetLE(bytes, 12, 8) != state.Token())
        return false;
    const std::uint64_t nWrite = GetLE(bytes, 20, 8);
    // Writes count from 1, so 0 is no write at all.
    if (nWrite == 0 || nWrite != state.LatestWrite())
        return false;
    const int nArea = static_cast<unsigned char>(bytes[28]);
    const int nMove = static_cast<unsigned char>(bytes[29]);
    if (nArea < TREE_AREA_WORK || nArea > TREE_AREA_TEMPLATE || nMove > 1)
        return false;
    const std::uint64_t nCount = GetLE(bytes, 30, 4);
    // The size must match exactly, so a cut block and one with bytes left over both fail. The
    // bound on the count comes first and keeps the product small.
    if (nCount == 0 || nCount > TREE_PAYLOAD_MAX_NODES || nSize != kHeaderSize + nCount * kEntrySize)
        return false;
    offer.kind = CTreeOffer::OWN;
    offer.nArea = nArea;
    offer.bMove = nMove == 1;
    offer.nWrite = nWrite;
    offer.entries.clear();
    offer.entries.reserve(nCount);
    for (std::size_t i = 0; i < nCount; ++i) {
        const std::size_t nAt = kHeaderSize + i * kEntrySize;
        // Going through 32 signed bits brings negative ids back: -1 is stored as FF FF FF FF and
        // read as -1.
        offer.entries.push_back({static_cast<int>(static_cast<std::int32_t>(GetLE(bytes, nAt, 4))), GetLE(bytes, nAt + 4, 8)});
    }
    offer.paths.clear();
    return true;
}

CTreeOffer ReadTreeOffer(const QMimeData* pData)
{
    CTreeOffer offer;
    if (pData == nullptr)
        return offer;
    if (pData->hasFormat(TREE_PAYLOAD_MIME) && ReadTreePayload(pData->data(TREE_PAYLOAD_MIME), offer))
        return offer;
    offer = CTreeOffer();
    if (!pData->hasFormat(TREE_URI_LIST_MIME))
        return offer;
    const QByteArray text = pData->data(TREE_URI_LIST_MIME);
    if (static_cast<std::size_t>(text.size()) > TREE_TEXT_MAX_BYTES)
        return offer;
    // Collected apart from the offer: a refused line returns with the kind still NOTHING and no
    // paths, never with half a list.
    std::vector<std::string> paths;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also removes the CR that splitting at the line feed leaves.
        const QByteArray line = rawLine.trimmed();
        // Comments are allowed in the list; blank lines end nothing.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        // Only files of this machine, named in full: anything else refuses the list.
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
            return offer;
        const QString path = url.toLocalFile();
        if (!path.startsWith('/') || path.contains(QChar(0)))
            return offer;
        // One path too many refuses the list instead of shortening it.
        if (paths.size() == TREE_FOREIGN_MAX_PATHS)
            return offer;
        paths.push_back(path.toStdString());
    }
    if (paths.empty())
        return offer;
    offer.kind = CTreeOffer::FOREIGN;
    offer.paths = std::move(paths);
    return offer;
}

bool ClipboardHoldsOwnBlock()
{
    // The clipboard needs a GUI application; with none, or a plain core one, the cast gives null.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QMimeData* pData = QGuiApplication::clipboard()->mimeData();
    if (pData == nullptr || !pData->hasFormat(TREE_PAYLOAD_MIME))
        return false;
    const QByteArray bytes = pData->data(TREE_PAYLOAD_MIME);
    // Looser than ReadTreePayload: a stale block of this process counts as well, since only size,
    // magic and token are compared.
    return static_cast<std::size_t>(bytes.size()) >= kHeaderSize &&
           std::memcmp(bytes.constData(), kMagic, sizeof kMagic) == 0 &&
           GetLE(bytes, 12, 8) == CTreeClipboardState::Get().Token();
}

void ClearOwnClipboard()
{
    if (ClipboardHoldsOwnBlock())
        QGuiApplication::clipboard()->clear();
}
