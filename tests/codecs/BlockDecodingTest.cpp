// The three block procedures on hand-made blocks: every colour mode and
// alpha mode with values worked out by hand, the index and code bit order,
// and explicit alpha nibbles. Rounding, the shift-only widening and the
// three-colour rule are where our decoding differs from others, so most
// rows are chosen to tell those apart. Then whole levels of random blocks
// against a texel-by-texel decoder kept here, which pins every byte the
// fast level decoder writes and every byte it must leave alone.
#include "codecs/blocks/BlockDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/blocks/BlockLevel.h"
#include "image/CellGrid.h"
#include "image/CellWord.h"
#include "util/CommandError.h"

namespace texmill {
namespace {

using Rgb = std::array<int, 3>;

// Widens the three colour bytes to int, so a failed comparison prints numbers, and leaves out
// alpha, which the tests check on its own.
Rgb rgbOf(std::uint32_t word) {
    return {CellChannel(word, 0), CellChannel(word, 1), CellChannel(word, 2)};
}

// Index bytes E4 put palette entries 0, 1, 2, 3 across every texel row, so
// each row shows the whole palette.
constexpr std::uint8_t kWholePalette = 0xE4;

// endpoints holds bytes 0 to 3 of a colour block, c0 and then c1, each low byte first: 0x00, 0xF8
// is c0 = 0xF800, pure red. palette lists the colours expected for indices 0 to 3.
struct PaletteCase {
    const char* name;
    std::array<std::uint8_t, 4> endpoints;
    std::array<Rgb, 4> palette;
};

// Texel k must show palette[k % 4]. In the first case c0 = 0xF800 is above c1 = 0x001F, so red of
// entry 2 is (2 * 248 + 0 + 1) / 3 = 165 and red of entry 3 is (248 + 0 + 1) / 3 = 83. When c0 is
// not above c1, entries 2 and 3 are both the midpoint.
TEST(ColourBlock, PaletteByMode) {
    // 0x9234 splits into the fields 18, 17 and 20, which shift to 144, 68 and 160. In the last
    // case green is 4 and 0, so the thirds are 2.67 and 1.33; rounding gives 3 and 1, where
    // cutting off would give 2 and 1.
    const std::vector<PaletteCase> cases = {
        {"four colours, red over blue",
         {0x00, 0xF8, 0x1F, 0x00},
         {{{248, 0, 0}, {0, 0, 248}, {165, 0, 83}, {83, 0, 165}}}},
        {"c0 < c1 gives three colours, entry 3 = entry 2",
         {0x1F, 0x00, 0x00, 0xF8},
         {{{0, 0, 248}, {248, 0, 0}, {124, 0, 124}, {124, 0, 124}}}},
        {"c0 = c1 gives three colours, all equal",
         {0x34, 0x92, 0x34, 0x92},
         {{{144, 68, 160}, {144, 68, 160}, {144, 68, 160}, {144, 68, 160}}}},
        {"full intensity by shifting only",
         {0xFF, 0xFF, 0xFF, 0xFF},
         {{{248, 252, 248}, {248, 252, 248}, {248, 252, 248}, {248, 252, 248}}}},
        {"thirds rounded to nearest",
         {0xFF, 0xFF, 0x00, 0x00},
         {{{248, 252, 248}, {0, 0, 0}, {165, 168, 165}, {83, 84, 83}}}},
        {"black to white midpoint is never black",
         {0x00, 0x00, 0xFF, 0xFF},
         {{{0, 0, 0}, {248, 252, 248}, {124, 126, 124}, {124, 126, 124}}}},
        {"green thirds round up and down",
         {0x20, 0x00, 0x00, 0x00},
         {{{0, 4, 0}, {0, 0, 0}, {0, 3, 0}, {0, 1, 0}}}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 8> block;
        // The fill comes first because it covers all eight bytes; the copy then replaces bytes 0
        // to 3 and leaves the index bytes 4 to 7.
        block.fill(kWholePalette);
        std::copy(c.endpoints.begin(), c.endpoints.end(), block.begin());
        BlockColours colours;
        DecodeColourBlock(block.data(), colours);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(rgbOf(colours[k]), c.palette[k % 4]) << c.name << ", texel " << k;
            EXPECT_EQ(CellChannel(colours[k], 3), 0) << c.name << ": colour decoding sets no alpha";
        }
    }
}

// Texel k reads bits 2 * (k % 4) and up of byte 4 + k / 4. 0x1B is 00 01 10 11 in binary, so from
// the low end it gives 3, 2, 1, 0; 0x40 in the last byte sets only texel 15, to entry 1.
TEST(ColourBlock, IndicesRowByRowFromLowBits) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> indices;
        std::array<int, 16> entries;
    };
    const std::vector<Case> cases = {
        {"one entry per row",
         {0x00, 0x55, 0xAA, 0xFF},
         {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}},
        {"texel 0 in the lowest bits",
         {0xE4, 0x1B, 0xE4, 0x1B},
         {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
        {"one texel differs",
         {0x00, 0x00, 0x00, 0x40},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    // The palette of c0 = 0xF800 and c1 = 0x001F. Its four entries all differ, so a wrong index
    // cannot pass unseen, as it could between entries 2 and 3 of a three-colour block.
    const std::array<Rgb, 4> palette = {{{248, 0, 0}, {0, 0, 248}, {165, 0, 83}, {83, 0, 165}}};
    for (const auto& c : cases) {
        const std::array<std::uint8_t, 8> block = {
            0x00, 0xF8, 0x1F, 0x00, c.indices[0], c.indices[1], c.indices[2], c.indices[3]};
        BlockColours colours;
        DecodeColourBlock(block.data(), colours);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(rgbOf(colours[k]), palette[c.entries[k]]) << c.name << ", texel " << k;
        }
    }
}

// Bytes 2..7 that give the codes 0, 1, ..., 7, 0, 1, ..., 7 across the texels.
constexpr std::array<std::uint8_t, 6> kEveryCodeTwice = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};

// The codes repeat after 24 bits, so texel k has code k % 8 and each code is seen in both halves
// of the block. The order of a0 and a1 picks the mode: eight values only when a0 > a1, otherwise
// six, with code 6 fixed at 0 and code 7 at 255.
TEST(AlphaBlock, ValuesOfEveryCodeByMode) {
    struct Case {
        const char* name;
        std::uint8_t a0, a1;
        std::array<int, 8> byCode;
    };
    // With 200 and 100, code 2 is (6 * 200 + 100) / 7 = 185.7, so 186. With 1 and 2, codes 3 and 4
    // are 1.4 and 1.6, which must part into 1 and 2.
    const std::vector<Case> cases = {
        {"eight values, 255 to 0", 255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {"six values, 0 to 255", 0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {"equal endpoints use six values", 100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
        {"sevenths rounded to nearest", 200, 100, {200, 100, 186, 171, 157, 143, 129, 114}},
        {"fifths rounded to nearest", 1, 2, {1, 2, 1, 1, 2, 2, 0, 255}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 8> block = {c.a0, c.a1};
        std::copy(kEveryCodeTwice.begin(), kEveryCodeTwice.end(), block.begin() + 2);
        BlockAlphas alphas;
        DecodeAlphaBlock(block.data(), alphas);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(alphas[k], c.byCode[k % 8]) << c.name << ", texel " << k;
        }
    }
}

// The sixteen codes form one 48-bit number with byte 2 lowest, and texel k owns bits 3k to 3k + 2.
// Texel 15 therefore starts at bit 45, which is bit 5 of byte 7, or 0x20.
TEST(AlphaBlock, CodesAreThreeBitsAcrossByteBoundaries) {
    // Texel 15 alone takes code 1: the top three bits of byte 7.
    const std::array<std::uint8_t, 8> lastTexel = {255, 0, 0, 0, 0, 0, 0, 0x20};
    // Both decodes share this buffer. Texel 15 is 0 after the first and must be 255 after the
    // second, so the second has to write it again.
    BlockAlphas alphas;
    DecodeAlphaBlock(lastTexel.data(), alphas);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(alphas[k], k == 15 ? 0 : 255) << "texel " << k;
    }
    // Texel 5 takes code 7 from bits 15..17, which straddle bytes 3 and 4.
    const std::array<std::uint8_t, 8> straddling = {255, 0, 0, 0x80, 0x03, 0, 0, 0};
    DecodeAlphaBlock(straddling.data(), alphas);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(alphas[k], k == 5 ? 36 : 255) << "texel " << k;
    }
}

// A nibble n becomes 17 * n, which is n repeated in both halves of the byte, so 0 stays 0 and 15
// reaches 255. Byte k / 2 holds texel k, even texels in the low half: 0x10 gives texel 0 the value
// 0 and texel 1 the value 17.
TEST(ExplicitAlpha, NibblesTimesSeventeenLowNibbleFirst) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 8> block;
        std::array<int, 16> alphas;
    };
    const std::vector<Case> cases = {
        {"0xF0 alternates 0 and 255",
         {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
         {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}},
        {"texel k holds nibble k",
         {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE},
         {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
    };
    for (const auto& c : cases) {
        BlockAlphas alphas;
        DecodeExplicitAlpha(c.block.data(), alphas);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(alphas[k], c.alphas[k]) << c.name << ", texel " << k;
        }
    }
}

// The R, G, B, A bytes of texel k of a block, one rule at a time.
std::array<int, 4> referenceTexel(const std::uint8_t* block, PixelFormat layout, int k) {
    // A DXT1 block is the 8 colour bytes alone; DXT3 and DXT5 put 8 alpha bytes before them.
    const std::uint8_t* colour = layout == PixelFormat::Dxt1 ? block : block + 8;
    const int c0 = colour[0] | colour[1] << 8;
    const int c1 = colour[2] | colour[3] << 8;
    // The 5-6-5 fields are widened by shifting only, so the largest values are 248, 252 and 248,
    // not 255.
    const std::array<int, 3> e0 = {(c0 >> 11) << 3, ((c0 >> 5) & 63) << 2, (c0 & 31) << 3};
    const std::array<int, 3> e1 = {(c1 >> 11) << 3, ((c1 >> 5) & 63) << 2, (c1 & 31) << 3};
    const int index = (colour[4 + k / 4] >> (2 * (k % 4))) & 3;
    std::array<int, 4> texel = {0, 0, 0, 0};
    for (int ch = 0; ch < 3; ++ch) {
        const int a = e0[ch];
        const int b = e1[ch];
        // The mode depends on the packed words, not on single channels, and the same test applies
        // to all three layouts. The midpoint needs no rounding, since widened values are multiples
        // of 4. mixed is used only for indices 2 and 3.
        const int mixed =
            c0 > c1 ? (index == 2 ? (2 * a + b + 1) / 3 : (a + 2 * b + 1) / 3) : (a + b) / 2;
        texel[ch] = index == 0 ? a : index == 1 ? b : mixed;
    }
    if (layout == PixelFormat::Dxt3) {
        texel[3] = 17 * ((block[k / 2] >> (4 * (k % 2))) & 15);
    } else if (layout == PixelFormat::Dxt5) {
        const int a0 = block[0];
        const int a1 = block[1];
        std::uint64_t codes = 0;
        // Byte 7 goes in first and is shifted furthest up, so byte 2 ends in the lowest bits and
        // code k sits at bit 3k.
        for (int i = 7; i >= 2; --i) {
            codes = codes << 8 | block[i];
        }
        const int code = static_cast<int>((codes >> (3 * k)) & 7);
        if (code <= 1) {
            texel[3] = code == 0 ? a0 : a1;
        } else if (a0 > a1) {
            // The weights add up to 7, from 6 and 1 at code 2 to 1 and 6 at code 7; adding 3
            // before the division rounds to nearest. For 255 and 0, code 7 is 258 / 7 = 36.
            texel[3] = ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
        } else {
            texel[3] = code == 6   ? 0
                       : code == 7 ? 255
                                   : ((6 - code) * a0 + (code - 1) * a1 + 2) / 5;
        }
    }
    return texel;
}

// Each case fills a payload and a stretch of the grid with random bytes, decodes one level, and
// compares the whole stretch with what the reference decoder and the saved old bytes predict.
TEST(BlockLevel, RandomLevelsMatchTexelByTexelDecoding) {
    struct Case {
        PixelFormat layout;
        BlockDecoder decoder;
        int width, height;
    };
    // Odd sides leave partial blocks on the right and at the bottom; 2049
    // reaches the grid's last column, and 2048 fills whole rows exactly.
    std::vector<std::pair<int, int>> sides = {{1, 1},    {3, 5},   {4, 4},     {6, 2},
                                              {13, 17},  {61, 33}, {257, 131}, {2049, 7},
                                              {2, 2049}, {2048, 9}};
    // Every width up to two and a bit groups of four blocks, beside every
    // kind of partial block row.
    for (int w = 1; w <= 36; ++w) {
        for (const int h : {1, 2, 3, 4, 6, 9}) {
            sides.emplace_back(w, h);
        }
    }
    // Every decoder the processor has. SSE2 and SSSE3 are on every
    // processor we support; AVX2 and AVX-512 are checked where they are
    // present, and the test says which decoders it covered.
    ASSERT_TRUE(BlockDecoderSupported(BlockDecoder::Ssse3))
        << "this processor lacks SSSE3, so the shuffling decoder cannot be checked";
    std::vector<BlockDecoder> decoders = {BlockDecoder::Sse2, BlockDecoder::Ssse3};
    std::string covered = "SSE2, SSSE3";
    std::string missing;
    for (const auto& [decoder, name] :
         {std::pair{BlockDecoder::Avx2, "AVX2"}, std::pair{BlockDecoder::Avx512, "AVX-512"}}) {
        // A decoder the processor lacks is named in the report instead of failing the test.
        if (BlockDecoderSupported(decoder)) {
            decoders.push_back(decoder);
            covered += std::string(", ") + name;
        } else {
            missing += std::string(missing.empty() ? "" : ", ") + name;
        }
    }
    if (!missing.empty()) {
        covered += " (this processor lacks " + missing + ", so that was not checked)";
    }
    RecordProperty("decoders", covered);
    std::cout << "Block decoders checked: " << covered << "\n";
    std::vector<Case> cases;
    for (const BlockDecoder decoder : decoders) {
        for (const PixelFormat layout : {PixelFormat::Dxt1, PixelFormat::Dxt3, PixelFormat::Dxt5}) {
            for (const auto& [w, h] : sides) {
                cases.push_back({layout, decoder, w, h});
            }
        }
    }
    // The fixed seed makes a failure repeatable. All cases draw from this one sequence, so a new
    // size changes the bytes of the cases after it; the optional decoders come last and leave the
    // SSE cases as they were.
    std::mt19937 random(20261215);
    // One grid serves all cases. Bytes left by an earlier case do no harm, because each case
    // refills the whole stretch it compares.
    auto grid = std::make_unique<CellGrid>();
    for (const Case& c : cases) {
        const std::string name = std::string(c.layout == PixelFormat::Dxt1   ? "DXT1 "
                                             : c.layout == PixelFormat::Dxt3 ? "DXT3 "
                                                                             : "DXT5 ") +
                                 std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 (c.decoder == BlockDecoder::Sse2    ? " SSE2"
                                  : c.decoder == BlockDecoder::Ssse3 ? " SSSE3"
                                  : c.decoder == BlockDecoder::Avx2  ? " AVX2"
                                                                     : " AVX-512");
        std::vector<std::uint8_t> payload(LevelBytes(c.layout, c.width, c.height));
        for (auto& b : payload) {
            b = static_cast<std::uint8_t>(random());
        }
        // What the grid held before, to prove DXT1 keeps alpha and nothing
        // outside the level changes. The margin reaches the grid's edge.
        const int rows = std::min(CellGrid::kSide, c.height + 5);
        const int columns = std::min(CellGrid::kSide, c.width + 5);
        std::vector<std::uint8_t> before;
        // Grid rows and columns count from 1. The snapshot is packed row by row, columns * 4 bytes
        // to a row, and the comparison below indexes it the same way.
        for (int row = 1; row <= rows; ++row) {
            const auto cells = grid->cells(row, 1, columns);
            for (auto& b : cells) {
                b = static_cast<std::uint8_t>(random());
            }
            before.insert(before.end(), cells.begin(), cells.end());
        }

        DecodeBlockLevel(payload, c.layout, c.width, c.height, *grid, c.decoder);

        const int blocksWide = (c.width + 3) / 4;
        int wrong = 0;
        // Stops after five wrong cells, so that one broken case does not flood the log.
        for (int row = 1; row <= rows && wrong < 5; ++row) {
            const auto cells = grid->cells(row, 1, columns);
            for (int column = 1; column <= columns && wrong < 5; ++column) {
                const std::size_t at = static_cast<std::size_t>(column - 1) * 4;
                const std::uint8_t* old =
                    &before[static_cast<std::size_t>(row - 1) * columns * 4 + at];
                // Starts from the old bytes, so a cell outside the level must come back unchanged.
                std::array<int, 4> expected = {old[0], old[1], old[2], old[3]};
                if (row <= c.height && column <= c.width) {
                    const int x = column - 1;
                    const int y = row - 1;
                    // Blocks are stored row by row. At width 13 there are 4 blocks across, so x =
                    // 5, y = 9 lies in block 2 * 4 + 1 = 9, as texel 1 * 4 + 1 = 5.
                    const std::size_t block = static_cast<std::size_t>(y / 4 * blocksWide + x / 4) *
                                              FormatInfo(c.layout).blockBytes;
                    const auto texel =
                        referenceTexel(&payload[block], c.layout, (y % 4) * 4 + x % 4);
                    // DXT1 replaces only R, G and B; the expected alpha stays the random byte from
                    // before.
                    const int channels = c.layout == PixelFormat::Dxt1 ? 3 : 4;
                    std::copy(texel.begin(), texel.begin() + channels, expected.begin());
                }
                const std::array<int, 4> actual = {cells[at], cells[at + 1], cells[at + 2],
                                                   cells[at + 3]};
                if (actual != expected) {
                    ++wrong;
                    ADD_FAILURE() << name << ": row " << row << ", column " << column;
                }
            }
        }
    }
}

// The first payload is a single byte short of what LevelBytes asks for. The 2050 payloads have
// their full length, so only the side, one past the grid's last row or column, can cause the
// refusal.
TEST(BlockLevel, RefusesShortPayloadsAndSidesOutsideTheGrid) {
    auto grid = std::make_unique<CellGrid>();
    const std::vector<std::uint8_t> oneBlockShort(LevelBytes(PixelFormat::Dxt5, 9, 9) - 1);
    EXPECT_THROW(DecodeBlockLevel(oneBlockShort, PixelFormat::Dxt5, 9, 9, *grid), CommandError);
    EXPECT_THROW(DecodeBlockLevel({}, PixelFormat::Dxt1, -4, 4, *grid), CommandError);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{2050, 4}, {4, 2050}}) {
        const std::vector<std::uint8_t> payload(LevelBytes(PixelFormat::Dxt1, w, h));
        EXPECT_THROW(DecodeBlockLevel(payload, PixelFormat::Dxt1, w, h, *grid), CommandError)
            << w << "x" << h;
    }
}

}  // namespace
}  // namespace texmill
