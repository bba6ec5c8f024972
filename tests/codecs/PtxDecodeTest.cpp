// The PTX reader on files built in code: pixel order, block placement
// packed and unpacked, sides that are not multiples of 4, header fields,
// the largest sides, and every refusal with its reason, its message and the
// store left untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "PtxFixtures.h"
#include "TextureBuilder.h"
#include "codecs/ReadTexture.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/ByteSource.h"

namespace texmill {
namespace {

using test::BuildPackedPtx;
using test::BuildPtx;
using test::CellBytes;
using test::kFlatBlocks;
using test::PtxDescription;
using Bytes = std::vector<std::uint8_t>;

// Type 0 means uncompressed pixels and type 1 blocks, where depth 24 selects DXT1 and 32 selects
// DXT5. Fields not set here keep the description's defaults; tests that need others change the
// returned copy.
PtxDescription ptx(std::uint8_t type, std::uint8_t depth, std::uint32_t width,
                   std::uint32_t height) {
    PtxDescription d;
    d.type = type;
    d.depth = depth;
    d.width = width;
    d.height = height;
    return d;
}

// With the default start, the byte at offset i is i + 1, so an expected cell tells which bytes it
// came from. Values wrap after 255, which the short payloads here do not reach.
Bytes countingBytes(std::size_t count, std::uint8_t first = 1) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// Both depths store four bytes a pixel, so the same 8 bytes make two pixels either way. Bytes 1,
// 2, 3, 4 are blue, green, red, alpha and become the cell 3, 2, 1, 4. The fourth byte is kept even
// at depth 24, where just HasAlpha turns false.
TEST(PtxReader, UncompressedPixelsSwapBlueAndRedAndKeepAlpha) {
    for (const std::uint8_t depth : {24, 32}) {
        auto store = test::StoreWithPreviousImage();
        test::DecodePtxBytes(BuildPtx(ptx(0, depth, 2, 1), countingBytes(8)), *store);
        EXPECT_EQ(CellBytes(*store, 1, 1), (std::vector<int>{3, 2, 1, 4}))
            << "depth " << int(depth);
        EXPECT_EQ(CellBytes(*store, 1, 2), (std::vector<int>{7, 6, 5, 8}))
            << "depth " << int(depth);
        EXPECT_EQ(store->HasAlpha, depth == 32);
    }
}

// Row 2, column 1 is the fourth pixel, bytes 13 to 16, so its cell is 15, 14, 13, 16. Any padding
// after the 12-byte first row would shift it. The packed round must give the same cells, since
// packing changes how the bytes are stored and not their order.
TEST(PtxReader, UncompressedRowsTopToBottomWithoutPadding) {
    auto store = test::StoreWithPreviousImage();
    const Bytes pixels = countingBytes(3 * 2 * 4);
    for (const bool packed : {false, true}) {
        const Bytes file =
            packed ? BuildPackedPtx(ptx(0, 32, 3, 2), pixels) : BuildPtx(ptx(0, 32, 3, 2), pixels);
        test::DecodePtxBytes(file, *store);
        const char* how = packed ? "packed" : "plain";
        EXPECT_EQ(CellBytes(*store, 1, 3), (std::vector<int>{11, 10, 9, 12})) << how;
        EXPECT_EQ(CellBytes(*store, 2, 1), (std::vector<int>{15, 14, 13, 16})) << how;
        EXPECT_EQ(CellBytes(*store, 2, 3), (std::vector<int>{23, 22, 21, 24})) << how;
    }
}

// An 8x8 level of four flat blocks: red, green / blue, white.
void expectFourFlatQuadrants(const ImageStore& store, const test::StoreSnapshot& before, bool alpha,
                             const std::string& how) {
    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 8; ++column) {
            // Two blocks to a row: row 5, column 1 gives 4 / 4 * 2 + 0 = 2, the third block, and
            // row 8, column 8 gives the fourth.
            const auto& flat = kFlatBlocks[(row - 1) / 4 * 2 + (column - 1) / 4];
            const auto cell = CellBytes(store, row, column);
            // Cells count from 1, but the snapshot is a flat row-major array of four bytes a cell,
            // hence the two subtractions.
            const std::size_t at = ((row - 1) * test::kSnapshotSide + (column - 1)) * 4;
            // DXT1 leaves the cell's alpha alone, so the value from the previous image must still
            // be there.
            const int oldAlpha = before.cells[at + 3];
            EXPECT_EQ(cell, (std::vector<int>{flat.rgb[0], flat.rgb[1], flat.rgb[2],
                                              alpha ? flat.alpha : oldAlpha}))
                << how << " at row " << row << ", column " << column;
        }
    }
    const auto after = test::Snapshot(store);
    // The nearest cells to the right, below and diagonally past the 8x8 corner, where a block
    // placed too far would show.
    for (const auto& [row, column] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{9, 9}}) {
        const std::size_t at = ((row - 1) * test::kSnapshotSide + (column - 1)) * 4;
        EXPECT_TRUE(std::equal(after.cells.begin() + at, after.cells.begin() + at + 4,
                               before.cells.begin() + at))
            << how << ": cell outside the image changed at row " << row << ", column " << column;
    }
}

