// The bitmap of the splash window and the submission dialogs: files written
// byte by byte in the layouts a .bmp may have, drawn and compared pixel by
// pixel; files that are damaged, hostile or too large are refused and the
// picture loaded before stays.
#include "UiTestSupport.h"
#include "widgets/DibImage.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// A bitmap file as a writer would lay it out. Pixels are given top row first,
// as palette indexes (1 to 8 bits) or as 0xRRGGBB (24 bits) or as the raw
// 32-bit value (bit fields).
struct Bitmap {
    int nWidth = 0;
    int nHeight = 0;
    int nBits = 24;
    std::vector<std::uint32_t> pixels;
    std::vector<QRgb> colours;        // the colour table
    std::uint32_t nClrUsed = 0;
    std::vector<std::uint32_t> masks; // red, green, blue: bit fields
    bool bTopDown = false;
    bool bV5 = false;
    int nGap = 0;                     // bytes between the table and the bits
};

Bitmap Make(int nWidth, int nHeight, int nBits, std::vector<std::uint32_t> pixels, std::vector<QRgb> colours = {},
            std::uint32_t nClrUsed = 0)
{
    Bitmap bmp;
    bmp.nWidth = nWidth;
    bmp.nHeight = nHeight;
    bmp.nBits = nBits;
    bmp.pixels = std::move(pixels);
    bmp.colours = std::move(colours);
    bmp.nClrUsed = nClrUsed;
    return bmp;
}

// Red in the low byte: masks a reader must use rather than assume.
Bitmap LowRed(Bitmap bmp)
{
    bmp.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    return bmp;
}

Bitmap TopDown(Bitmap bmp)
{
    bmp.bTopDown = true;
    return bmp;
}

Bitmap V5(Bitmap bmp, int nGap)
{
    bmp.bV5 = true;
    bmp.nGap = nGap;
    return bmp;
}

Bytes Rows(const Bitmap& bmp)
{
    Bytes bits;
    for (int r = 0; r < bmp.nHeight; ++r) {
        const int row = bmp.bTopDown ? r : bmp.nHeight - 1 - r;
        Bytes line;
        if (bmp.nBits <= 8) {
            int nUsed = 0;
            unsigned char acc = 0;
            for (int c = 0; c < bmp.nWidth; ++c) {
                acc = static_cast<unsigned char>(acc | bmp.pixels[row * bmp.nWidth + c] << (8 - bmp.nBits - nUsed));
                nUsed += bmp.nBits;
                if (nUsed == 8) {
                    line.push_back(acc);
                    acc = 0;
                    nUsed = 0;
                }
            }
            if (nUsed > 0)
                line.push_back(acc);
        } else {
            for (int c = 0; c < bmp.nWidth; ++c) {
                const std::uint32_t v = bmp.pixels[row * bmp.nWidth + c];
                if (bmp.nBits == 24) {
                    line.push_back(v & 0xFF);
                    line.push_back((v >> 8) & 0xFF);
                    line.push_back((v >> 16) & 0xFF);
                } else {
                    Put32(line, v);
                }
            }
        }
        while (line.size() % 4 != 0)
            line.push_back(0xEE);  // padding a reader must skip
        bits.insert(bits.end(), line.begin(), line.end());
    }
    return bits;
}

