// The TGA import and export: the exact bytes of an export, export then
// import of whole grids up to 2048 x 2048, the four origin corners, the
// fields in front of the pixels, run-length packets, every refusal with the
// store left as it was, and the pixels of the TGA corpus. Files are built
// here from a header description and a pixel stream; the import's row of the
// reader contract (ReaderContract.h: the corpus outcomes, the fuzz findings,
// byte mutations) is built here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CodecTestSupport.h"
#include "ReaderContract.h"
#include "codecs/formats/TgaLayout.h"
#include "image/ImageSides.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"
#include "util/CommandError.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::CellBytes;

// The header fields a fixture sets; every other header byte is 0.
struct Header {
    // The defaults describe a plain 8 x 8 true-colour image of 24 bits with its first pixel at the
    // bottom left, so a fixture sets just the fields its case is about.
    std::uint8_t imageType = tga::kTrueColour;
    int width = 8;
    int height = 8;
    std::uint8_t bits = 24;
    std::uint8_t descriptor = 0;
    Bytes id;
    std::uint8_t colourMapType = 0;
    // Held as an int because the file field has two bytes. tgaFile splits it into a low and a high
    // byte, so values up to 65535 survive.
    int mapLength = 0;
    std::uint8_t mapEntryBits = 0;
};

// The header, the identification field, a colour map of 0xCC bytes when the
// colour-map type is 1 (whole bytes per entry), then `data`.
Bytes tgaFile(const Header& h, const Bytes& data) {
    // An entry's bits are rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2, so 8 such
    // entries take 16 bytes. With a colour-map type other than 1 no map bytes are written, even
    // when the length and entry fields are filled in.
    const std::size_t mapBytes =
        h.colourMapType == 1 ? static_cast<std::size_t>(h.mapLength) * ((h.mapEntryBits + 7) / 8)
                             : 0;
    // The whole file is allocated as zeros before any field is set. Header bytes without a member
    // in Header therefore stay 0.
    Bytes file(tga::kHeaderBytes + h.id.size() + mapBytes + data.size(), 0);
    file[tga::kIdLength] = static_cast<std::uint8_t>(h.id.size());
    file[tga::kColourMapType] = h.colourMapType;
    file[tga::kImageType] = h.imageType;
    // Two-byte fields are stored low byte first: a map length of 1000, or 0x3E8, becomes 0xE8
    // followed by 0x03.
    file[tga::kColourMapLength] = static_cast<std::uint8_t>(h.mapLength & 0xFF);
    file[tga::kColourMapLength + 1] = static_cast<std::uint8_t>(h.mapLength >> 8);
    file[tga::kColourMapEntryBits] = h.mapEntryBits;
    file[tga::kWidth] = static_cast<std::uint8_t>(h.width & 0xFF);
    file[tga::kWidth + 1] = static_cast<std::uint8_t>(h.width >> 8);
    file[tga::kHeight] = static_cast<std::uint8_t>(h.height & 0xFF);
    file[tga::kHeight + 1] = static_cast<std::uint8_t>(h.height >> 8);
    file[tga::kBitsPerPixel] = h.bits;
    file[tga::kDescriptor] = h.descriptor;
    // The iterator moves on from field to field, so the order of these three copies is the order
    // of the parts in the file, and an empty part leaves it where it was.
    auto at = std::copy(h.id.begin(), h.id.end(), file.begin() + tga::kHeaderBytes);
    at = std::fill_n(at, mapBytes, 0xCC);
    std::copy(data.begin(), data.end(), at);
    return file;
}

// File pixel i is B = i, G = 64 + i, R = 128 + i, A = 192 + i: distinct
// bytes for the 64 pixels of an 8 x 8 image.
Bytes filePixels(int count, int bits) {
    Bytes pixels;
    // Past 255 the casts wrap, which does no harm to a caller that needs many bytes and not
    // particular ones, such as the test that counts reads.
    for (int i = 0; i < count; ++i) {
        const Bytes pixel = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(64 + i),
                             static_cast<std::uint8_t>(128 + i),
                             static_cast<std::uint8_t>(192 + i)};
        // Copies the first 3 or 4 of the bytes, so a 24-bit pixel is the 32-bit one without its
        // alpha.
        pixels.insert(pixels.end(), pixel.begin(), pixel.begin() + bits / 8);
    }
    return pixels;
}

// The grid cell file pixel i becomes: R, G, B, and A from the file with 32
// bits or `keptAlpha` with 24.
std::vector<int> cellOfPixel(int i, int bits, int keptAlpha) {
    // Turns the file's blue, green, red order into the grid's red, green, blue. The sums are not
    // wrapped to a byte, so this matches filePixels for i up to 63, where alpha reaches 255.
    return {128 + i, 64 + i, i, bits == 32 ? 192 + i : keptAlpha};
}

// Wraps the bytes in a new source for each call, so an import starts at the first byte whatever
// was read before.
TgaImage importBytes(const Bytes& file, ImageStore& store) {
    MemorySource source(file);
    return ImportTGA(source, store);
}

// A recognisable byte for every channel of every cell; `seed` tells grids apart.
std::uint8_t patternByte(int row, int column, int channel, int seed) {
    // The sum wraps to a byte. Seeds 1 and 2 differ by 101, so the two grids differ in every byte:
    // row 1, column 1, channel 0 gives 111 with seed 1 and 212 with seed 2. Without the product
    // term rows 256 apart would be equal, as 7 * 256 is a multiple of 256.
    return static_cast<std::uint8_t>(row * 7 + column * 3 + channel * 61 + seed * 101 +
                                     (row * column >> 5));
}

// Writes straight into the grid and leaves the properties alone. A caller that wants the filled
// area shown commits the sides itself.
void fillPattern(ImageStore& store, int width, int height, int seed) {
    for (int row = 1; row <= height; ++row) {
        const auto cells = store.PixelGrid.cells(row, 1, width);
        // A row's span holds four bytes per cell, so i / 4 + 1 is the column, counted from 1, and
        // i % 4 the channel. Index 5 is the green of column 2.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = patternByte(row, static_cast<int>(i / 4) + 1, static_cast<int>(i % 4), seed);
        }
    }
}

