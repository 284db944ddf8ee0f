// The block the trees exchange: what a writer puts in it, and what a reader
// makes of blocks and file lists it cannot trust.
#include "Node.h"
#include "UiTestSupport.h"
#include "trees/TreePayload.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Writes n low byte first over four bytes b must already hold: 64001 (0xFA01) becomes 01 FA 00 00.
void PutU32(QByteArray& b, int at, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

TEST(TreePayloadTest, WrittenBlockReadsBackWithItsEntries)
{
    EnsureApplication();
    // 70000 does not fit in 16 bits; an id cut to that width would come back as 4464 and fail the
    // entry comparison below.
    CNode a(4, "a", true), b(70000, "b", false);
    std::unique_ptr<QMimeData> pData(
        BuildTreeMime(TREE_AREA_WORK, true, TreeEntriesOf({&a, &b}), {"/tmp/x y.dwg", "/tmp/z.pdf"}));
    ASSERT_NE(pData, nullptr);
    const CTreeOffer offer = ReadTreeOffer(pData.get());
    EXPECT_EQ(offer.kind, CTreeOffer::OWN);
    EXPECT_EQ(offer.nArea, TREE_AREA_WORK);
    EXPECT_TRUE(offer.bMove);
    // An entry pairs the node's id with its serial, so a reader can tell this very node from
    // another object with the same id.
    EXPECT_EQ(offer.entries, (std::vector<CTreeEntry>{{4, a.m_nSerial}, {70000, b.m_nSerial}}));
    // Other programs see the files, offered for copying also after a cut.
    EXPECT_EQ(pData->urls().size(), 2);
    EXPECT_EQ(pData->urls().front().toLocalFile(), "/tmp/x y.dwg");
    // The text form keeps the space percent-encoded, while toLocalFile above gives it decoded.
    EXPECT_TRUE(pData->data(TREE_GNOME_COPIED_MIME).startsWith("copy\nfile:///tmp/x%20y.dwg\n"));
    // A copy of a node is another node.
    CNode copy(a);
    EXPECT_NE(copy.m_nSerial, a.m_nSerial);
}

TEST(TreePayloadTest, HostileBlocksAreNotTrusted)
{
    EnsureApplication();
    CNode a(4, "a", true);
    struct Case {
        const char* name;
        // Edits a good block in place; the offsets used below must follow the writer's layout.
        std::function<void(QByteArray&)> spoil;
    };
    // The offsets in use: version at 8, token from 12, area at 28, move flag at 29, count at 30.
    // Cutting to 20 bytes therefore ends inside the token and loses area, flag and count.
    const Case cases[] = {
        {"short", [](QByteArray& b) { b.truncate(20); }},
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"bad magic", [](QByteArray& b) { b[0] = 'X'; }},
        {"other version", [](QByteArray& b) { PutU32(b, 8, 2); }},
        {"other token", [](QByteArray& b) { b[12] = static_cast<char>(b[12] ^ 0x5A); }},
        {"area 0", [](QByteArray& b) { b[28] = 0; }},
        {"area 4", [](QByteArray& b) { b[28] = 4; }},
        {"move flag 2", [](QByteArray& b) { b[29] = 2; }},
        {"count past bound", [](QByteArray& b) { PutU32(b, 30, 64001); }},
        {"count beyond the data", [](QByteArray& b) { PutU32(b, 30, 2); }},
        {"count zero", [](QByteArray& b) { PutU32(b, 30, 0); }},
        {"trailing bytes", [](QByteArray& b) { b.append('x'); }},
    };
    for (const Case& c : cases) {
        // Each case spoils the latest write, so staleness cannot be what refuses it. The block
        // holds one entry, which makes a count of 2 too many and a count of 0 too few for the
        // bytes that follow.
        QByteArray block = WriteTreePayload(TREE_AREA_WORK, false, TreeEntriesOf({&a}));
        c.spoil(block);
        QMimeData data;
        data.setData(TREE_PAYLOAD_MIME, block);
        const CTreeOffer offer = ReadTreeOffer(&data);
        EXPECT_EQ(offer.kind, CTreeOffer::NOTHING) << c.name;
        // Beside a file list the block is foreign: only the files count.
        data.setUrls({QUrl::fromLocalFile("/tmp/f.txt")});
        const CTreeOffer withFiles = ReadTreeOffer(&data);
        EXPECT_EQ(withFiles.kind, CTreeOffer::FOREIGN) << c.name;
        EXPECT_TRUE(withFiles.entries.empty()) << c.name;
    }
    // An earlier write of this process is stale.
    const QByteArray older = WriteTreePayload(TREE_AREA_WORK, false, TreeEntriesOf({&a}));
    // Called for its side effect alone: area, flag and entries equal those of the older block, so
    // only this later write can make that one stale.
    WriteTreePayload(TREE_AREA_WORK, false, TreeEntriesOf({&a}));
    QMimeData stale;
    stale.setData(TREE_PAYLOAD_MIME, older);
    EXPECT_EQ(ReadTreeOffer(&stale).kind, CTreeOffer::NOTHING);
    // The writer refuses more nodes than the bound.
    std::vector<CTreeEntry> many(TREE_PAYLOAD_MAX_NODES + 1, {1, 1});
    // An empty array is how the writer reports refusal; here one entry over the bound is enough.
    EXPECT_TRUE(WriteTreePayload(TREE_AREA_WORK, false, many).isEmpty());
}