Bytes FileBytes(const Bitmap& bmp)
{
    const Bytes bits = Rows(bmp);
    const bool bFields = !bmp.masks.empty();
    const std::uint32_t nInfo = bmp.bV5 ? 124 : 40;
    const std::uint32_t nTable =
        static_cast<std::uint32_t>(bmp.colours.size() * 4 + (bFields && !bmp.bV5 ? 12 : 0));
    const std::uint32_t nOffset = 14 + nInfo + nTable + bmp.nGap;
    Bytes b = {'B', 'M'};
    Put32(b, nOffset + static_cast<std::uint32_t>(bits.size()));
    Put32(b, 0);
    Put32(b, nOffset);
    Put32(b, nInfo);
    Put32(b, static_cast<std::uint32_t>(bmp.nWidth));
    Put32(b, static_cast<std::uint32_t>(bmp.bTopDown ? -bmp.nHeight : bmp.nHeight));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bmp.nBits));
    Put32(b, bFields ? 3 : 0);
    Put32(b, static_cast<std::uint32_t>(bits.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, bmp.nClrUsed);
    Put32(b, 0);
    if (bmp.bV5) {
        for (int i = 0; i < 3; ++i)
            Put32(b, bFields ? bmp.masks[i] : 0);
        Put32(b, 0);           // alpha mask
        Put32(b, 0x73524742);  // "sRGB"
        b.insert(b.end(), 36 + 12, 0);
        Put32(b, 4);           // intent
        b.insert(b.end(), 12, 0);
    } else if (bFields) {
        for (std::uint32_t mask : bmp.masks)
            Put32(b, mask);
    }
    for (QRgb colour : bmp.colours) {
        b.push_back(qBlue(colour));
        b.push_back(qGreen(colour));
        b.push_back(qRed(colour));
        b.push_back(0);
    }
    b.insert(b.end(), bmp.nGap, 0x5A);
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

// A run-length bitmap (8 or 4 bits a pixel) with the given data after its
// colour table.
Bytes RunLengthFile(int nWidth, int nHeight, int nBits, const std::vector<QRgb>& colours, const Bytes& data)
{
    const std::uint32_t nOffset = 14 + 40 + static_cast<std::uint32_t>(colours.size() * 4);
    Bytes b = {'B', 'M'};
    Put32(b, nOffset + static_cast<std::uint32_t>(data.size()));
    Put32(b, 0);
    Put32(b, nOffset);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(nWidth));
    Put32(b, static_cast<std::uint32_t>(nHeight));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(nBits));
    Put32(b, nBits == 8 ? 1 : 2);
    Put32(b, static_cast<std::uint32_t>(data.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<std::uint32_t>(colours.size()));
    Put32(b, 0);
    for (QRgb colour : colours) {
        b.push_back(qBlue(colour));
        b.push_back(qGreen(colour));
        b.push_back(qRed(colour));
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

class DibImageTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const QString path = m_dir.filePath(QString::fromStdString(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path.toStdString();
    }

    // The image drawn on a grey canvas of the given size.
    static QImage Drawn(const CDibImage& dib, QSize canvas, int x, int y, int w, int h, bool* pbDrawn = nullptr)
    {
        QImage out(canvas, QImage::Format_RGB32);
        out.fill(kGrey);
        QPainter painter(&out);
        const bool bDrawn = dib.Draw(painter, x, y, w, h);
        painter.end();
        if (pbDrawn != nullptr)
            *pbDrawn = bDrawn;
        return out;
    }

    static std::vector<QRgb> Pixels(const QImage& image)
    {
        std::vector<QRgb> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                out.push_back(image.pixel(x, y) & 0xFFFFFF);
        return out;
    }

    static constexpr QRgb kGrey = 0xFF808080;
    QTemporaryDir m_dir;
};

constexpr QRgb R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000, Y = 0xFFFF00;

TEST_F(DibImageTest, LayoutsDrawTheirPixels)
{
    struct Case {
        const char* name;
        Bitmap bmp;
        std::vector<QRgb> expected;  // top row first
    };
    const std::vector<Case> cases = {
        {"1 bit, 3 wide: a row of one byte padded to four",
         Make(3, 2, 1, {1, 0, 1, 0, 0, 1}, {R, B}),
         {B, R, B, R, R, B}},
        {"4 bits, a table of three used colours",
         Make(3, 2, 4, {0, 1, 2, 2, 1, 0}, {R, G, Y}, 3),
         {R, G, Y, Y, G, R}},
        {"8 bits, a table of four used colours",
         Make(2, 2, 8, {3, 2, 1, 0}, {K, W, G, B}, 4),
         {B, G, W, K}},
        {"24 bits, 3 wide: nine bytes a row padded to twelve",
         Make(3, 2, 24, {R, G, B, Y, W, K}),
         {R, G, B, Y, W, K}},
        {"32-bit bit fields with red in the low byte",
         LowRed(Make(2, 2, 32, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF})),
         {R, G, B, W}},
        {"24 bits stored top row first",
         TopDown(Make(2, 2, 24, {R, G, B, Y})),
         {R, G, B, Y}},
        {"V5 header with a gap before the bits",
         V5(Make(2, 2, 24, {Y, B, G, R}), 20),
         {Y, B, G, R}},
        {"V5 header, 32-bit bit fields",
         V5(LowRed(Make(2, 1, 32, {0x0000FF, 0x00FF00})), 8),
         {R, G}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage dib;
        ASSERT_TRUE(dib.LoadFile(Write("case.bmp", FileBytes(c.bmp))));
        EXPECT_EQ(dib.Width(), c.bmp.nWidth);
        EXPECT_EQ(dib.Height(), c.bmp.nHeight);
        bool bDrawn = false;
        const QImage out = Drawn(dib, QSize(c.bmp.nWidth, c.bmp.nHeight), 0, 0, -1, -1, &bDrawn);
        EXPECT_TRUE(bDrawn);
        EXPECT_EQ(Pixels(out), c.expected);
    }
}

// Uncompressed true-colour files, the splash bitmap's kind, are read without
// the general decoder: both must give the same pixels for every row order,
// row padding and fourth byte.
TEST_F(DibImageTest, TrueColourFilesReadAsTheGeneralDecoderReadsThem)
{
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t i = 0; i < 5 * 3; ++i)
        pixels.push_back((i * 0x3B1F07u) ^ (i << 28));  // every byte varies, the fourth too
    const struct {
        const char* name;
        Bitmap bmp;
    } cases[] = {
        {"24 bits, 5 wide: rows padded by one byte", Make(5, 3, 24, pixels)},
        {"24 bits, top row first", TopDown(Make(5, 3, 24, pixels))},
        {"32 bits without bit fields", Make(5, 3, 32, pixels)},
        {"32 bits without bit fields, top row first", TopDown(Make(5, 3, 32, pixels))},
        {"24 bits, 1 x 1", Make(1, 1, 24, {0x123456})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = FileBytes(c.bmp);
        QImage general;
        ASSERT_TRUE(general.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
        CDibImage dib;
        ASSERT_TRUE(dib.LoadFile(Write("case.bmp", bytes)));
        ASSERT_EQ(dib.Image().size(), general.size());
        EXPECT_FALSE(dib.Image().hasAlphaChannel());
        EXPECT_EQ(Pixels(dib.Image()), Pixels(general));
        EXPECT_EQ(Pixels(Drawn(dib, general.size(), 0, 0, -1, -1)), Pixels(general));
    }
}

TEST_F(DibImageTest, StretchesToTheNearestPixelAndKeepsItsOwnSizeForMinusOne)
{
    CDibImage dib;
    ASSERT_TRUE(dib.LoadFile(Write("a.bmp", FileBytes(Make(2, 2, 24, {R, G, B, Y})))));
    const QRgb o = kGrey & 0xFFFFFF;
    // 2 x 2 to 4 x 4 at (1, 1) of a 6 x 6 canvas: each pixel becomes a block,
    // no blended colour between them, nothing outside the rectangle touched.
    EXPECT_EQ(Pixels(Drawn(dib, QSize(6, 6), 1, 1, 4, 4)),
              (std::vector<QRgb>{o, o, o, o, o, o, //
                                 o, R, R, G, G, o, //
                                 o, R, R, G, G, o, //
                                 o, B, B, Y, Y, o, //
                                 o, B, B, Y, Y, o, //
                                 o, o, o, o, o, o}));
    // -1 for one side: that side is the image's own.
    EXPECT_EQ(Pixels(Drawn(dib, QSize(3, 4), 0, 0, -1, 4)),
              (std::vector<QRgb>{R, G, o, R, G, o, B, Y, o, B, Y, o}));
    EXPECT_EQ(Pixels(Drawn(dib, QSize(3, 3), 1, 1, -1, -1)), (std::vector<QRgb>{o, o, o, o, R, G, o, B, Y}));
}

TEST_F(DibImageTest, NothingLoadedDrawsNothing)
{
    CDibImage dib;
    EXPECT_FALSE(dib.IsLoaded());
    bool bDrawn = true;
    const QImage out = Drawn(dib, QSize(2, 2), 0, 0, -1, -1, &bDrawn);
    EXPECT_FALSE(bDrawn);
    EXPECT_EQ(Pixels(out), std::vector<QRgb>(4, kGrey & 0xFFFFFF));
    QImage canvas(1, 1, QImage::Format_RGB32);
    QPainter painter(&canvas);
    EXPECT_FALSE(dib.RealizePalette(painter));
    EXPECT_FALSE(dib.LoadFile(m_dir.filePath("missing.bmp").toStdString()));
    // A true-colour picture has no palette to select: nothing to do, and true.
    ASSERT_TRUE(dib.LoadFile(Write("a.bmp", FileBytes(Make(1, 1, 24, {R})))));
    EXPECT_TRUE(dib.RealizePalette(painter));
}

TEST_F(DibImageTest, RefusedFilesKeepThePictureLoadedBefore)
{
    const Bytes good = FileBytes(Make(2, 2, 24, {R, G, B, Y}));
    auto with = [&](const Bytes& base, std::size_t at, std::uint32_t value) {
        Bytes b = base;
        for (int i = 0; i < 4; ++i)
            b[at + i] = (value >> (8 * i)) & 0xFF;
        return b;
    };
    Bytes noBM = good;
    noBM[0] = 'M';
    noBM[1] = 'B';
    Bytes truncated = good;
    truncated.resize(good.size() - 3);
    // A header claiming 100,000 x 100,000 pixels over a few bytes of bits.
    const Bytes huge = with(with(good, 18, 100000), 22, 100000);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no \"BM\"", noBM},
        {"cut short in the last row", truncated},
        {"only the file header", Bytes(good.begin(), good.begin() + 14)},
        {"empty", {}},
        {"100,000 x 100,000 pixels claimed", huge},
        // Top-down rows of the most negative height, which has no positive counterpart.
        {"the most negative height", with(good, 22, 0x80000000u)},
        {"bits said to start past the end", with(good, 10, 100000)},
        {"bits said to start inside the header", with(good, 10, 20)},
        {"no width", with(good, 18, 0)},
        {"an unknown header size", with(good, 14, 7)},
    };
    CDibImage dib;
    ASSERT_TRUE(dib.LoadFile(Write("good.bmp", good)));
    const std::vector<QRgb> before = {R, G, B, Y};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(dib.LoadFile(Write("bad.bmp", c.bytes)));
        EXPECT_EQ(Pixels(Drawn(dib, QSize(2, 2), 0, 0, -1, -1)), before);
    }

    // Past the size limit: a valid picture followed by a long tail (a sparse file).
    const std::string large = Write("large.bmp", good);
    ASSERT_TRUE(QFile::resize(QString::fromStdString(large), CDibImage::kMaxFileBytes + 1));
    EXPECT_FALSE(dib.LoadFile(large));
    EXPECT_EQ(Pixels(Drawn(dib, QSize(2, 2), 0, 0, -1, -1)), before);
    // At the limit it is read.
    ASSERT_TRUE(QFile::resize(QString::fromStdString(large), CDibImage::kMaxFileBytes));
    EXPECT_TRUE(dib.LoadFile(large));
}