// The first row of the W x H area whose bytes differ from `expected`, or 0.
int firstRowDiffering(const ImageStore& store, int width, int height,
                      const std::function<std::uint8_t(int, int, int)>& expected) {
    // Reports one row number where an expectation per byte would print up to 16 million failures
    // for a 2048 x 2048 image.
    for (int row = 1; row <= height; ++row) {
        const auto cells = store.PixelGrid.cells(row, 1, width);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] != expected(row, static_cast<int>(i / 4) + 1, static_cast<int>(i % 4))) {
                return row;
            }
        }
    }
    // Rows count from 1, so 0 cannot be mistaken for a row that differs.
    return 0;
}

std::vector<std::uint8_t> exportBytes(const ImageStore& store, bool withAlpha) {
    MemorySink sink;
    WriteTGA(store, withAlpha, sink);
    return sink.bytes();
}

// ---------------------------------------------------------------------------
// Export

TEST(TgaExport, WritesTheHeaderThenRowsBottomUpAsBlueGreenRedAlpha) {
    // Each cell value is made of its channel, row and column, so a swapped channel, a reversed
    // column or a wrong row order changes the bytes.
    auto store = test::StoreWithPreviousImage();
    ImageProperties props = store->properties();
    props.ImageWidth = 3;
    props.ImageHeight = 2;
    store->commit(props);
    // Cell (row r, column c) = R 10r+c, G 20+10r+c, B 40+10r+c, A 80+10r+c.
    for (int row = 1; row <= 2; ++row) {
        for (int column = 1; column <= 3; ++column) {
            const auto cell = store->PixelGrid.cell(row, column);
            for (int channel = 0; channel < 4; ++channel) {
                // Shifting 10 by the channel gives 20, 40 and 80 for G, B and A; red would get 10,
                // hence its own case of 0. Row 2, column 1 holds R 21, G 41, B 61, A 101, and so
                // the 24-bit rows begin with 61, 41, 21.
                cell[channel] = static_cast<std::uint8_t>((channel == 0 ? 0 : 10 << channel) +
                                                          10 * row + column);
            }
        }
    }
    // Image type 2, width 3 at offset 12, height 2 at 14, 24 bits at 16 and a descriptor of 0. The
    // 32-bit header differs in the depth byte alone; its descriptor stays 0 although alpha
    // follows.
    const Bytes header24 = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    const Bytes rows24 = {61, 41, 21, 62, 42, 22, 63, 43, 23,   // row 2 first
                          51, 31, 11, 52, 32, 12, 53, 33, 13};  // then row 1
    const Bytes header32 = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0};
    const Bytes rows32 = {61, 41, 21, 101, 62, 42, 22, 102, 63, 43, 23, 103,
                          51, 31, 11, 91,  52, 32, 12, 92,  53, 33, 13, 93};
    Bytes expected24 = header24;
    expected24.insert(expected24.end(), rows24.begin(), rows24.end());
    Bytes expected32 = header32;
    expected32.insert(expected32.end(), rows32.begin(), rows32.end());

    EXPECT_EQ(exportBytes(*store, false), expected24);
    EXPECT_EQ(exportBytes(*store, true), expected32);
    // The size function has to agree with what is really written: 18 + 3 * 2 * 3 = 36 bytes
    // without alpha and 18 + 3 * 2 * 4 = 42 with it.
    EXPECT_EQ(expected24.size(), TgaFileSize(3, 2, false));
    EXPECT_EQ(expected32.size(), TgaFileSize(3, 2, true));
}

TEST(TgaExport, LargestImageWithAlphaIs16777234BytesWithCornersInPlace) {
    auto store = test::StoreWithPreviousImage();
    ImageProperties props = store->properties();
    props.ImageWidth = 2048;
    props.ImageHeight = 2048;
    store->commit(props);
    fillPattern(*store, 2048, 2048, 1);
    const Bytes file = exportBytes(*store, true);
    // 18 + 4 * 2048 * 2048 = 16777234. An ASSERT, since the slices below would run outside a
    // shorter file.
    ASSERT_EQ(file.size(), 16'777'234u);
    EXPECT_EQ(TgaFileSize(2048, 2048, true), 16'777'234u);
    EXPECT_EQ(TgaFileSize(2048, 2048, false), 18u + 3u * 2048 * 2048);
    // 2048 is 0x0800, stored low byte first as 0, 8 for each side, then 32 bits and a descriptor
    // of 0.
    EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 18), (Bytes{0, 8, 0, 8, 32, 0}));
    // The first pixel is the bottom-left cell, the last the top-right one.
    const auto bgra = [](int row, int column) {
        // Channels are asked for as 2, 1, 0, 3 because the file puts blue first, and with seed 1,
        // the one the grid was filled with.
        return Bytes{patternByte(row, column, 2, 1), patternByte(row, column, 1, 1),
                     patternByte(row, column, 0, 1), patternByte(row, column, 3, 1)};
    };
    EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 22), bgra(2048, 1));
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), bgra(1, 2048));
}

TEST(TgaExport, RefusesToWriteAnImageWithoutPixels) {
    // One empty side each way, and a width one above the largest side of 2048.
    for (const auto& [width, height] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{2049, 8}}) {
        auto store = test::StoreWithPreviousImage();
        ImageProperties props = store->properties();
        props.ImageWidth = width;
        props.ImageHeight = height;
        store->commit(props);
        MemorySink sink;
        EXPECT_THROW(WriteTGA(*store, true, sink), CommandError) << width << " x " << height;
        // The sink must still be empty after the throw, so the sides have to be checked before the
        // header is written. A check made later would leave the start of a file behind.
        EXPECT_TRUE(sink.bytes().empty()) << width << " x " << height;
    }
}

// ---------------------------------------------------------------------------
// Export, then import