TEST(PtxReader, BlockLevelsInRasterOrderPackedOrNot) {
    for (const bool alpha : {false, true}) {
        for (const bool packed : {false, true}) {
            auto store = test::StoreWithPreviousImage();
            // Taken before decoding, because the DXT1 rounds expect the old alpha and every round
            // expects the old cells around the image.
            const auto before = test::Snapshot(*store);
            const auto description = ptx(1, alpha ? 32 : 24, 8, 8);
            const Bytes payload = test::FourFlatBlocks(alpha);
            test::DecodePtxBytes(
                packed ? BuildPackedPtx(description, payload) : BuildPtx(description, payload),
                *store);
            const std::string how =
                std::string(alpha ? "DXT5" : "DXT1") + (packed ? " packed" : " plain");
            expectFourFlatQuadrants(*store, before, alpha, how);
        }
    }
}

// Counts blocks by rounding each side up to 4: 6x5 takes (6 + 3) / 4 = 2 across and (5 + 3) / 4 =
// 2 down. Texels of a started block that fall outside the image must not reach the store.
TEST(PtxReader, SidesNotMultiplesOfFourUseOneBlockPerStartedArea) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
        int blocks;
    };
    const std::vector<Case> cases = {
        {"6x5 reads 2x2 blocks", 6, 5, 4},
        {"2x2 reads one block", 2, 2, 1},
        {"1x7 reads one column of two blocks", 1, 7, 2},
        {"5x1 reads one row of two blocks", 5, 1, 2},
    };
    for (const auto& c : cases) {
        auto store = test::StoreWithPreviousImage();
        const auto before = test::Snapshot(*store);
        Bytes payload = test::FourFlatBlocks(true);
        // Leaves exactly the blocks the sides call for, 16 bytes each, so a reader that wanted one
        // more would refuse the file.
        payload.resize(16 * c.blocks);
        test::DecodePtxBytes(BuildPtx(ptx(1, 32, c.width, c.height), payload), *store);
        // The index below needs the real number of blocks in a row. For 1x7 it is 1, so row 5
        // takes block 1; a fixed 2 would take block 2.
        const int blocksWide = (static_cast<int>(c.width) + 3) / 4;
        // Nine rows and columns go past the sides and past the last started block of every case,
        // the largest of which covers 8x8.
        for (int row = 1; row <= 9; ++row) {
            for (int column = 1; column <= 9; ++column) {
                const std::size_t at = ((row - 1) * test::kSnapshotSide + (column - 1)) * 4;
                // Starts from the old cell, which stands unless the position lies inside the
                // image.
                std::vector<int> expected(before.cells.begin() + at, before.cells.begin() + at + 4);
                if (row <= static_cast<int>(c.height) && column <= static_cast<int>(c.width)) {
                    const auto& flat = kFlatBlocks[(row - 1) / 4 * blocksWide + (column - 1) / 4];
                    expected = {flat.rgb[0], flat.rgb[1], flat.rgb[2], flat.alpha};
                }
                EXPECT_EQ(CellBytes(*store, row, column), expected)
                    << c.name << " at row " << row << ", column " << column;
            }
        }
    }
}

