// The blocks the encoder writes. The endpoint order is checked on
// hand-made blocks with exact bytes, on random blocks against a four-colour
// decoder (the reordering must not change what it reads), and over every
// block of every level of real pictures at every quality, where the viewer
// must see c0 > c1 or equal endpoints with index 0, except DXT1's
// three-colour blocks (c0 <= c1), which must never use index 3: black and
// transparent under the standard reading. The flat-colour table is
// checked through the viewer's own palette code and through the
// bit-repeating widening for every channel value. Blocks over a level's
// edge repeat its edge pixels but only the pixels inside count.
#include "nvdxt/BlockEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "ToolsTestSupport.h"
#include "codecs/blocks/BlockDecoding.h"
#include "codecs/blocks/StandardBlocks.h"
#include "image/CellWord.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/MipChain.h"
#include "nvdxt/StbDxt.h"

namespace texmill::dxt {
namespace {

using Colour = std::array<std::uint8_t, 8>;

struct OrderCase {
    const char* name;
    Colour before;
    Colour after;
};

TEST(EndpointOrder, ExactBytes) {
    const std::vector<OrderCase> cases = {
        {"c0 > c1 is kept",
         {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x00, 0xFF},
         {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x00, 0xFF}},
        // Indices 0,1,2,3 become 1,0,3,2: E4 (3210) -> B1 (2301).
        {"c0 < c1 swaps and remaps",
         {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x1B, 0x00, 0xFF},
         {0x00, 0xF8, 0x1F, 0x00, 0xB1, 0x4E, 0x55, 0xAA}},
        {"c0 < c1 in the low byte only",
         {0x01, 0x00, 0x02, 0x00, 0xAA, 0xAA, 0xAA, 0xAA},
         {0x02, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"c0 == c1 clears the indices",
         {0x34, 0x92, 0x34, 0x92, 0xE4, 0xFF, 0xAA, 0x55},
         {0x34, 0x92, 0x34, 0x92, 0, 0, 0, 0}},
    };
    for (const OrderCase& c : cases) {
        Colour block = c.before;
        OrderColourEndpoints(block.data());
        EXPECT_EQ(block, c.after) << c.name;
    }
}

TEST(EndpointOrder, FourColourDecoderReadsTheSame) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 20000; ++trial) {
        Colour block;
        for (auto& byte : block) {
            byte = static_cast<std::uint8_t>(random());
        }
        if (trial % 4 == 0) {
            block[2] = block[0];  // equal endpoints, often
            block[3] = block[1];
        }
        Colour ordered = block;
        OrderColourEndpoints(ordered.data());
        int before[4][3], after[4][3];
        test::FourColourPalette(block.data(), before);
        test::FourColourPalette(ordered.data(), after);
        for (int k = 0; k < 16; ++k) {
            const int i = block[4 + k / 4] >> (2 * (k % 4)) & 3;
            const int j = ordered[4 + k / 4] >> (2 * (k % 4)) & 3;
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(before[i][c], after[j][c]) << "trial " << trial << " texel " << k;
            }
        }
    }
}

std::array<int, 3> viewerRgb(const Colour& block, int texel) {
    const ColourPalette palette(block.data());
    const std::uint32_t word = palette.texel(texel);
    return {CellChannel(word, 0), CellChannel(word, 1), CellChannel(word, 2)};
}

// Every channel value as grey and as each channel alone, decoded by the
// viewer's palette code and by bit repetition. The two widenings part by up
// to 7 levels near full intensity, so no pair is exact for both there; the
// table must keep bit repetition within 1 level and bring the viewer
// closer than stb_dxt's own flat blocks, which serve bit repetition alone.
TEST(FlatColour, EveryValueLandsCloseUnderBothWidenings) {
    int worstRepeating = 0;
    long shiftedSquares[2] = {0, 0};  // the table's, stb_dxt's
    for (int v = 0; v < 256; ++v) {
        const auto u = static_cast<std::uint8_t>(v);
        const std::array<std::array<std::uint8_t, 3>, 4> colours = {
            {{u, u, u}, {u, 0, 0}, {0, u, 0}, {0, 0, u}}};
        for (const auto& rgb : colours) {
            BlockTexels texels;
            for (int k = 0; k < 16; ++k) {
                std::copy(rgb.begin(), rgb.end(), texels.rgba + 4 * k);
                texels.rgba[4 * k + 3] = 255;
                texels.inside[k] = true;
            }
            for (int which = 0; which < 2; ++which) {
                std::uint8_t full[16];
                if (which == 0) {
                    EncodeBlock(texels, EncodeOptions{}, full);
                } else {
                    CompressStbBlock(texels.rgba, true, full);
                    OrderColourEndpoints(full + 8);
                }
                Colour block;
                std::copy(full + 8, full + 16, block.begin());
                const unsigned c0 = block[0] | block[1] << 8;
                const unsigned c1 = block[2] | block[3] << 8;
                ASSERT_TRUE(c0 > c1 || (c0 == c1 && block[4] == 0)) << "value " << v;
                int repeating[4][3];
                test::FourColourPalette(block.data(), repeating);
                for (int k = 0; k < 16; ++k) {
                    const auto viewer = viewerRgb(block, k);
                    const int index = block[4 + k / 4] >> (2 * (k % 4)) & 3;
                    for (int c = 0; c < 3; ++c) {
                        const int shifted = viewer[c] - rgb[c];
                        shiftedSquares[which] += shifted * shifted;
                        if (which == 0) {
                            worstRepeating =
                                std::max(worstRepeating, std::abs(repeating[index][c] - rgb[c]));
                        }
                    }
                }
            }
        }
    }
    std::cout << "flat colours: worst miss " << worstRepeating
              << " repeating; summed squared misses in the viewer " << shiftedSquares[0]
              << " with the table, " << shiftedSquares[1] << " with stb_dxt alone\n";
    EXPECT_LE(worstRepeating, 1);
    EXPECT_LT(shiftedSquares[0], shiftedSquares[1] * 7 / 8);
}