TEST(TgaRoundTrip, ReproducesColourAndAlphaWith32BitsAndKeepsAlphaWith24) {
    struct Size {
        int width, height;
    };
    // The sizes cover a small square, a wide image, the tallest narrow one and the largest of all,
    // so a mix-up of width and height shows.
    for (const Size size : {Size{8, 8}, Size{256, 64}, Size{16, 2048}, Size{2048, 2048}}) {
        for (const bool withAlpha : {false, true}) {
            const std::string name = std::to_string(size.width) + " x " +
                                     std::to_string(size.height) + (withAlpha ? " RGBA" : " RGB");
            auto source = test::StoreWithPreviousImage();
            ImageProperties shown = source->properties();
            shown.ImageWidth = size.width;
            shown.ImageHeight = size.height;
            source->commit(shown);
            fillPattern(*source, size.width, size.height, 1);
            const Bytes file = exportBytes(*source, withAlpha);

            auto target = test::StoreWithPreviousImage();
            // The target gets another seed, so alpha kept from the grid can be told from alpha
            // taken from the file, and a colour byte the import failed to write is noticed too.
            fillPattern(*target, size.width, size.height, 2);
            // Starts from the target's own properties and changes the sides and HasAlpha. The
            // comparison below then also fails when the import touches any other property that
            // takes part in it.
            ImageProperties expected = target->properties();
            expected.ImageWidth = size.width;
            expected.ImageHeight = size.height;
            expected.HasAlpha = withAlpha;

            const TgaImage image = importBytes(file, *target);
            EXPECT_EQ(image.width, size.width) << name;
            EXPECT_EQ(image.height, size.height) << name;
            EXPECT_EQ(image.bitsPerPixel, withAlpha ? 32 : 24) << name;
            EXPECT_TRUE(target->properties() == expected) << name;
            EXPECT_EQ(firstRowDiffering(*target, size.width, size.height,
                                        [&](int row, int column, int channel) {
                                            // With 24 bits the file has no alpha, so channel 3
                                            // must still show the target's seed 2 while the three
                                            // colours show seed 1.
                                            const bool fromFile = channel < 3 || withAlpha;
                                            return patternByte(row, column, channel,
                                                               fromFile ? 1 : 2);
                                        }),
                      0)
                << name;
        }
    }
}

// ---------------------------------------------------------------------------
// Import of what the header describes

TEST(TgaImport, PlacesTheFirstFilePixelInTheCornerTheDescriptorNames) {
    struct Corner {
        const char* name;
        std::uint8_t descriptor;
        // Where file pixels 0, 1 and 8 (the second row's first) land.
        int row0, column0, row1, column1, row8, column8;
    };
    // Bit 0x20 puts the first row at the top and bit 0x10 puts the first column at the right. The
    // last row's 0xE8 is 0x20 with 0xC0 and 0x08 added, and it expects the same places as plain
    // 0x20.
    const Corner corners[] = {
        {"bottom left", 0x00, 8, 1, 8, 2, 7, 1},
        {"top left", 0x20, 1, 1, 1, 2, 2, 1},
        {"bottom right", 0x10, 8, 8, 8, 7, 7, 8},
        {"top right", 0x30, 1, 8, 1, 7, 2, 8},
        // The alpha-bit count and the old interleave bits do not move pixels.
        {"top left, 8 alpha bits, interleave bits set", 0xE8, 1, 1, 1, 2, 2, 1},
    };
    for (const Corner& c : corners) {
        for (const std::uint8_t bits : {24, 32}) {
            auto store = test::StoreWithPreviousImage();
            Header header;
            header.bits = bits;
            header.descriptor = c.descriptor;
            // Read before the import, because a 24-bit file leaves the alpha of the cell as it was
            // and the value depends on the earlier image.
            const int kept = CellBytes(*store, c.row0, c.column0)[3];
            importBytes(tgaFile(header, filePixels(64, bits)), *store);
            EXPECT_EQ(CellBytes(*store, c.row0, c.column0), cellOfPixel(0, bits, kept))
                << c.name << ", " << int(bits) << " bits";
            // Index 2 is blue, which filePixels sets to the pixel's number, so this one byte tells
            // which file pixel landed in the cell.
            EXPECT_EQ(CellBytes(*store, c.row1, c.column1)[2], 1) << c.name;
            EXPECT_EQ(CellBytes(*store, c.row8, c.column8)[2], 8) << c.name;
            // The last file pixel sits in the corner opposite the first.
            EXPECT_EQ(CellBytes(*store, 9 - c.row0, 9 - c.column0)[2], 63) << c.name;
        }
    }
}

TEST(TgaImport, SkipsTheIdentificationFieldAndAColourMapOfATrueColourImage) {
    struct Fields {
        const char* name;
        Header header;
    };
    // Builds a header from the defaults by applying one change, so each case below names just the
    // fields that differ.
    const auto with = [](auto change) {
        Header h;
        change(h);
        return h;
    };
    const Fields cases[] = {
        {"5-byte identification field", with([](Header& h) { h.id = Bytes(5, 'H'); })},
        {"255-byte identification field", with([](Header& h) { h.id = Bytes(255, 0x80); })},
        {"colour map of 3 24-bit entries", with([](Header& h) {
             h.colourMapType = 1;
             h.mapLength = 3;
             h.mapEntryBits = 24;
         })},
        {"colour map of 8 15-bit entries (2 bytes each)", with([](Header& h) {
             // Eight entries of 2 bytes put 16 bytes before the pixels. A skip computed from 15 /
             // 8 = 1 byte per entry would start 8 bytes too early.
             h.colourMapType = 1;
             h.mapLength = 8;
             h.mapEntryBits = 15;
         })},
        {"identification field and colour map, run-length", with([](Header& h) {
             // Both fields together: 7 bytes and then 256 * 4 = 1024 of map lie between the header
             // and the first packet, so the skip is tried on the run-length path as well.
             h.id = Bytes(7, 'x');
             h.colourMapType = 1;
             h.mapLength = 256;
             h.mapEntryBits = 32;
             h.imageType = tga::kRunLengthTrueColour;
         })},
        {"colour-map fields without a colour map", with([](Header& h) {
             // The colour-map type stays 0, so no map bytes are in the file. An import that went
             // by the length field would skip 3000 bytes that are not there.
             h.mapLength = 1000;
             h.mapEntryBits = 24;
         })},
    };
    for (const Fields& c : cases) {
        auto store = test::StoreWithPreviousImage();
        Bytes data = filePixels(64, 24);
        if (c.header.imageType == tga::kRunLengthTrueColour) {
            // A packet's low seven bits hold its count less one, and a clear top bit marks it as
            // raw, so 63 stands for 64 literal pixels.
            data.insert(data.begin(), 63);  // one raw packet of all 64 pixels
        }
        const int kept = CellBytes(*store, 8, 1)[3];
        importBytes(tgaFile(c.header, data), *store);
        // With a descriptor of 0 file pixel 0 lies at the bottom left, row 8 column 1, and pixel
        // 63 at the top right. Checking both ends shows that the pixels started at the right byte
        // and ran on to the end.
        EXPECT_EQ(CellBytes(*store, 8, 1), cellOfPixel(0, 24, kept)) << c.name;
        EXPECT_EQ(CellBytes(*store, 1, 8)[2], 63) << c.name;
    }
}

