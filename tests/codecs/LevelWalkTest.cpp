// Where the walk finds each level and why it stops: records whose stated
// size is off, counts that cannot be trusted, files cut inside a record or
// a level, packed sizes no reader takes, and DDS levels back to back.
#include "codecs/formats/LevelWalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "util/ByteSource.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

void appendU32(Bytes& bytes, std::uint32_t value) {
    // Low byte first, whatever the host's byte order: 0x12345678 is appended as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A 16 x 16 DXT5 texture header; the walk takes sides and count from the
// chain it is given, not from these bytes.
Bytes header() {
    // Four bytes, two 32-bit sides and four more bytes make 16, which is why every expected chain
    // below has its first record at offset 16.
    Bytes bytes = {1, 32, 0, 0};
    appendU32(bytes, 16);
    appendU32(bytes, 16);
    bytes.insert(bytes.end(), {3, 0, 0, 0});
    return bytes;
}

// What one record says and what really follows it. The three values are independent, so a case can
// state one size and store another. A packed size of 0 goes with data stored unpacked; the field
// is signed so that a case can write a negative one.
struct Level {
    std::uint32_t stated;
    std::int32_t packed;
    std::size_t dataBytes;
};

// Each level becomes an 8-byte record, stated size then packed size, followed by its data bytes.
// The file is cut only when cutTo is shorter than what was built, so the default leaves it whole
// and no cut can lengthen it.
Bytes ptx(std::initializer_list<Level> levels, std::size_t cutTo = SIZE_MAX) {
    Bytes bytes = header();
    for (const Level& level : levels) {
        appendU32(bytes, level.stated);
        appendU32(bytes, static_cast<std::uint32_t>(level.packed));
        bytes.insert(bytes.end(), level.dataBytes, 0xAB);
    }
    if (cutTo < bytes.size()) {
        bytes.resize(cutTo);
    }
    return bytes;
}

// 16 x 16 DXT5: 256, 64 and 16 bytes.
LevelChain dxt5Chain(int levels, bool trusted = true) {
    // The trusted flag decides what running out of file means: with a trusted count the missing
    // level is reported as a cut record, with an untrusted one the walk ends without an error.
    return {PixelFormat::Dxt5, {}, 16, 16, levels, trusted};
}

// What the walk should report for one level. The data offset is not listed because it is always
// the record's offset plus 8.
struct Span {
    std::uint64_t recordAt;
    std::uint64_t stored;
    LevelEnd end;
};

struct Case {
    const char* name;
    Bytes file;
    LevelChain chain;
    std::vector<Span> spans;
    bool complete;
    bool endedAtFileEnd;
};

TEST(LevelWalk, FindsEachPtxLevelAndStopsWhereTheFileDoes) {
    // Offsets follow from 16 + 8 + 256 = 280 for the second record and 280 + 8 + 64 = 352 for the
    // third. With only 200 bytes stored, the second moves to 224 and the third to 296. A cut at
    // 284 leaves 4 of the 8 record bytes at 280; a cut at 100 leaves 76 of the first level's 256
    // data bytes.
    const std::vector<Case> cases = {
        {"whole chain",
         ptx({{256, 0, 256}, {64, 0, 64}, {16, 0, 16}}),
         dxt5Chain(3),
         {{16, 256, LevelEnd::Whole}, {280, 64, LevelEnd::Whole}, {352, 16, LevelEnd::Whole}},
         true,
         false},
        // The stated size is wrong, the data has the level's size: the
        // next record is found after the expected size.
        {"stated size off, data whole",
         ptx({{999, 0, 256}, {64, 0, 64}, {16, 0, 16}}),
         dxt5Chain(3),
         {{16, 256, LevelEnd::Whole}, {280, 64, LevelEnd::Whole}, {352, 16, LevelEnd::Whole}},
         true,
         false},
        // The writer stored what it stated: the walk follows the statement.
        {"stated size off, data as stated",
         ptx({{200, 0, 200}, {64, 0, 64}, {16, 0, 16}}),
         dxt5Chain(3),
         {{16, 200, LevelEnd::Whole}, {224, 64, LevelEnd::Whole}, {296, 16, LevelEnd::Whole}},
         true,
         false},
        {"untrusted count ends at the file's end",
         ptx({{256, 0, 256}, {64, 0, 64}}),
         dxt5Chain(5, false),
         {{16, 256, LevelEnd::Whole}, {280, 64, LevelEnd::Whole}},
         false,
         true},
        {"trusted count meets the file's end",
         ptx({{256, 0, 256}}),
         dxt5Chain(2),
         {{16, 256, LevelEnd::Whole}, {280, 0, LevelEnd::RecordCut}},
         false,
         false},
        {"record cut",
         ptx({{256, 0, 256}, {64, 0, 64}}, 284),
         dxt5Chain(2),
         {{16, 256, LevelEnd::Whole}, {280, 0, LevelEnd::RecordCut}},
         false,
         false},
        {"data cut",
         ptx({{256, 0, 256}}, 100),
         dxt5Chain(1),
         {{16, 256, LevelEnd::DataCut}},
         false,
         false},
        {"packed",
         ptx({{256, 40, 40}, {64, 0, 64}}),
         dxt5Chain(2),
         {{16, 40, LevelEnd::Whole}, {64, 64, LevelEnd::Whole}},
         true,
         false},
        {"packed size negative",
         ptx({{256, -5, 40}}),
         dxt5Chain(1),
         {{16, 0, LevelEnd::PackedSizeNegative}},
         false,
         false},
        {"packed size over the limit",
         ptx({{256, 1000, 1000}}),
         dxt5Chain(1),
         {{16, 1000, LevelEnd::PackedSizeOverLimit}},
         false,
         false},
        {"packed size beyond the file",
         ptx({{256, 500, 40}}),
         dxt5Chain(1),
         {{16, 500, LevelEnd::PackedSizeBeyondFile}},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.file);
        // The last argument is the largest packed size taken: 1000 is refused as over the limit,
        // while 500 passes that check and fails because only 40 bytes follow it.
        const LevelWalk walk = WalkPtxLevels(source, c.chain, 999);
        // Fatal on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(walk.levels.size(), c.spans.size());
        for (std::size_t i = 0; i < c.spans.size(); ++i) {
            EXPECT_EQ(walk.levels[i].index, static_cast<int>(i));
            EXPECT_EQ(walk.levels[i].recordAt, c.spans[i].recordAt);
            EXPECT_EQ(walk.levels[i].dataAt, c.spans[i].recordAt + 8);
            EXPECT_EQ(walk.levels[i].stored, c.spans[i].stored);
            EXPECT_EQ(walk.levels[i].end, c.spans[i].end);
        }
        // Complete needs every level of the chain to be whole, so a walk that ends quietly at the
        // file's end on an untrusted count is still incomplete.
        EXPECT_EQ(walk.complete(c.chain), c.complete);
        EXPECT_EQ(walk.endedAtFileEnd, c.endedAtFileEnd);
    }
}

TEST(LevelWalk, LaysDdsLevelsBackToBack) {
    // 8 x 8 DXT1: 32, 8 and 8 bytes after a 128-byte preamble.
    const LevelChain chain{PixelFormat::Dxt1, {}, 8, 8, 3, true};
    // The three levels take 48 bytes; the 5 extra ones must not become a level or move the walk's
    // end, which stays at 128 + 48 = 176.
    const LevelWalk whole = WalkDdsLevels(128 + 48 + 5, 128, chain);
    ASSERT_EQ(whole.levels.size(), 3u);
    EXPECT_EQ(whole.levels[1].dataAt, 160u);
    EXPECT_EQ(whole.levels[2].dataAt, 168u);
    EXPECT_TRUE(whole.complete(chain));
    EXPECT_EQ(whole.end, 176u);

    // 36 bytes hold the first level and half of the second. The cut level is still listed, and
    // nothing after it is.
    const LevelWalk cut = WalkDdsLevels(128 + 36, 128, chain);
    ASSERT_EQ(cut.levels.size(), 2u);
    EXPECT_EQ(cut.levels[1].end, LevelEnd::DataCut);
    EXPECT_FALSE(cut.complete(chain));

    const LevelChain untrusted{PixelFormat::Dxt1, {}, 8, 8, 4, false};
    // 40 bytes are exactly two levels, so the untrusted count of 4 ends on a level boundary and no
    // cut level is listed.
    const LevelWalk ended = WalkDdsLevels(128 + 40, 128, untrusted);
    EXPECT_EQ(ended.levels.size(), 2u);
    EXPECT_TRUE(ended.endedAtFileEnd);
}

TEST(LevelWalk, StrictCountsAndAreaSizes) {
    // A count of 0 depends on the last argument: true gives the full chain of 5 as an untrusted
    // count, false gives a single trusted level.
    EXPECT_EQ(StrictLevelCount(0, 5, true).fault, CountFault::Zero);
    EXPECT_EQ(StrictLevelCount(0, 5, true).levels, 5);
    EXPECT_FALSE(StrictLevelCount(0, 5, true).trusted);
    EXPECT_EQ(StrictLevelCount(0, 5, false).levels, 1);
    EXPECT_TRUE(StrictLevelCount(0, 5, false).trusted);
    // One level more than the chain of 5 can hold.
    EXPECT_EQ(StrictLevelCount(6, 5, false).fault, CountFault::BeyondChain);
    EXPECT_EQ(StrictLevelCount(3, 5, true).levels, 3);

    // 2 x 2 DXT1: 2 bytes by area, 0 by whole blocks, 8 stored.
    EXPECT_TRUE(IsAreaSized(PixelFormat::Dxt1, 2, 2, 2));
    EXPECT_TRUE(IsAreaSized(PixelFormat::Dxt1, 2, 2, 0));
    EXPECT_FALSE(IsAreaSized(PixelFormat::Dxt1, 2, 2, 8));
    // DXT5 takes one byte per pixel by area, so 2 x 1 gives 2. At 4 x 4 the area and the whole
    // block both give 16, and that does not count as area-sized.
    EXPECT_TRUE(IsAreaSized(PixelFormat::Dxt5, 2, 1, 2));
    EXPECT_FALSE(IsAreaSized(PixelFormat::Dxt5, 4, 4, 16));
    EXPECT_FALSE(IsAreaSized(PixelFormat::PtxBgra, 2, 2, 4));
}

}  // namespace
}  // namespace texmill