struct NamedPicture {
    std::string name;
    test::RgbaImage picture;
};

// Every colour block of every level in the form the viewer reads with four
// colours: c0 > c1, or c0 == c1 with every index 0. Every quality, and DXT1,
// where a block with c0 <= c1 is a three-colour block using indices 0 to 2
// alone, also after the pack-friendly pass has borrowed earlier blocks.
TEST(EndpointOrder, EveryBlockOfRealPictures) {
    std::vector<NamedPicture> pictures = {
        {"rose", test::MagickPicture({"rose:"}, 256, 256)},
        {"wizard", test::MagickPicture({"wizard:"}, 256, 256)},
        {"logo", test::MagickPicture({"logo:"}, 256, 128)},
        {"netscape", test::MagickPicture({"netscape:"}, 216, 144)},
        {"granite", test::MagickPicture({"granite:"}, 128, 128)},
        {"flat artwork", test::FlatArtwork(256, 256)},
        {"gradient", test::Gradient(64, 256)},
        {"noise", test::Noise(128, 128, 3)},
        {"soft alpha", test::SoftAlpha(128, 128)},
    };
    EncodeOptions packing{Quality::Normal, BlockFormat::Dxt1};
    packing.packLossDb = 1.0;
    const EncodeOptions settings[] = {{Quality::Fast, BlockFormat::Dxt5},
                                      {Quality::Normal, BlockFormat::Dxt5},
                                      {Quality::Best, BlockFormat::Dxt5},
                                      {Quality::Fast, BlockFormat::Dxt1},
                                      {Quality::Normal, BlockFormat::Dxt1},
                                      {Quality::Best, BlockFormat::Dxt1},
                                      packing};
    for (const EncodeOptions& options : settings) {
        const bool dxt1 = options.format == BlockFormat::Dxt1;
        const std::size_t step = static_cast<std::size_t>(BlockBytes(options.format));
        std::size_t threeColour = 0;
        for (NamedPicture& named : pictures) {
            ASSERT_FALSE(named.picture.rgba.empty()) << named.name;
            const auto chain = BuildMipChain(named.picture);
            const auto levels = EncodeChain(chain, options, 2);
            std::size_t blocks = 0, equal = 0;
            for (const auto& level : levels) {
                for (std::size_t at = step - 8; at < level.size(); at += step) {
                    const unsigned c0 = level[at] | level[at + 1] << 8;
                    const unsigned c1 = level[at + 2] | level[at + 3] << 8;
                    const bool cleared = level[at + 4] == 0 && level[at + 5] == 0 &&
                                         level[at + 6] == 0 && level[at + 7] == 0;
                    ++blocks;
                    equal += c0 == c1;
                    if (c0 > c1 || (c0 == c1 && cleared)) {
                        continue;
                    }
                    ASSERT_TRUE(dxt1) << named.name << " block at byte " << at - 8 << ": c0 " << c0
                                      << " c1 " << c1;
                    ++threeColour;
                    for (int k = 0; k < 16; ++k) {
                        ASSERT_NE(level[at + 4 + k / 4] >> (2 * (k % 4)) & 3, 3)
                            << named.name << ", three-colour block at byte " << at
                            << " uses index 3 at texel " << k;
                    }
                }
            }
            std::cout << named.name << " (quality " << static_cast<int>(options.quality) << ", "
                      << step << "-byte blocks, pack loss " << options.packLossDb
                      << " dB): " << blocks << " blocks, " << equal << " with equal endpoints\n";
        }
        if (dxt1) {
            // The artwork has blocks a midpoint serves best.
            EXPECT_GT(threeColour, 0u) << "quality " << static_cast<int>(options.quality);
        }
    }
}