// Encodes packets whose pixels count up: one new pixel per run, one per
// pixel of a raw packet. Also gives the plain pixel stream they expand to.
struct Packet {
    // The count must lie between 1 and 128, the range that fits in a packet's seven bits as count
    // less one.
    bool run;
    int count;
};

// The same picture twice: stream is the data of a run-length file, plain the data of an
// uncompressed one.
struct Encoded {
    Bytes stream;
    Bytes plain;
};

Encoded encode(const std::vector<Packet>& packets, int bits) {
    Encoded e;
    // Counts pixels taken, not positions filled, and carries on over the packets. After a run of 5
    // the next packet starts with value 1.
    int next = 0;
    const auto pixel = [&] {
        const int v = next++;
        // The four channels follow different formulas, so exchanged channels do not compare equal
        // by accident. The first pixel is 0, 1, 255, 2 in file order.
        const Bytes p = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(3 * v + 1),
                         static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(7 * v + 2)};
        return Bytes(p.begin(), p.begin() + bits / 8);
    };
    for (const Packet& packet : packets) {
        // A run of 8 becomes 0x80 | 7 = 0x87, a run of 128 becomes 0xFF and a raw packet of 128
        // becomes 0x7F. A count of 129 would set the top bit and turn a raw packet into a run.
        e.stream.push_back(static_cast<std::uint8_t>((packet.run ? 0x80 : 0) | (packet.count - 1)));
        if (packet.run) {
            // The pixel is stored once in the stream but repeated in the plain data. A run of 8 at
            // 24 bits takes 4 bytes in the first and 24 in the second.
            const Bytes p = pixel();
            e.stream.insert(e.stream.end(), p.begin(), p.end());
            for (int i = 0; i < packet.count; ++i) {
                e.plain.insert(e.plain.end(), p.begin(), p.end());
            }
        } else {
            for (int i = 0; i < packet.count; ++i) {
                const Bytes p = pixel();
                e.stream.insert(e.stream.end(), p.begin(), p.end());
                e.plain.insert(e.plain.end(), p.begin(), p.end());
            }
        }
    }
    return e;
}

TEST(TgaImport, RunLengthPacketsGiveTheSamePictureAsTheirPlainPixels) {
    struct Case {
        const char* name;
        int width, height;
        std::uint8_t bits;
        std::uint8_t descriptor;
        std::vector<Packet> packets;
    };
    // The counts of each case add up to exactly width times height, for example 5 + 11 + 3 + 45 =
    // 64, since a packet past the end would be refused. The packets across rows make the import
    // carry a packet's remainder into the next row.
    const Case cases[] = {
        {"a run a row, 24 bits", 8, 8, 24, 0, std::vector<Packet>(8, {true, 8})},
        {"a raw packet a row, 32 bits", 8, 8, 32, 0, std::vector<Packet>(8, {false, 8})},
        {"across rows, 24 bits", 8, 8, 24, 0, {{true, 5}, {true, 11}, {false, 3}, {true, 45}}},
        {"across rows, 32 bits", 8, 8, 32, 0, {{false, 13}, {true, 2}, {false, 1}, {true, 48}}},
        {"a 128-pixel run, eight rows", 16, 8, 32, 0, {{true, 128}}},
        {"a 128-pixel raw packet", 16, 16, 24, 0, {{false, 128}, {true, 100}, {false, 28}}},
        {"across rows from the top right", 8, 8, 32, 0x30, {{true, 7}, {false, 9}, {true, 48}}},
    };
    for (const Case& c : cases) {
        const Encoded e = encode(c.packets, c.bits);
        Header header;
        header.width = c.width;
        header.height = c.height;
        header.bits = c.bits;
        header.descriptor = c.descriptor;
        // The plain import serves as the reference for the packed one. Both stores are set up the
        // same way, so the alpha that a 24-bit file leaves alone also has to match.
        auto plainStore = test::StoreWithPreviousImage();
        importBytes(tgaFile(header, e.plain), *plainStore);
        // The header is reused with nothing but its image type changed, so a difference between
        // the two pictures can come just from the packets.
        header.imageType = tga::kRunLengthTrueColour;
        auto packedStore = test::StoreWithPreviousImage();
        const TgaImage image = importBytes(tgaFile(header, e.stream), *packedStore);

        EXPECT_EQ(image.bitsPerPixel, c.bits) << c.name;
        EXPECT_TRUE(packedStore->properties() == plainStore->properties()) << c.name;
        EXPECT_EQ(firstRowDiffering(*packedStore, c.width, c.height,
                                    [&](int row, int column, int channel) {
                                        return plainStore->PixelGrid.cell(row, column)[channel];
                                    }),
                  0)
            << c.name;
        // The first packet's first pixel, B 0, G 1, R 255, starts the first file row.
        const int row = (c.descriptor & 0x20) != 0 ? 1 : c.height;
        const int column = (c.descriptor & 0x10) != 0 ? c.width : 1;
        const auto cell = CellBytes(*packedStore, row, column);
        // Compares three channels, because alpha comes from the file at 32 bits and from the
        // earlier image at 24. This pins real values, where the comparison above would pass if
        // both imports were wrong in the same way.
        EXPECT_EQ(std::vector<int>(cell.begin(), cell.begin() + 3), (std::vector<int>{255, 1, 0}))
            << c.name;
    }
}

