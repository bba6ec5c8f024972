// The block-copy core: every level of a PTX or DDS read whole (packed PTX
// levels unpacked), written into the other kind with every block unchanged
// and exact headers; and its refusals, each by name, for files whose levels
// are short or whose sizes cannot be.
#include "codecs/BlockCopy.h"

#include "image/ImageSides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "CodecTestSupport.h"
#include "LzssPacker.h"
#include "TextureBuilder.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes in one 4 x 4 block. Any code but DXT1 counts as 16, which holds for the codes used here.
std::size_t blockBytes(const std::string& code) {
    return code == "DXT1" ? 8 : 16;
}

// Every level of a width x height chain, each byte telling level and offset
// apart, so a block copied from the wrong place shows.
std::vector<Bytes> numberedLevels(int width, int height, int levels, std::size_t block) {
    std::vector<Bytes> result;
    for (int level = 0; level < levels; ++level) {
        // Sides halve per level and stop at 1, so 16 x 8 goes on through 8 x 4, 4 x 2 and 2 x 1 to
        // 1 x 1.
        const int w = std::max(1, width >> level);
        const int h = std::max(1, height >> level);
        // Part blocks are stored whole, so sides round up to fours: 12 x 6 in DXT1 is 3 x 2
        // blocks, 48 bytes, and 1 x 1 still takes one block.
        Bytes bytes(std::size_t((w + 3) / 4) * std::size_t((h + 3) / 4) * block);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // i * 7 alone repeats after 256 bytes. The i / 251 term breaks that: offset 256 gives
            // 1 on level 0 where offset 0 gives 0.
            bytes[i] = std::uint8_t(level * 37 + i * 7 + i / 251);
        }
        result.push_back(bytes);
    }
    return result;
}

// The first count levels end to end, without records between them. count must not exceed the
// number of levels.
Bytes joined(const std::vector<Bytes>& levels, std::size_t count) {
    Bytes all;
    for (std::size_t i = 0; i < count; ++i) {
        all.insert(all.end(), levels[i].begin(), levels[i].end());
    }
    return all;
}

// The constructor is implicit so that a test can list levels as {bytes} or {bytes, true}. Setting
// a size field by hand makes the record disagree with its data, which the refusal tests need.
struct PtxLevel {
    PtxLevel(Bytes bytes, bool pack = false, std::optional<std::uint32_t> payloadSize = {},
             std::optional<std::int32_t> packedSize = {})
        : data(std::move(bytes)),
          packed(pack),
          payloadSizeField(payloadSize),
          packedSizeField(packedSize) {}
    Bytes data;
    bool packed;
    // The record's fields; by default what the data needs.
    std::optional<std::uint32_t> payloadSizeField;
    std::optional<std::int32_t> packedSizeField;
};

// A PTX file with one record per level.
Bytes multiLevelPtx(test::PtxDescription d, const std::vector<PtxLevel>& levels) {
    Bytes file = test::BuildPtx(d, {});
    // Only the 16-byte header is kept from the builder; the records are appended below.
    file.resize(16);
    for (const PtxLevel& level : levels) {
        const Bytes stored = level.packed ? test::PackLzss(level.data) : level.data;
        // The payload size defaults to the unpacked size even for a packed level. The packed size
        // is the stored length, or 0 for a level stored as it is.
        const std::uint32_t payload =
            level.payloadSizeField.value_or(std::uint32_t(level.data.size()));
        const std::int32_t packed =
            level.packedSizeField.value_or(level.packed ? std::int32_t(stored.size()) : 0);
        for (int i = 0; i < 4; ++i) {
            file.push_back(std::uint8_t(payload >> (8 * i)));
        }
        for (int i = 0; i < 4; ++i) {
            // The cast comes before the shift so that a negative size is written as its plain bit
            // pattern: -1 becomes four bytes of 255.
            file.push_back(std::uint8_t(std::uint32_t(packed) >> (8 * i)));
        }
        file.insert(file.end(), stored.begin(), stored.end());
    }
    return file;
}

