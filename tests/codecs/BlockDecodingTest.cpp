// The three block procedures on hand-made blocks: every colour mode and
// alpha mode with values worked out by hand, the index and code bit order,
// and explicit alpha nibbles. Rounding, the shift-only widening and the
// three-colour rule are where our decoding differs from others, so most
// rows are chosen to tell those apart.
#include "codecs/BlockDecoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "codecs/CellWord.h"

namespace texmill {
namespace {

using Rgb = std::array<int, 3>;

Rgb rgbOf(std::uint32_t word) {
    return {CellChannel(word, 0), CellChannel(word, 1), CellChannel(word, 2)};
}

// Index bytes E4 put palette entries 0, 1, 2, 3 across every texel row, so
// each row shows the whole palette.
constexpr std::uint8_t kWholePalette = 0xE4;

struct PaletteCase {
    const char* name;
    std::array<std::uint8_t, 4> endpoints;
    std::array<Rgb, 4> palette;
};

TEST(ColourBlock, PaletteByMode) {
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

TEST(AlphaBlock, ValuesOfEveryCodeByMode) {
    struct Case {
        const char* name;
        std::uint8_t a0, a1;
        std::array<int, 8> byCode;
    };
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

TEST(AlphaBlock, CodesAreThreeBitsAcrossByteBoundaries) {
    // Texel 15 alone takes code 1: the top three bits of byte 7.
    const std::array<std::uint8_t, 8> lastTexel = {255, 0, 0, 0, 0, 0, 0, 0x20};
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

}  // namespace
}  // namespace texmill