// A source that counts its reads, to show the import reads in large pieces.
class CountingSource final : public ByteSource {
public:
    explicit CountingSource(const Bytes& bytes) : inner_(bytes) {}
    std::uint64_t size() const override { return inner_.size(); }
    std::uint64_t position() const override { return inner_.position(); }
    void seek(std::uint64_t offset) override { inner_.seek(offset); }
    std::size_t read(std::span<std::uint8_t> out) override {
        // Counts calls and not bytes, whatever size is asked for. Seeks are passed on without
        // being counted.
        ++reads;
        return inner_.read(out);
    }
    int reads = 0;

private:
    MemorySource inner_;
};

TEST(TgaImport, ReadsTheFileInAFewLargeReads) {
    Header header;
    header.width = 256;
    header.height = 256;
    const Bytes plain = tgaFile(header, filePixels(256 * 256, 24));
    header.imageType = tga::kRunLengthTrueColour;
    // 512 raw packets of 128 pixels make the 65536 pixels of the 256 x 256 image, and their header
    // bytes add 512 to the 196608 bytes of pixels.
    const Bytes packed = tgaFile(header, encode(std::vector<Packet>(512, {false, 128}), 24).stream);
    for (const Bytes* file : {&plain, &packed}) {
        auto store = test::StoreWithPreviousImage();
        CountingSource source(*file);
        ImportTGA(source, *store);
        // A limit of 4 rules out a read per row, which would be 256, and a read per packet, which
        // would be 512.
        EXPECT_LE(source.reads, 4) << (file == &plain ? "plain" : "run-length");
    }
}

// ---------------------------------------------------------------------------
// Refusals

constexpr const char* kFormatText = "Image size must be 8,16,32...2048 x 24/32 bit";

// One file that the import must turn down. The reason is always compared, the text just where one
// is given.
struct RefusalCase {
    std::string name;
    Bytes file;
    Refusal reason;
    std::string text;  // the exact message; empty where only the reason matters
};

std::vector<RefusalCase> refusalCases() {
    std::vector<RefusalCase> cases;
    // Adds a case with one header change and the general format message. The data is 64 pixels of
    // 4 bytes, enough for 8 x 8 at 24 or 32 bits, so a length check is not what turns these files
    // down.
    const auto format = [&](const std::string& name, auto change) {
        Header h;
        change(h);
        cases.push_back({name, tgaFile(h, filePixels(64, 32)), Refusal::ImportFormat, kFormatText});
    };
    for (const int type : {0, 1, 3, 9, 11, 32, 255}) {
        format("image type " + std::to_string(type), [&](Header& h) { h.imageType = type; });
    }
    for (const int bits : {0, 8, 15, 16, 31, 33}) {
        format(std::to_string(bits) + " bits", [&](Header& h) { h.bits = bits; });
    }
    // The depth rule has to hold for run-length images too, not just for the uncompressed type the
    // loop above uses.
    for (const int bits : {8, 16}) {
        format("run-length, " + std::to_string(bits) + " bits", [&](Header& h) {
            h.imageType = tga::kRunLengthTrueColour;
            h.bits = bits;
        });
    }
    // Sides alone are named as the cause, with their numbers.
    for (const auto& size : std::vector<std::pair<int, int>>{
             {0, 8}, {8, 0}, {3, 8}, {8, 100}, {4, 4}, {1, 1}, {4096, 8}, {8, 4096}, {65535, 8}}) {
        Header h;
        h.width = size.first;
        h.height = size.second;
        cases.push_back({"size " + std::to_string(size.first) + " x " + std::to_string(size.second),
                         tgaFile(h, filePixels(64, 32)), Refusal::ImportFormat,
                         "Image size must be 8,16,32...2048: this image is " +
                             SidesText(size.first, size.second) +
                             " pixels. Import > Picture ... offers to resize it."});
    }
    format("colour-map type 2", [](Header& h) { h.colourMapType = 2; });

    const auto file = [](auto change, const Bytes& data) {
        Header h;
        change(h);
        return tgaFile(h, data);
    };
    const auto none = [](Header&) {};
    const auto packed = [](Header& h) { h.imageType = tga::kRunLengthTrueColour; };
    // 18 bytes of header and 64 * 3 = 192 of pixels, 210 in all. The cases below cut this file to
    // get one that is short by a known amount.
    const Bytes whole = file(none, filePixels(64, 24));
    cases.push_back({"empty file",
                     {},
                     Refusal::HeaderTruncated,
                     "The file is too short for a TGA header: it needs 18 bytes but has only "
                     "0 bytes."});
    // One byte less than a header, the longest file that is still refused as having none.
    cases.push_back({"17-byte header", Bytes(whole.begin(), whole.begin() + 17),
                     Refusal::HeaderTruncated,
                     "The file is too short for a TGA header: it needs 18 bytes but has only "
                     "17 bytes."});
    cases.push_back({"pixels one byte short", Bytes(whole.begin(), whole.end() - 1),
                     Refusal::PayloadTruncated,
                     "The file is too short for its 8 \u00d7 8 24-bit image: it needs 210 bytes "
                     "but has only 209 bytes."});
    // The message must give the size the header calls for, 18 + 4 * 2048 * 2048, although the file
    // has no pixel at all.
    cases.push_back({"header only, 2048 x 2048 x 32",
                     file(
                         [](Header& h) {
                             h.width = 2048;
                             h.height = 2048;
                             h.bits = 32;
                         },
                         {}),
                     Refusal::PayloadTruncated,
                     "The file is too short for its 2048 \u00d7 2048 32-bit image: it needs "
                     "16777234 bytes but has only 18 bytes."});
    // The needed size counts the identification field: 18 + 200 + 192 = 410. The file has 60
    // pixels, so 18 + 200 + 180 = 398. Pixels read from right behind the header would have seemed
    // complete.
    cases.push_back({"identification field pushes the pixels past the end",
                     file([](Header& h) { h.id = Bytes(200, 1); }, filePixels(60, 24)),
                     Refusal::PayloadTruncated,
                     "The file is too short for its 8 \u00d7 8 24-bit image: it needs 410 bytes "
                     "but has only 398 bytes."});
    cases.push_back({"colour map past the end", Bytes(whole.begin(), whole.begin() + 18),
                     Refusal::PayloadTruncated, ""});
    // Patches the case just added, so these lines must directly follow its push_back. The high
    // length byte of 1 means 256 entries, and at 32 bits the map alone would take 1024 bytes of a
    // file that ends at 18.
    cases.back().file[tga::kColourMapType] = 1;
    cases.back().file[tga::kColourMapLength + 1] = 1;
    cases.back().file[tga::kColourMapEntryBits] = 32;
    // With no packet to go by, the smallest next packet is counted as needed: one header byte and
    // a 3-byte pixel, so 18 + 4 = 22.
    cases.push_back({"run-length header only", file(packed, {}), Refusal::PayloadTruncated,
                     "The file is too short for its 8 \u00d7 8 24-bit run-length image: it needs "
                     "22 bytes but has only 18 bytes."});
    // Seven runs of 4 bytes end at byte 46 with 8 pixels still to fill. The size asked for is
    // again one smallest packet further on, 50.
    cases.push_back(
        {"run-length stream ends a row early",
         file(packed, encode(std::vector<Packet>(7, {true, 8}), 24).stream),
         Refusal::PayloadTruncated,
         "The file is too short for its 8 \u00d7 8 24-bit run-length image: it needs 50 bytes "
         "but has only 46 bytes."});
    // 0x87 announces a run of 8 and the file ends there. The packet begins at byte 46 and needs 4
    // bytes, which makes 50 against the 47 present.
    Bytes runWithoutPixel = encode(std::vector<Packet>(7, {true, 8}), 24).stream;
    runWithoutPixel.push_back(0x87);
    cases.push_back({"run packet without its pixel", file(packed, runWithoutPixel),
                     Refusal::PayloadTruncated,
                     "The file is too short for its 8 \u00d7 8 24-bit run-length image: it needs "
                     "50 bytes but has only 47 bytes."});
    // A whole raw packet of 64 pixels is 1 + 192 = 193 bytes, so 18 + 193 = 211 are needed. Cut to
    // 11 bytes, the stream ends inside the fourth pixel and the file has 29.
    Bytes shortRaw = encode({{false, 64}}, 24).stream;
    shortRaw.resize(11);
    cases.push_back({"raw packet cut short", file(packed, shortRaw), Refusal::PayloadTruncated,
                     "The file is too short for its 8 \u00d7 8 24-bit run-length image: it needs "
                     "211 bytes but has only 29 bytes."});
    // The first packet takes bytes 18 to 21 and fills 60 of the 64 pixels, so the packet at byte
    // 22 has 4 left for its 8. The file is complete, hence Damaged and not PayloadTruncated.
    cases.push_back({"run past the image's end",
                     file(packed, encode({{true, 60}, {true, 8}}, 24).stream), Refusal::Damaged,
                     "The run-length packet at byte 22 runs past the end of its 8 \u00d7 8 24-bit "
                     "run-length image: it holds 8 pixels, but only 4 are left to fill."});
    cases.push_back({"raw packet past the image's end",
                     file(packed, encode({{false, 128}}, 24).stream), Refusal::Damaged,
                     "The run-length packet at byte 18 runs past the end of its 8 \u00d7 8 24-bit "
                     "run-length image: it holds 128 pixels, but only 64 are left to fill."});
    return cases;
}