// Run-length data has no row length: a file is whole when its data reaches the
// end-of-bitmap mark or covers every row. One whose data runs out before is
// cut short and refused, as any other, instead of being drawn with rows the
// decoder would make up.
TEST_F(DibImageTest, RunLengthFilesCutShortAreRefused)
{
    const std::vector<QRgb> table = {R, G, B, Y};
    // 8 bits, 4 x 2, bottom row first: three pixels as they stand (padded to
    // an even count), a run of one; end of line; two runs; end of bitmap.
    const Bytes rle8 = {0, 3, 2, 3, 0, 0, 1, 1, 0, 0, 2, 0, 2, 3, 0, 1};
    // 4 bits, 4 x 2: a run alternating two values; end of line; a skip of
    // one pixel (left black), three pixels as they stand; end of
    // bitmap.
    const Bytes rle4 = {4, 0x12, 0, 0, 0, 2, 1, 0, 0, 3, 0x02, 0x10, 0, 1};
    const auto cut = [](const Bytes& data, std::size_t nDropped) { return Bytes(data.begin(), data.end() - nDropped); };
    const std::vector<QRgb> rows8 = {R, R, Y, Y, B, Y, R, G};
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<QRgb> pixels;  // top row first; empty: refused
    } cases[] = {
        {"8 bits, whole", RunLengthFile(4, 2, 8, table, rle8), rows8},
        {"4 bits, whole", RunLengthFile(4, 2, 4, table, rle4), {K, R, B, G, G, B, G, B}},
        {"8 bits, every row covered but no end mark", RunLengthFile(4, 2, 8, table, cut(rle8, 2)), rows8},
        {"8 bits, cut after the first row", RunLengthFile(4, 2, 8, table, cut(rle8, 6)), {}},
        {"8 bits, cut inside pixels as they stand", RunLengthFile(4, 2, 8, table, cut(rle8, 12)), {}},
        {"8 bits, cut inside a run", RunLengthFile(4, 2, 8, table, cut(rle8, 3)), {}},
        {"4 bits, cut inside a skip", RunLengthFile(4, 2, 4, table, cut(rle4, 7)), {}},
        {"4 bits, cut inside pixels as they stand", RunLengthFile(4, 2, 4, table, cut(rle4, 3)), {}},
        {"4 bits, cut after the first row's run", RunLengthFile(4, 2, 4, table, cut(rle4, 12)), {}},
    };
    const Bytes good = FileBytes(Make(2, 2, 24, {R, G, B, Y}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage dib;
        ASSERT_TRUE(dib.LoadFile(Write("good.bmp", good)));
        EXPECT_EQ(dib.LoadFile(Write("rle.bmp", c.bytes)), !c.pixels.empty());
        if (c.pixels.empty())
            EXPECT_EQ(Pixels(Drawn(dib, QSize(2, 2), 0, 0, -1, -1)), (std::vector<QRgb>{R, G, B, Y}));
        else
            EXPECT_EQ(Pixels(Drawn(dib, QSize(4, 2), 0, 0, -1, -1)), c.pixels);
    }
}