TEST(PtxReader, PropertiesAndFadeFromTheHeader) {
    struct Case {
        const char* name;
        Bytes file;
        ImageProperties expected;
        FadeColour fade;
    };
    // Takes the description by value, so the change stays in the returned copy.
    auto withFade = [](PtxDescription d) {
        d.levelCount = 7;
        d.fade = {10, 20, 30};
        return d;
    };
    // The low 16 bits of 0x10008 are 8 and those of 0xABCD0002 are 2, so the file needs 8 * 2 * 4
    // = 64 bytes of pixels.
    auto wideField = ptx(0, 32, 0x10008, 0xABCD0002);
    auto counted = ptx(0, 24, 2, 2);
    // The payload holds just one 2x2 level of 16 bytes: the count is passed on without the reader
    // asking for the other levels.
    counted.levelCount = 255;
    auto wrongPayloadField = ptx(1, 24, 4, 4);
    // The real payload is the single 8-byte block of a 4x4 DXT1 image. The file must decode
    // although this field claims far more.
    wrongPayloadField.payloadSizeField = 0xFFFFFFFF;
    const Bytes blocks16 = test::FourFlatBlocks(true);
    const Bytes packedFile = BuildPackedPtx(ptx(1, 32, 8, 8), blocks16);
    // The stream is whatever follows the 24-byte header, and this length must come back in the
    // properties. The unpacked cases expect 0 there.
    const std::int32_t packedSize = static_cast<std::int32_t>(packedFile.size() - 24);
    const std::vector<Case> cases = {
        {"uncompressed with alpha, fade stored blue, green, red",
         BuildPtx(withFade(ptx(0, 32, 4, 2)), Bytes(32, 0)),
         {4, 2, 7, true, false, false, 0},
         {10, 20, 30}},
        {"DXT1 without alpha",
         BuildPtx(ptx(1, 24, 8, 8), test::FourFlatBlocks(false)),
         {8, 8, 1, false, true, false, 0},
         {}},
        {"only the low 16 bits of the sides",
         BuildPtx(wideField, Bytes(8 * 2 * 4, 0)),
         {8, 2, 1, true, false, false, 0},
         {}},
        {"level count 255 is only kept",
         BuildPtx(counted, Bytes(16, 0)),
         {2, 2, 255, false, false, false, 0},
         {}},
        {"the payload-size field is not used",
         BuildPtx(wrongPayloadField, Bytes(8, 0)),
         {4, 4, 1, false, true, false, 0},
         {}},
        {"packed", packedFile, {8, 8, 1, true, true, true, packedSize}, {}},
    };
    for (const auto& c : cases) {
        auto store = test::StoreWithPreviousImage();
        const FadeColour fade = test::DecodePtxBytes(c.file, *store);
        EXPECT_EQ(store->properties(), c.expected) << c.name;
        EXPECT_EQ(fade, c.fade) << c.name;
        // The open command passes the same properties and fade on.
        auto opened = test::StoreWithPreviousImage();
        // A second store with the same starting image, so that nothing the first decoding wrote
        // can make this one pass.
        MemorySource source(c.file);
        const TextureRead read = ReadTexture(source, *opened);
        EXPECT_EQ(read.container, Container::Ptx) << c.name;
        EXPECT_EQ(read.properties, c.expected) << c.name;
        EXPECT_EQ(read.writtenFade, c.fade) << c.name;
    }
}

