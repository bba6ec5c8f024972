// The compressed PTX writer's core: the DDS blocks copied level by level with
// the records stating exactly the bytes that follow, the level count from the
// DDS's mip count and the setting, the colour halves alone without alpha,
// levels with a side below 4, and every way a compressor's output can be
// wrong refused before a byte is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CodecTestSupport.h"
#include "TextureBuilder.h"
#include "codecs/PtxRepack.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"
#include "util/LittleEndian.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

int half(int side) {
    return std::max(1, side / 2);
}

// A DXT5 DDS of the whole chain whose block k (counted over the file) holds
// bytes that tell it apart: alpha half k*2, colour half k*2 + 1.
Bytes chainDds(int width, int height, int mipCount) {
    Bytes blocks;
    int w = width;
    int h = height;
    std::uint32_t k = 0;
    for (int level = 0; level < mipCount; ++level) {
        for (int b = 0; b < ((w + 3) / 4) * ((h + 3) / 4); ++b, ++k) {
            for (int i = 0; i < 16; ++i) {
                blocks.push_back(static_cast<std::uint8_t>((i < 8 ? 2 * k : 2 * k + 1) + i));
            }
        }
        w = half(w);
        h = half(h);
    }
    return test::BuildDds({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                           static_cast<std::uint32_t>(mipCount), "DXT5"},
                          blocks);
}

Bytes repack(const Bytes& dds, int width, int height, bool alpha, int setting,
             FadeColour fade = {}) {
    MemorySource source(dds);
    const DdsChain chain = CheckCompressorOutput(source, width, height, setting);
    MemorySink sink;
    WriteCompressedPTX(source, chain, alpha, fade, sink);
    return sink.bytes();
}

struct Record {
    std::uint32_t payload;
    std::size_t offset;
};

// The level records of a PTX file, checking that each states the bytes
// that follow it and that the file ends after the last level.
std::vector<Record> records(const Bytes& ptx) {
    std::vector<Record> found;
    std::size_t at = 16;
    for (int l = 0; l < ptx[12]; ++l) {
        const auto payload = static_cast<std::uint32_t>(readI32(ptx, at));
        EXPECT_EQ(readI32(ptx, at + 4), 0);
        found.push_back({payload, at + 8});
        at += 8 + payload;
    }
    EXPECT_EQ(at, ptx.size()) << "the records do not add up to the file";
    return found;
}

TEST(PtxRepack, A256SquareWithAlphaTakesSixLevelsOfWholeBlocks) {
    const Bytes dds = chainDds(256, 256, 9);
    const Bytes ptx = repack(dds, 256, 256, true, 0, FadeColour{10, 20, 30});
    EXPECT_EQ(Bytes(ptx.begin(), ptx.begin() + 16),
              (Bytes{1, 32, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 6, 30, 20, 10}));
    const auto found = records(ptx);
    const std::vector<std::uint32_t> sizes = {65536, 16384, 4096, 1024, 256, 64};
    ASSERT_EQ(found.size(), sizes.size());
    std::size_t ddsAt = 128;
    for (std::size_t l = 0; l < sizes.size(); ++l) {
        EXPECT_EQ(found[l].payload, sizes[l]) << "level " << l + 1;
        // With alpha the blocks are the DDS's, in order, unchanged.
        EXPECT_TRUE(std::equal(ptx.begin() + found[l].offset,
                               ptx.begin() + found[l].offset + sizes[l], dds.begin() + ddsAt))
            << "level " << l + 1;
        ddsAt += sizes[l];
    }
}

TEST(PtxRepack, WithoutAlphaOnlyTheColourHalvesAreKept) {
    const Bytes dds = chainDds(256, 256, 9);
    const Bytes ptx = repack(dds, 256, 256, false, 0);
    EXPECT_EQ(ptx[0], 1);
    EXPECT_EQ(ptx[1], 24);
    const auto found = records(ptx);
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0].payload, 32768u);
    EXPECT_EQ(found[5].payload, 32u);
    // Block 0 of level 2 is the DDS's block 4096; its colour half follows.
    const std::size_t level2 = found[1].offset;
    EXPECT_EQ(Bytes(ptx.begin() + level2, ptx.begin() + level2 + 8),
              Bytes(dds.begin() + 128 + 4096 * 16 + 8, dds.begin() + 128 + 4096 * 16 + 16));
}