TEST(TgaImport, RefusesWithItsReasonAndLeavesTheStoreAsItWas) {
    for (const RefusalCase& c : refusalCases()) {
        auto store = test::StoreWithPreviousImage();
        // Taken before the import and compared after it. Some of these streams fail after several
        // good packets, so an import that wrote rows as it decoded them would be caught here.
        const auto before = test::Snapshot(*store);
        const auto refusal = test::RefusalOf([&] { importBytes(c.file, *store); });
        // Stops the test when a file is accepted, since the lines below read the refusal.
        ASSERT_TRUE(refusal.has_value()) << c.name << ": accepted";
        EXPECT_EQ(refusal->reason(), c.reason) << c.name << ": " << refusal->what();
        if (!c.text.empty()) {
            EXPECT_EQ(std::string(refusal->what()), c.text) << c.name;
        }
        EXPECT_TRUE(test::Snapshot(*store) == before) << c.name << ": the store changed";
    }
}

// ---------------------------------------------------------------------------
// The corpus

struct CorpusRow {
    std::string path;  // under tests/corpus/tga
    std::optional<Refusal> refusal;
    // Set for accepted files. A refused row leaves the three at 0, and they are not compared.
    int width = 0, height = 0, bits = 0;
};

CorpusRow accepted(const std::string& path, int width, int height, int bits) {
    return {path, std::nullopt, width, height, bits};
}
CorpusRow refused(const std::string& path, Refusal reason) {
    return {path, reason};
}