// Sides of exactly 2048 must pass; the refusal table has 2049. Checking the last cell shows that
// the whole level was placed. The white of blocks is 248, 252, 248 because 5- and 6-bit channels
// are widened by shifting: 31 * 8 = 248 and 63 * 4 = 252.
TEST(PtxReader, AcceptsTheLargestSides) {
    struct Case {
        const char* name;
        std::uint8_t type, depth;
        std::uint32_t width, height;
        std::size_t payloadBytes;
        std::vector<int> lastCell;
    };
    // All payload bytes 0xFF: white blocks (248, 252, 248) or white pixels.
    const std::vector<Case> cases = {
        {"DXT1 2048 wide", 1, 24, 2048, 4, 512 * 8, {248, 252, 248}},
        {"DXT1 2048 high", 1, 24, 4, 2048, 512 * 8, {248, 252, 248}},
        {"DXT5 2048 x 2048", 1, 32, 2048, 2048, 512 * 512 * 16, {248, 252, 248, 255}},
        {"uncompressed 2048 x 2048 fills the work buffer",
         0,
         32,
         2048,
         2048,
         2048 * 2048 * 4,
         {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        auto store = test::StoreWithPreviousImage();
        const Bytes payload(c.payloadBytes, 0xFF);
        test::DecodePtxBytes(BuildPtx(ptx(c.type, c.depth, c.width, c.height), payload), *store);
        EXPECT_EQ(store->ImageWidth, static_cast<int>(c.width)) << c.name;
        EXPECT_EQ(store->ImageHeight, static_cast<int>(c.height)) << c.name;
        auto last = CellBytes(*store, c.height, c.width);
        // Drops alpha where the case lists three values: DXT1 does not write it, so it would be
        // the previous image's.
        last.resize(c.lastCell.size());
        EXPECT_EQ(last, c.lastCell) << c.name;
    }
}

TEST(PtxReader, PackedStreamStopsAtTheLevelsEnd) {
    // 00 then eight 18-byte references to the byte before: 17 stream bytes
    // for 144 output bytes, repeated far past the 64-byte payload.
    Bytes stream;
    // 200 groups make 3400 stream bytes that could unpack to 28800, against the 64 that an 8x8
    // DXT5 level needs.
    for (int group = 0; group < 200; ++group) {
        stream.push_back(0x00);
        for (int i = 0; i < 8; ++i) {
            stream.push_back(0xEE);
            stream.push_back(0xFF);
        }
    }
    auto description = ptx(1, 32, 8, 8);
    // Declares the whole stream, so the reader is handed the surplus and has to stop by the
    // level's size. Unused stream bytes are no reason to refuse.
    description.packedSize = static_cast<std::int32_t>(stream.size());
    auto store = test::StoreWithPreviousImage();
    test::DecodePtxBytes(BuildPtx(description, stream), *store);
    // The width shows that the file was accepted. In the cell checked next, 0x2020 splits into red
    // 4, green 1 and blue 0, which shifting widens to 32, 4 and 0.
    EXPECT_EQ(store->ImageWidth, 8);
    // Every byte unpacks to a space: alpha 32, colour 0x2020 in all texels.
    EXPECT_EQ(CellBytes(*store, 8, 8), (std::vector<int>{32, 4, 0, 32}));
}

// The reason must match exactly, while the text need only occur somewhere in the message, so a
// case can name just the numbers it is about.
struct RefusalCase {
    std::string name;
    Bytes file;
    Refusal reason;
    // A piece of the message users see.
    std::string text;
};

// Many cases sit one step past a limit: side 2049, packed size 2^24 + 1, a payload one byte short.
// Some also fix which check comes first: a zero or oversized side is reported even when no payload
// follows, and a wrong type even when the header is cut short.
std::vector<RefusalCase> ptxRefusals() {
    // Sets the declared size apart from the bytes really present, so a file can claim 65 bytes and
    // hold 64.
    auto packedAs = [&](std::int32_t packedSize, std::size_t dataBytes) {
        auto d = ptx(1, 32, 8, 8);
        d.packedSize = packedSize;
        return BuildPtx(d, Bytes(dataBytes, 0xFF));
    };
    // 2^24 bytes of eight-literal groups give 8/9 of what 2048 x 2048 pixels need.
    auto largest = ptx(0, 32, 2048, 2048);
    // The largest packed size allowed, so the refusal must come from unpacking. A group is a flag
    // byte and 8 literals, 9 bytes in all: 16777216 holds 1864135 whole groups and one lone flag
    // byte, and 1864135 * 8 = 14913080, the number in the message.
    largest.packedSize = 16777216;
    const Bytes largestStream = BuildPtx(largest, Bytes(16777216, 0xFF));
    // Declares the true length, so these files pass the size checks and fail in unpacking. In 01
    // 41 EE the flag's lowest bit marks 41 as a literal and the next bit announces a two-byte
    // reference, of which one byte is there: the output is 1 byte.
    auto stream = [](const Bytes& packed) {
        auto d = ptx(1, 32, 4, 4);
        d.packedSize = static_cast<std::int32_t>(packed.size());
        return BuildPtx(d, packed);
    };
    // A bare 24-byte header that is valid in itself, so its cut copies are refused for their
    // length alone.
    const Bytes header = BuildPtx(ptx(1, 32, 8, 8), {});
    // Sizes in the messages count the header: an 8x8 DXT5 file needs 24 + 64 = 88 bytes, and a 2x2
    // DXT1 file 24 + 8 = 32, because a started block is stored whole.
    return {
        {"empty file", {}, Refusal::HeaderTruncated, "needs 24 bytes but has only 0"},
        {"10 header bytes", Bytes(header.begin(), header.begin() + 10), Refusal::HeaderTruncated,
         "needs 24 bytes but has only 10"},
        {"23 header bytes", Bytes(header.begin(), header.begin() + 23), Refusal::HeaderTruncated,
         "has only 23"},
        {"type 2", BuildPtx(ptx(2, 32, 4, 4), Bytes(64, 0)), Refusal::NotPtx, "type 2"},
        {"depth 16", BuildPtx(ptx(1, 16, 4, 4), Bytes(64, 0)), Refusal::NotPtx, "depth 16"},
        {"not PTX even when short", {0x02, 0x20}, Refusal::NotPtx, "not a PTX"},
        {"zero width", BuildPtx(ptx(0, 32, 0, 8), {}), Refusal::ZeroSide, "0 × 8"},
        {"zero height", BuildPtx(ptx(0, 32, 8, 0), {}), Refusal::ZeroSide, "8 × 0"},
        {"width 65536 reads as 0", BuildPtx(ptx(1, 24, 65536, 4), Bytes(8, 0)), Refusal::ZeroSide,
         "0 × 4"},
        {"width 2049", BuildPtx(ptx(0, 32, 2049, 1), Bytes(2049 * 4, 0)), Refusal::TooBig,
         "Big images (2048+) are not supported"},
        {"height 2049", BuildPtx(ptx(1, 24, 4, 2049), {}), Refusal::TooBig,
         "Big images (2048+) are not supported"},
        {"65535 x 65535", BuildPtx(ptx(1, 32, 65535, 65535), {}), Refusal::TooBig,
         "Big images (2048+) are not supported"},
        {"packed size -1", packedAs(-1, 64), Refusal::BadPackedSize, "-1 bytes"},
        {"packed size -2^31", packedAs(std::numeric_limits<std::int32_t>::min(), 64),
         Refusal::BadPackedSize, "-2147483648"},
        {"packed size 2^24 + 1", packedAs(16777217, 64), Refusal::BadPackedSize, "16777217"},
        {"packed size 2^24 fits the buffer and is unpacked", largestStream, Refusal::UnpacksShort,
         "only 14913080 bytes, but its 2048 × 2048 uncompressed image needs 16777216"},
        {"packed size beyond the file", packedAs(100000, 64), Refusal::BadPackedSize,
         "the file has 64 bytes after its header"},
        {"packed size one byte beyond the file", packedAs(65, 64), Refusal::BadPackedSize, "65"},
        {"DXT5 payload one byte short", BuildPtx(ptx(1, 32, 8, 8), Bytes(63, 0)),
         Refusal::PayloadTruncated, "needs 88 bytes but has only 87"},
        {"DXT1 payload missing", BuildPtx(ptx(1, 24, 8, 8), {}), Refusal::PayloadTruncated,
         "needs 56 bytes but has only 24"},
        {"DXT1 2x2 with 2 bytes needs a whole block", BuildPtx(ptx(1, 24, 2, 2), Bytes(2, 0)),
         Refusal::PayloadTruncated, "needs 32 bytes but has only 26"},
        {"uncompressed rows one byte short", BuildPtx(ptx(0, 24, 4, 4), Bytes(63, 0)),
         Refusal::PayloadTruncated, "needs 88 bytes but has only 87"},
        {"stream unpacks to 40 of 64 bytes", BuildPackedPtx(ptx(1, 32, 8, 8), Bytes(40, 7)),
         Refusal::UnpacksShort, "only 40 bytes"},
        {"single 00 byte gives nothing", stream({0x00}), Refusal::UnpacksShort, "only 0 bytes"},
        {"dangling half reference", stream({0x01, 0x41, 0xEE}), Refusal::UnpacksShort,
         "only 1 byte,"},
    };
}

// Every case gets a fresh store holding a previous image, so a partly written image or property
// shows as a difference from the snapshot.
TEST(PtxReader, RefusalsChangeNothing) {
    for (const auto& c : ptxRefusals()) {
        auto store = test::StoreWithPreviousImage();
        const auto before = test::Snapshot(*store);
        const auto refusal = test::RefusalOf([&] { test::DecodePtxBytes(c.file, *store); });
        // Must stop the test: the lines after it read the refusal, which is empty if the file was
        // accepted.
        ASSERT_TRUE(refusal.has_value()) << c.name << ": accepted";
        EXPECT_EQ(refusal->reason(), c.reason) << c.name << ": " << refusal->what();
        EXPECT_NE(std::string(refusal->what()).find(c.text), std::string::npos)
            << c.name << ": message \"" << refusal->what() << "\" lacks \"" << c.text << "\"";
        EXPECT_EQ(refusal->title(), "Error") << c.name;
        EXPECT_TRUE(test::Snapshot(*store) == before) << c.name << ": the store changed";
    }
}

// The table looks for a piece of the text; this compares the whole message, so added words would
// fail too.
TEST(PtxReader, TooBigTextIsExact) {
    auto store = test::StoreWithPreviousImage();
    const auto refusal =
        test::RefusalOf([&] { test::DecodePtxBytes(BuildPtx(ptx(0, 32, 2049, 1), {}), *store); });
    ASSERT_TRUE(refusal.has_value());
    EXPECT_STREQ(refusal->what(), "Big images (2048+) are not supported");
}

// A source whose size() promises more than it delivers, like a file that
// shrinks between the size check and the read.
class ShrinkingSource final : public ByteSource {
public:
    ShrinkingSource(Bytes bytes, std::uint64_t claimedSize)
        : bytes_(std::move(bytes)), inner_(bytes_), claimedSize_(claimedSize) {}
    // The one answer that differs from the real data; position, seek and read go to the inner
    // source, so a read past the true end comes back short.
    std::uint64_t size() const override { return claimedSize_; }
    std::uint64_t position() const override { return inner_.position(); }
    void seek(std::uint64_t offset) override { inner_.seek(offset); }
    std::size_t read(std::span<std::uint8_t> out) override { return inner_.read(out); }

private:
    // Must stay declared before inner_: members are initialised in this order, and inner_ is built
    // from bytes_.
    Bytes bytes_;
    MemorySource inner_;
    std::uint64_t claimedSize_;
};

// The source claims 24 + 100 bytes but holds 24 + 30 = 54. The plain level needs 88 and the packed
// stream 24 + 70 = 94, both within the claim, so a check of the size passes and the shortage
// appears during the read.
TEST(PtxReader, ShortReadsAreRefusedWhateverTheSizeSaid) {
    auto packed = ptx(1, 32, 8, 8);
    packed.packedSize = 70;
    struct Case {
        const char* name;
        Bytes file;
        Refusal reason;
    };
    const std::vector<Case> cases = {
        {"plain level", BuildPtx(ptx(1, 32, 8, 8), Bytes(30, 0)), Refusal::PayloadTruncated},
        {"packed stream", BuildPtx(packed, Bytes(30, 0xFF)), Refusal::PackedTruncated},
    };
    for (const auto& c : cases) {
        auto store = test::StoreWithPreviousImage();
        const auto before = test::Snapshot(*store);
        ShrinkingSource file(c.file, 24 + 100);
        const auto refusal = test::RefusalOf([&] { DecodePTX(file, *store); });
        ASSERT_TRUE(refusal.has_value()) << c.name;
        EXPECT_EQ(refusal->reason(), c.reason) << c.name << ": " << refusal->what();
        // The message must give the bytes really found, header included, and not the claimed 124.
        EXPECT_NE(std::string(refusal->what()).find("has only 54"), std::string::npos)
            << c.name << ": " << refusal->what();
        EXPECT_TRUE(test::Snapshot(*store) == before) << c.name;
    }
}

}  // namespace
}  // namespace texmill