class BlockCopyTest : public ::testing::Test {
protected:
    // Each call replaces source_ and reuses the same work space, so finish with one result before
    // reading the next file.
    TextureLevels read(const Bytes& file) {
        source_ = std::make_unique<MemorySource>(file);
        return ReadTextureLevels(*source_, ReadPolicy::Copy, {out_, packed_});
    }
    // Empty when the file reads without a refusal; the levels themselves are dropped.
    std::optional<DecodeError> refusalOf(const Bytes& file) {
        return test::RefusalOf([&] { read(file); });
    }

    Bytes out_ = Bytes(1 << 20);
    Bytes packed_ = Bytes(1 << 20);
    std::unique_ptr<MemorySource> source_;
};

TEST_F(BlockCopyTest, DdsToPtxToDdsKeepsTheBlocksOfEveryLevel) {
    struct Case {
        const char* code;
        int width, height;
    };
    // The sizes cover wide and tall chains, and with 12 x 6 sides that are neither powers of two
    // nor all whole blocks.
    for (const Case c :
         {Case{"DXT1", 16, 8}, Case{"DXT5", 16, 8}, Case{"DXT5", 8, 32}, Case{"DXT1", 12, 6}}) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const int levels = FullChainLength(c.width, c.height);
        const auto source = numberedLevels(c.width, c.height, levels, blockBytes(c.code));
        const Bytes dds = test::BuildDds(
            {std::uint32_t(c.width), std::uint32_t(c.height), std::uint32_t(levels), c.code},
            joined(source, source.size()));

        const TextureLevels fromDds = read(dds);
        ASSERT_EQ(fromDds.levels, levels);
        MemorySink ptx;
        WritePtxBlocks(fromDds, levels, FadeColour{10, 20, 30}, ptx);
        const Bytes ptxBytes = ptx.bytes();

        // The PTX header and each record, then the level's blocks as they were.
        const bool dxt5 = std::string(c.code) == "DXT5";
        // One byte per side is enough because the sides stay below 256. The fade colour is stored
        // in reverse, so 10, 20, 30 ends the header as 30, 20, 10.
        EXPECT_EQ(Bytes(ptxBytes.begin(), ptxBytes.begin() + 16),
                  (Bytes{1, std::uint8_t(dxt5 ? 32 : 24), 0, 0, std::uint8_t(c.width), 0, 0, 0,
                         std::uint8_t(c.height), 0, 0, 0, std::uint8_t(levels), 30, 20, 10}));
        std::size_t at = 16;
        for (const Bytes& level : source) {
            const std::uint32_t size = std::uint32_t(level.size());
            // The size needs its second byte: the first level of 8 x 32 in DXT5 is 16 blocks, 256
            // bytes, written as 0, 1. The zero packed size after it marks blocks stored as they
            // are.
            EXPECT_EQ(Bytes(ptxBytes.begin() + at, ptxBytes.begin() + at + 8),
                      (Bytes{std::uint8_t(size), std::uint8_t(size >> 8), 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(Bytes(ptxBytes.begin() + at + 8, ptxBytes.begin() + at + 8 + size), level);
            at += 8 + size;
        }
        // The last record must end exactly at the end of the file, with nothing after it.
        EXPECT_EQ(at, ptxBytes.size());

        const TextureLevels fromPtx = read(ptxBytes);
        EXPECT_EQ(fromPtx.fade, (FadeColour{10, 20, 30}));
        MemorySink back;
        WriteDdsBlocks(fromPtx, fromPtx.levels, back);
        // The builder writes the same standard header the copier does, but
        // for the linear size and the mip-map caps.
        Bytes expected = dds;
        // The linear size is that of the first level alone, not of the chain: 64 bytes for 16 x 8
        // in DXT1.
        const std::uint32_t linear = std::uint32_t(source[0].size());
        for (int i = 0; i < 4; ++i) {
            expected[20 + i] = std::uint8_t(linear >> (8 * i));
        }
        // The caps field starts at byte 108, lowest byte first, so the mip-map flag 0x400000 is
        // bit 6 of its third byte. Both flags are due because each case has more than one level.
        expected[108] |= 0x08;      // complex
        expected[108 + 2] |= 0x40;  // mip map
        EXPECT_EQ(back.bytes(), expected);
    }
}

TEST_F(BlockCopyTest, PackedPtxLevelsAreUnpackedAndTheMipSettingCapsTheCopy) {
    test::PtxDescription d;
    d.width = 16;
    d.height = 16;
    d.levelCount = 5;
    const auto levels = numberedLevels(16, 16, 5, 16);
    // Packed and plain records are mixed so that the reader has to decide for each record on its
    // own, and a plain one follows a packed one.
    const Bytes ptx = multiLevelPtx(d, {{levels[0], true},
                                        {levels[1], false},
                                        {levels[2], true},
                                        {levels[3], true},
                                        {levels[4], false}});
    const TextureLevels chain = read(ptx);
    ASSERT_EQ(chain.format, PixelFormat::Dxt5);
    EXPECT_EQ(Bytes(chain.bytes.begin(), chain.bytes.end()), joined(levels, 5));

    // A setting of 0 means no cap, and a setting above the chain's length gives the whole chain.
    EXPECT_EQ(CopiedLevelCount(5, 0), 5);
    EXPECT_EQ(CopiedLevelCount(5, 2), 2);
    EXPECT_EQ(CopiedLevelCount(5, 9), 5);
    MemorySink dds;
    WriteDdsBlocks(chain, CopiedLevelCount(chain.levels, 2), dds);
    const Bytes written = dds.bytes();
    EXPECT_EQ(written[28], 2) << "mip-map count";
    // Comparing up to the end also shows that nothing follows the second level: 256 + 64 = 320
    // bytes after the 128-byte header.
    EXPECT_EQ(Bytes(written.begin() + 128, written.end()), joined(levels, 2));
}

TEST_F(BlockCopyTest, ChainsThatCannotBeCopiedAreRefusedByName) {
    test::PtxDescription d;
    d.width = 8;
    d.height = 8;
    d.levelCount = 4;
    const auto levels = numberedLevels(8, 8, 4, 16);
    // The levels take 64, 16, 16 and 16 bytes. With the 16-byte header and 8 bytes per record, the
    // second record starts at byte 88.
    const Bytes good = multiLevelPtx(d, {{levels[0]}, {levels[1]}, {levels[2]}, {levels[3]}});
    const Bytes goodDds = test::BuildDds({8, 8, 4, "DXT5"}, joined(levels, 4));
    // Both files must read cleanly before they are altered; otherwise a refusal below could come
    // from something other than the change its case makes.
    ASSERT_FALSE(refusalOf(good).has_value());
    ASSERT_FALSE(refusalOf(goodDds).has_value());

    // Byte 12 is the level count. An 8 x 8 chain ends after 8, 4, 2 and 1, so a fifth level cannot
    // exist.
    const auto withCount = [&](std::uint8_t count) {
        Bytes bytes = good;
        bytes[12] = count;
        return bytes;
    };
    // Overwrites any four-byte field, lowest byte first. Besides sides, the cases use it for the
    // DDS level count at 28 and the magic at 0.
    const auto withSide = [&](const Bytes& file, std::size_t offset, std::uint32_t side) {
        Bytes bytes = file;
        for (int i = 0; i < 4; ++i) {
            bytes[offset + i] = std::uint8_t(side >> (8 * i));
        }
        return bytes;
    };
    Bytes badPacked = levels[1];
    struct Case {
        const char* name;
        Bytes file;
        Refusal reason;
    };
    // Each case breaks one thing and names the refusal it must meet. The cut at 24 + 64 + 4 = 92
    // falls four bytes into the second record's own fields, so the record is incomplete before any
    // of its data. In the case that unpacks short, five bytes are packed under a payload size of
    // 16, so the record agrees with the level and only unpacking shows the lack.
    const std::vector<Case> cases = {
        {"ptx last level one byte short", Bytes(good.begin(), good.end() - 1),
         Refusal::PayloadTruncated},
        {"ptx second record cut", Bytes(good.begin(), good.begin() + 24 + 64 + 4),
         Refusal::PayloadTruncated},
        {"dds last level one byte short", Bytes(goodDds.begin(), goodDds.end() - 1),
         Refusal::PayloadTruncated},
        {"ptx five levels for 8 x 8", withCount(5), Refusal::Damaged},
        {"dds five levels for 8 x 8", withSide(goodDds, 28, 5), Refusal::Damaged},
        {"ptx record size disagrees",
         multiLevelPtx(d, {{levels[0]}, {levels[1], false, 48}, {levels[2]}, {levels[3]}}),
         Refusal::Damaged},
        {"ptx packed size negative",
         multiLevelPtx(d, {{levels[0]}, {levels[1], true, {}, -1}, {levels[2]}, {levels[3]}}),
         Refusal::BadPackedSize},
        {"ptx packed size beyond the file",
         multiLevelPtx(d, {{levels[0]}, {levels[1], true, {}, 100000}}), Refusal::BadPackedSize},
        {"ptx packed level unpacks short",
         multiLevelPtx(
             d, {{levels[0]},
                 {Bytes(levels[1].begin(), levels[1].begin() + 5), true, std::uint32_t(16)}}),
         Refusal::UnpacksShort},
        {"ptx width 0", withSide(good, 4, 0), Refusal::ZeroSide},
        // The whole field counts: 65544 is not read as 8.
        {"ptx width 65544", withSide(good, 4, 65544), Refusal::TooBig},
        {"dds height 4096", withSide(goodDds, 12, 4096), Refusal::TooBig},
        {"dds without its magic", withSide(goodDds, 0, 0x20534444 + 1), Refusal::UnsupportedKind},
        {"neither kind", Bytes(200, 7), Refusal::UnsupportedKind},
        {"empty", Bytes{}, Refusal::HeaderTruncated},
    };
    for (const Case& c : cases) {
        const std::optional<DecodeError> refusal = refusalOf(c.file);
        // Stops here when nothing was refused, since the next line reads through the optional.
        ASSERT_TRUE(refusal.has_value()) << c.name;
        EXPECT_EQ(refusal->reason(), c.reason) << c.name << ": " << refusal->what();
    }

    // A chain larger than the work space is refused before it is read.
    Bytes small(100);
    // The chain needs 64 + 3 * 16 = 112 bytes against 100 of space. The first level alone would
    // fit, so the refusal must rest on the total.
    MemorySource source(good);
    const auto tooBig = test::RefusalOf([&] {
        ReadTextureLevels(source, ReadPolicy::Copy, {small, packed_});
    });
    ASSERT_TRUE(tooBig.has_value());
    EXPECT_EQ(tooBig->reason(), Refusal::TooBig);
}

TEST_F(BlockCopyTest, WritersRefuseWhatTheOtherKindCannotHold) {
    const Bytes dxt3 = test::BuildDds({4, 4, 1, "DXT3"}, Bytes(16, 1));
    MemorySink sink;
    // The DXT3 file itself reads without trouble; the refusal comes from the PTX writer, and its
    // message has to name the format.
    const auto dxt3IntoPtx = test::RefusalOf([&] { WritePtxBlocks(read(dxt3), 1, {}, sink); });
    ASSERT_TRUE(dxt3IntoPtx.has_value());
    EXPECT_EQ(dxt3IntoPtx->reason(), Refusal::UnsupportedKind);
    EXPECT_NE(std::string(dxt3IntoPtx->what()).find("DXT3"), std::string::npos);

    test::PtxDescription raw;
    // Type 0 gives uncompressed pixels, four bytes each, so 4 x 4 is 64 bytes. Reading them
    // succeeds and only the DDS writer refuses.
    raw.type = 0;
    const Bytes uncompressed = test::BuildPtx(raw, Bytes(4 * 4 * 4, 9));
    const TextureLevels pixels = read(uncompressed);
    EXPECT_EQ(pixels.format, PixelFormat::PtxBgra);
    EXPECT_EQ(Bytes(pixels.bytes.begin(), pixels.bytes.end()), Bytes(64, 9));
    const auto rawIntoDds = test::RefusalOf([&] { WriteDdsBlocks(pixels, 1, sink); });
    ASSERT_TRUE(rawIntoDds.has_value());
    EXPECT_EQ(rawIntoDds->reason(), Refusal::UnsupportedKind);
    // Both refused writes were given this sink, so it shows that each writer checks the format
    // before its first byte.
    EXPECT_TRUE(sink.bytes().empty()) << "nothing written before a refusal";
}

}  // namespace
}  // namespace texmill