TEST(TreePayloadTest, ForeignListsTakeLocalFilesOnly)
{
    struct Case {
        const char* name;
        QByteArray list;
        bool bTaken;
    };
    // One bad line spoils the list: in "remote" the first path is local, yet nothing is taken.
    // Comment and blank lines are no paths, so a list of only a blank line offers nothing.
    const Case cases[] = {
        {"local files", "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n", true},
        {"comment line", "# from a file manager\r\nfile:///tmp/a.txt\r\n", true},
        {"remote", "file:///tmp/a.txt\r\nhttp://example.com/a.txt\r\n", false},
        {"other host", "file://server/share/a.txt\r\n", false},
        {"relative", "a.txt\r\n", false},
        {"nothing", "\r\n", false},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setData(TREE_URI_LIST_MIME, c.list);
        const CTreeOffer offer = ReadTreeOffer(&data);
        EXPECT_EQ(offer.kind == CTreeOffer::FOREIGN, c.bTaken) << c.name;
    }
    QMimeData spaced;
    spaced.setData(TREE_URI_LIST_MIME, "file:///tmp/b%20c.txt\r\n");
    EXPECT_EQ(ReadTreeOffer(&spaced).paths, std::vector<std::string>{"/tmp/b c.txt"});
    // Past 4 MiB of text, or past 65,535 paths, the list is refused whole.
    QByteArray big;
    // Each line is 214 bytes, so 4 MiB is passed at 19,600 lines (4,194,400 bytes). That is far
    // below the path limit, so only the size can cause the refusal.
    while (static_cast<std::size_t>(big.size()) <= TREE_TEXT_MAX_BYTES)
        big += "file:///tmp/" + QByteArray(200, 'x') + "\r\n";
    QMimeData large;
    large.setData(TREE_URI_LIST_MIME, big);
    EXPECT_EQ(ReadTreeOffer(&large).kind, CTreeOffer::NOTHING);
    QByteArray many;
    // The loop makes 65,536 lines of 10 bytes, one path too many but only 655,360 bytes, so the
    // size limit plays no part.
    for (int i = 0; i <= 65535; ++i)
        many += "file:///a\n";
    QMimeData tooMany;
    tooMany.setData(TREE_URI_LIST_MIME, many);
    EXPECT_EQ(ReadTreeOffer(&tooMany).kind, CTreeOffer::NOTHING);
}

}  // namespace