TEST(PtxRepack, TheSettingCapsTheCountWithinWhatTheDdsHolds) {
    struct Case {
        int mipCount, setting, levels;
    };
    const Case cases[] = {{9, 0, 6}, {9, 2, 2}, {9, 6, 6}, {9, 7, 6}, {9, 50, 6},
                          {3, 0, 1}, {1, 0, 1}, {0, 0, 1}, {4, 1, 1}, {2, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CompressedLevelCount(c.mipCount, c.setting), c.levels)
            << "mip count " << c.mipCount << ", setting " << c.setting;
    }
    const Bytes ptx = repack(chainDds(256, 256, 9), 256, 256, true, 2);
    EXPECT_EQ(ptx[12], 2);
    EXPECT_EQ(ptx.size(), 16u + 8 + 65536 + 8 + 16384);
}

TEST(PtxRepack, LevelsWithASideBelowFourTakeOneBlockPerStartedArea) {
    // 64 x 4: levels 64x4, 32x2, 16x1, 8x1, 4x1, 2x1, 1x1; mip count 7 gives 4.
    const Bytes dds = chainDds(64, 4, 7);
    for (const bool alpha : {true, false}) {
        const Bytes ptx = repack(dds, 64, 4, alpha, 0);
        const auto found = records(ptx);
        const std::uint32_t block = alpha ? 16 : 8;
        ASSERT_EQ(found.size(), 4u);
        EXPECT_EQ(found[0].payload, 16 * block);
        EXPECT_EQ(found[1].payload, 8 * block);
        EXPECT_EQ(found[2].payload, 4 * block);
        EXPECT_EQ(found[3].payload, 2 * block);
        // Level 4's first block is the DDS's block 16 + 8 + 4 = 28.
        const std::size_t from = 128 + 28 * 16 + (alpha ? 0 : 8);
        EXPECT_EQ(Bytes(ptx.begin() + found[3].offset, ptx.begin() + found[3].offset + block),
                  Bytes(dds.begin() + from, dds.begin() + from + block))
            << (alpha ? "with" : "without") << " alpha";
    }
}

TEST(PtxRepack, WrongOutputIsRefusedBeforeAnythingIsWritten) {
    const Bytes good = chainDds(64, 64, 7);
    Bytes notDds = good;
    notDds[0] = 'X';
    Bytes dxt1 = good;
    dxt1[87] = '1';
    Bytes tooManyLevels = good;
    tooManyLevels[28] = 8;
    Bytes shortFile = good;
    shortFile.resize(good.size() - 1000);
    struct Case {
        const char* name;
        Bytes dds;
        int width, height;
        Refusal reason;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 64, 64, Refusal::HeaderTruncated, "too short for a DDS header"},
        {"header only part", Bytes(good.begin(), good.begin() + 100), 64, 64,
         Refusal::HeaderTruncated, "only 100 bytes"},
        {"not a DDS", notDds, 64, 64, Refusal::UnsupportedKind, "not a DDS file"},
        {"DXT1 blocks", dxt1, 64, 64, Refusal::UnsupportedKind, "\"DXT1\" blocks, not DXT5"},
        {"another size", good, 128, 64, Refusal::Damaged,
         "is 64 \u00d7 64 pixels, not 128 \u00d7 64"},
        {"more levels than the size has", tooManyLevels, 64, 64, Refusal::Damaged,
         "announces 8 mip levels"},
        {"short blocks", shortFile, 64, 64, Refusal::PayloadTruncated, "is too short"},
    };
    for (const Case& c : cases) {
        MemorySource source(c.dds);
        const auto refusal =
            test::RefusalOf([&] { CheckCompressorOutput(source, c.width, c.height, 0); });
        ASSERT_TRUE(refusal.has_value()) << c.name;
        EXPECT_EQ(refusal->reason(), c.reason) << c.name << ": " << refusal->what();
        EXPECT_NE(std::string(refusal->what()).find(c.says), std::string::npos)
            << c.name << ": " << refusal->what();
    }
}

}  // namespace
}  // namespace texmill