// One table for two users: the comparison of ReadTgaPixels with the import and the reader
// contract's row at the end of the file. A file added here is checked by both.
std::vector<CorpusRow> corpusTable() {
    std::vector<CorpusRow> table = {
        accepted("crafted/valid_rgb24_8x8.tga", 8, 8, 24),
        accepted("crafted/valid_rgb32_8x8.tga", 8, 8, 32),
        accepted("crafted/rgb32_8x8_top_left_origin.tga", 8, 8, 32),
        accepted("crafted/rgb24_8x8_id_field_5.tga", 8, 8, 24),
        accepted("crafted/rgb24_8x8_rle_type10.tga", 8, 8, 24),
        refused("crafted/rgb32_8x8_truncated_half.tga", Refusal::PayloadTruncated),
        refused("crafted/header_only_declares_2048x2048x32.tga", Refusal::PayloadTruncated),
        refused("crafted/header_10_bytes.tga", Refusal::HeaderTruncated),
        refused("crafted/colormapped_type1_8bit_8x8.tga", Refusal::ImportFormat),
        refused("crafted/grey_type3_8bit_8x8.tga", Refusal::ImportFormat),
        refused("crafted/rgb16_8x8.tga", Refusal::ImportFormat),
        refused("crafted/width_4096.tga", Refusal::ImportFormat),
        refused("crafted/width_100_not_power_of_two.tga", Refusal::ImportFormat),
        refused("crafted/source_rgb32_10x8_for_nvcompress_bc3_10x8_dds.tga", Refusal::ImportFormat),
    };
    // Sizes of 1 x 1, 200 x 32, 2 x 1, 2 x 2, 64 x 64, 100 x 100 and
    // 128 x 128, or grey, colour-mapped and 16-bit: none is importable.
    for (const char* name :
         {"1x1_l_bl_raw",       "1x1_l_bl_rle",       "1x1_l_tl_raw",       "1x1_l_tl_rle",
          "200x32_l_bl_raw",    "200x32_l_bl_rle",    "200x32_l_tl_raw",    "200x32_l_tl_rle",
          "200x32_la_bl_raw",   "200x32_la_bl_rle",   "200x32_la_tl_raw",   "200x32_la_tl_rle",
          "200x32_p_bl_raw",    "200x32_p_bl_rle",    "200x32_p_tl_raw",    "200x32_p_tl_rle",
          "200x32_rgb_bl_raw",  "200x32_rgb_bl_rle",  "200x32_rgb_tl_raw",  "200x32_rgb_tl_rle",
          "200x32_rgba_bl_raw", "200x32_rgba_bl_rle", "200x32_rgba_tl_raw", "200x32_rgba_tl_rle"}) {
        table.push_back(refused(std::string("common/") + name + ".tga", Refusal::ImportFormat));
    }
    for (const char* name :
         {"200x32_p_bl_raw_origin", "cross_scan_line", "cross_scan_line_truncated", "la", "p_16",
          "p_8", "rgba16", "tga_id_field"}) {
        table.push_back(
            refused(std::string("pillow-extra/") + name + ".tga", Refusal::ImportFormat));
    }
    return table;
}

TEST(TgaCorpus, CraftedFilesShowThePixelsTheyHold) {
    // The plain files hold file row y, column x as B 30x, G 30y, R 15(x + y)
    // and, with 32 bits, A 4xy; the run-length file fills file row y with
    // B 20y, G 255 - 20y, R 128. A is -1 where a 24-bit file keeps the grid's.
    struct Pixel {
        const char* path;
        int row, column;
        std::vector<int> rgba;
    };
    // Rows and columns are grid positions counted from 1. In a file stored bottom up, row 6 column
    // 4 is file row 2, column 3: B 90, G 60, R 15 * 5 = 75, A 4 * 2 * 3 = 24.
    const Pixel pixels[] = {
        {"valid_rgb24_8x8.tga", 8, 2, {15, 0, 30, -1}},
        {"valid_rgb24_8x8.tga", 7, 1, {15, 30, 0, -1}},
        {"valid_rgb24_8x8.tga", 1, 8, {210, 210, 210, -1}},
        {"valid_rgb32_8x8.tga", 8, 1, {0, 0, 0, 0}},
        {"valid_rgb32_8x8.tga", 6, 4, {75, 60, 90, 24}},
        {"valid_rgb32_8x8.tga", 1, 8, {210, 210, 210, 196}},
        {"rgb32_8x8_top_left_origin.tga", 1, 2, {15, 0, 30, 0}},
        {"rgb32_8x8_top_left_origin.tga", 3, 4, {75, 60, 90, 24}},
        {"rgb32_8x8_top_left_origin.tga", 8, 8, {210, 210, 210, 196}},
        {"rgb24_8x8_id_field_5.tga", 8, 2, {15, 0, 30, -1}},
        {"rgb24_8x8_id_field_5.tga", 1, 8, {210, 210, 210, -1}},
        {"rgb24_8x8_rle_type10.tga", 8, 5, {128, 255, 0, -1}},
        {"rgb24_8x8_rle_type10.tga", 1, 1, {128, 115, 140, -1}},
        {"rgb24_8x8_rle_type10.tga", 4, 8, {128, 175, 80, -1}},
    };
    const fs::path corpus = test::CorpusDir();
    // An empty path means that no corpus was found. The test fails then and does not pass without
    // having checked a file.
    ASSERT_FALSE(corpus.empty());
    for (const Pixel& p : pixels) {
        auto store = test::StoreWithPreviousImage();
        std::vector<int> expected = p.rgba;
        // The marker -1 is replaced with the cell's present alpha. This has to happen before the
        // import, as it is the value the import must keep.
        if (expected[3] < 0) {
            expected[3] = CellBytes(*store, p.row, p.column)[3];
        }
        importBytes(test::ReadFileBytes(corpus / "tga/crafted" / p.path), *store);
        EXPECT_EQ(CellBytes(*store, p.row, p.column), expected)
            << p.path << " row " << p.row << " column " << p.column;
    }
}