TEST(LevelEncoder, ThreadCountDoesNotChangeTheBlocks) {
    const auto chain = BuildMipChain(test::Noise(64, 32, 9));
    const auto one = EncodeChain(chain, {}, 1);
    EXPECT_EQ(EncodeChain(chain, {}, 2), one);
    EXPECT_EQ(EncodeChain(chain, {}, 5), one);
}

TEST(LevelEncoder, BlockOverTheEdgeRepeatsEdgePixels) {
    // A 2 x 1 level: columns 2 and 3 repeat column 1, rows 1..3 repeat row 0.
    test::RgbaImage level(2, 1);
    const std::uint8_t a[4] = {10, 20, 30, 40}, b[4] = {50, 60, 70, 80};
    std::copy(a, a + 4, level.pixel(0, 0));
    std::copy(b, b + 4, level.pixel(1, 0));
    BlockTexels texels;
    LoadBlock(level, 0, 0, texels);
    for (int k = 0; k < 16; ++k) {
        const std::uint8_t* expected = k % 4 == 0 ? a : b;
        EXPECT_TRUE(std::equal(expected, expected + 4, texels.rgba + 4 * k)) << "texel " << k;
        EXPECT_EQ(texels.inside[k], k < 2) << "texel " << k;
    }
}

// Squared misses over both readings (the viewer's and the standard one) of
// the level's pixels in its first DXT1 block.
long insideMiss(const test::RgbaImage& level, const std::uint8_t* colour) {
    Colour block;
    std::copy(colour, colour + 8, block.begin());
    StandardTexels standard;
    DecodeStandardDxt1Block(block.data(), standard);
    long miss = 0;
    for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x) {
            const int k = 4 * y + x;
            const auto viewer = viewerRgb(block, k);
            for (int c = 0; c < 3; ++c) {
                const int want = level.pixel(x, y)[c];
                const int read = CellChannel(standard[static_cast<std::size_t>(k)], c);
                miss += (viewer[c] - want) * (viewer[c] - want) + (read - want) * (read - want);
            }
        }
    }
    return miss;
}

// A 3 x 3 level: eight pixels on a grey ramp and the corner (2, 2) in red.
// Repeated over the edge, the corner fills 4 of the block's 16 texels and the
// ramp's ends fewer; a fit that counted the copies would bend toward the
// corner and serve the ramp worse. Counting the inside alone does better on
// the level's own nine pixels.
TEST(LevelEncoder, OnlyPixelsInsideTheLevelCount) {
    test::RgbaImage level(3, 3);
    for (int k = 0; k < 9; ++k) {
        const auto grey = static_cast<std::uint8_t>(20 + 25 * k);
        const std::uint8_t pixel[4] = {grey, grey, grey, 255};
        std::copy(pixel, pixel + 4, level.pixel(k % 3, k / 3));
    }
    const std::uint8_t red[4] = {230, 30, 30, 255};
    std::copy(red, red + 4, level.pixel(2, 2));
    for (const Quality quality : {Quality::Normal, Quality::Best}) {
        const auto blocks = EncodeChain({level}, {quality, BlockFormat::Dxt1}, 1).front();
        ASSERT_EQ(blocks.size(), 8u);
        BlockTexels counted;
        LoadBlock(level, 0, 0, counted);
        std::fill(std::begin(counted.inside), std::end(counted.inside), true);
        std::uint8_t everyTexel[8];
        EncodeBlock(counted, {quality, BlockFormat::Dxt1}, everyTexel);
        EXPECT_LT(insideMiss(level, blocks.data()), insideMiss(level, everyTexel))
            << "quality " << static_cast<int>(quality);
    }
}

TEST(LevelEncoder, ProgressReachesEveryBlockAndAStopEndsTheRun) {
    const auto chain = BuildMipChain(test::Noise(64, 40, 2));
    std::int64_t total = 0;
    for (const auto& level : chain) {
        total += static_cast<std::int64_t>((level.width + 3) / 4) * ((level.height + 3) / 4);
    }
    std::vector<std::int64_t> seen;
    CompressControl follow;
    follow.progress = [&](std::int64_t done, std::int64_t all) {
        EXPECT_EQ(all, total);
        seen.push_back(done);
    };
    EncodeChain(chain, {}, 2, follow);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), total);

    // A stop asked for after the first row ends the run with CompressCancelled.
    std::stop_source stop;
    CompressControl cancel;
    cancel.stop = stop.get_token();
    int calls = 0;
    cancel.progress = [&](std::int64_t, std::int64_t) {
        ++calls;
        stop.request_stop();
    };
    EXPECT_THROW(EncodeChain(chain, {}, 1, cancel), CompressCancelled);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace texmill::dxt