// Pixels the run-length data skips (a move, or an end of bitmap before the
// last row) are black, whatever the colour table holds: a full table has no
// black and no index to spare here.
TEST_F(DibImageTest, RunLengthSkippedPixelsAreBlack)
{
    std::vector<QRgb> full8(256, W);
    full8[0] = R;
    full8[1] = G;
    full8[255] = B;
    std::vector<QRgb> full4(16, W);
    full4[0] = R;
    full4[1] = G;
    full4[15] = B;
    // 4 x 3, bottom row first: a move two right and one up, a run of two
    // pixels of index 1, end of bitmap.
    const Bytes rle8 = {0, 2, 2, 1, 2, 1, 0, 1};
    const Bytes rle4 = {0, 2, 2, 1, 2, 0x11, 0, 1};
    const std::vector<QRgb> expected = {K, K, K, K, K, K, G, G, K, K, K, K};
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"8 bits, four colours", RunLengthFile(4, 3, 8, {R, G, B, Y}, rle8)},
        {"8 bits, a full table", RunLengthFile(4, 3, 8, full8, rle8)},
        {"4 bits, a full table", RunLengthFile(4, 3, 4, full4, rle4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage dib;
        ASSERT_TRUE(dib.LoadFile(Write("rle.bmp", c.bytes)));
        EXPECT_EQ(Pixels(Drawn(dib, QSize(4, 3), 0, 0, -1, -1)), expected);
    }
}

} // namespace