// The compressor's reading: the same pixels as the import for every corpus
// file the import takes (alpha 255 where a 24-bit file has none), the same
// refusal for every file it refuses, and with any sides, the odd sides the
// import refuses, in every origin corner and run-length too.
TEST(TgaPixels, ReadLikeTheImportAndTakeAnySides) {
    const fs::path corpus = test::CorpusDir();
    ASSERT_FALSE(corpus.empty());
    for (const CorpusRow& row : corpusTable()) {
        SCOPED_TRACE(row.path);
        const Bytes file = test::ReadFileBytes(corpus / "tga" / row.path);
        auto store = test::StoreWithPreviousImage();
        Bytes rgba;
        MemorySource source(file);
        // PowersOfTwo asks for the import's own rule on sides, so the refusals of the corpus table
        // apply to this reader as well.
        const auto refusal =
            test::RefusalOf([&] { ReadTgaPixels(source, TgaSides::PowersOfTwo, rgba); });
        if (row.refusal) {
            ASSERT_TRUE(refusal.has_value()) << row.path;
            EXPECT_EQ(refusal->reason(), *row.refusal) << row.path;
            continue;
        }
        // The streamed message dereferences the refusal, which is sound because it is evaluated
        // just when the assertion fails and a refusal therefore exists.
        ASSERT_FALSE(refusal.has_value()) << row.path << ": " << refusal->what();
        importBytes(file, *store);
        // Checked with an ASSERT before the loops, which index the buffer by the table's sides and
        // not by its real length.
        ASSERT_EQ(rgba.size(), std::size_t(row.width) * row.height * 4) << row.path;
        for (int y = 0; y < row.height; ++y) {
            for (int x = 0; x < row.width; ++x) {
                std::vector<int> cell = CellBytes(*store, y + 1, x + 1);
                // The import keeps the grid's alpha for a 24-bit file. This reader fills a plain
                // buffer with no earlier image in it, so 255 is expected there.
                cell[3] = row.bits == 32 ? cell[3] : 255;
                // The buffer runs from the top row down whatever the file's origin, four bytes per
                // pixel. Buffer row y and column x match grid row y + 1 and column x + 1.
                const std::size_t at = (std::size_t(y) * row.width + x) * 4;
                ASSERT_EQ(std::vector<int>(rgba.begin() + std::ptrdiff_t(at),
                                           rgba.begin() + std::ptrdiff_t(at + 4)),
                          cell)
                    << row.path << " at " << x << ", " << y;
            }
        }
    }

    for (const std::uint8_t descriptor :
         {std::uint8_t(0), std::uint8_t(tga::kTopToBottom), std::uint8_t(tga::kRightToLeft)}) {
        Header header;
        header.width = 3;
        header.height = 5;
        header.bits = 32;
        header.descriptor = descriptor;
        const Bytes file = tgaFile(header, filePixels(15, 32));
        // The refused and the accepted reading each get their own source, so the second starts at
        // the first byte.
        MemorySource refused(file);
        Bytes rgba;
        EXPECT_TRUE(test::RefusalOf([&] { ReadTgaPixels(refused, TgaSides::PowersOfTwo, rgba); }))
            << "3 x 5 is no import size";
        MemorySource taken(file);
        const TgaImage image = ReadTgaPixels(taken, TgaSides::Any, rgba);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 5);
        // File pixel 0 lands in the corner the descriptor names.
        const int x = descriptor == tga::kRightToLeft ? 2 : 0;
        // Without the top-to-bottom bit the first file row is the bottom one, buffer row 4 of 5.
        // With a descriptor of 0 the first pixel is then at (4 * 3 + 0) * 4 = byte 48.
        const int y = descriptor == tga::kTopToBottom ? 0 : 4;
        const std::size_t at = (std::size_t(y) * 3 + x) * 4;
        EXPECT_EQ(std::vector<int>(rgba.begin() + std::ptrdiff_t(at),
                                   rgba.begin() + std::ptrdiff_t(at + 4)),
                  cellOfPixel(0, 32, 0))
            << "descriptor " << int(descriptor);
    }
    Header runs;
    runs.imageType = tga::kRunLengthTrueColour;
    runs.width = 7;
    runs.height = 1;
    // One run packet of 7 pixels: B 1, G 2, R 3.
    const Bytes runFile = tgaFile(runs, {0x80 | 6, 1, 2, 3});
    MemorySource packed(runFile);
    Bytes rgba;
    ReadTgaPixels(packed, TgaSides::Any, rgba);
    // Seven times R 3, G 2, B 1: the file order is reversed, and the alpha of 255 stands in for
    // the one a 24-bit file does not have.
    EXPECT_EQ(rgba, (Bytes{3, 2,   1, 255, 3, 2,   1, 255, 3, 2,   1, 255, 3, 2,
                           1, 255, 3, 2,   1, 255, 3, 2,   1, 255, 3, 2,   1, 255}));
}

// The import as a row of the reader contract: the corpus table, the fuzz
// findings and two small files mutated byte by byte.
test::Outcome importTga(std::span<const std::uint8_t> bytes, ImageStore& store) {
    MemorySource source(bytes);
    const TgaImage image = ImportTGA(source, store);
    // The returned image and the store are compared on each successful import, mutated files
    // included. A refusal leaves through the exception, so these lines are not reached then.
    EXPECT_EQ(store.ImageWidth, image.width);
    EXPECT_EQ(store.ImageHeight, image.height);
    EXPECT_EQ(store.HasAlpha, image.bitsPerPixel == 32) << "alpha follows the depth";
    return test::Opened(image.width, image.height, image.bitsPerPixel);
}

// Reads the sides and the depth straight from offsets 12, 14 and 16, without the import, as an
// independent statement of what the header says. The depth byte is guarded because the file may
// end before it.
test::Outcome headerSides(const Bytes& file) {
    return test::Opened(test::Le16(file, 12), test::Le16(file, 14),
                        file.size() > 16 ? file[16] : 0);
}

}  // namespace

// Defined outside the unnamed namespace, as the reader contract has to link to it. Being a member
// of test, it can use Refused, Opened and CorpusFile without the prefix.
test::ReaderRow test::TgaReaderRow() {
    std::vector<CorpusFile> corpus;
    // Turns the table into the contract's own form: a row with a refusal expects that reason, the
    // others their sides and depth.
    for (const CorpusRow& row : corpusTable()) {
        corpus.push_back({"tga/" + row.path, row.refusal
                                                 ? Refused(*row.refusal)
                                                 : Opened(row.width, row.height, row.bits)});
    }
    // Three identification bytes and two 3-byte map entries put the pixels at 18 + 3 + 6 = 27, so
    // a change to one of these header fields moves or breaks the rest of the file.
    Header plain;
    plain.id = Bytes(3, 'i');
    plain.colourMapType = 1;
    plain.mapLength = 2;
    plain.mapEntryBits = 24;
    Header packed;
    packed.imageType = tga::kRunLengthTrueColour;
    packed.bits = 32;
    // 0x28 is the top-to-bottom bit 0x20 with 0x08 added.
    packed.descriptor = 0x28;
    // The packets of the second file cover 5 + 12 + 40 + 7 = 64 pixels, the whole 8 x 8 image.
    // Runs and raw packets alternate and cross row ends, so changed bytes fall on packet headers
    // as well as on pixels.
    return {"Tga",
            {"tga"},
            {{"TGA import", importTga}},
            corpus,
            {{"24-bit with identification field and colour map", tgaFile(plain, filePixels(64, 24)),
              headerSides},
             {"32-bit run-length from the top",
              tgaFile(packed, encode({{true, 5}, {false, 12}, {true, 40}, {false, 7}}, 32).stream),
              headerSides}}};
}

}  // namespace texmill
