// Uncompressed pixels by their masks: every layout legacy DDS files use,
// each as two pixels whose expected cells were worked out by hand (n-bit
// channels widen as floor(v * 255 / largest)); then the masks refused and
// the short payload.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/blocks/MaskedPixels.h"
#include "image/CellGrid.h"
#include "util/CommandError.h"

namespace texmill {
namespace {

using Kind = PixelMasks::Kind;

// Masks apply to a pixel read as a little-endian number. The bytes 1, 2, 3, 4 make 0x04030201, so
// a red mask of 0xFF0000 takes 3 and an alpha mask of 0xFF000000 takes 4.
struct Case {
    std::string name;
    PixelMasks masks;
    std::vector<std::uint8_t> pixels;  // two pixels, one row
    std::vector<int> cells;            // R, G, B, A of both
};

// Besides byte order, the table fixes what an absent mask means: without an alpha mask a pixel is
// opaque (255), and alpha-only pixels get colour 0. It also fixes rounding down: the second L16
// pixel is 0x7FFF, and 32767 * 255 / 65535 = 127.5 gives 127.
TEST(MaskedPixels, EveryLegacyLayout) {
    const std::vector<Case> cases = {
        {"A8R8G8B8",
         {Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {1, 2, 3, 4, 5, 6, 7, 8},
         {3, 2, 1, 4, 7, 6, 5, 8}},
        {"A8B8G8R8",
         {Kind::Colour, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         {1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"X8R8G8B8: no alpha mask",
         {Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0},
         {1, 2, 3, 4, 5, 6, 7, 8},
         {3, 2, 1, 255, 7, 6, 5, 255}},
        {"R8G8B8A8, alpha in the low byte",
         {Kind::Colour, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
         {1, 2, 3, 4, 5, 6, 7, 8},
         {4, 3, 2, 1, 8, 7, 6, 5}},
        {"R8G8B8",
         {Kind::Colour, 24, 0xFF0000, 0xFF00, 0xFF, 0},
         {1, 2, 3, 4, 5, 6},
         {3, 2, 1, 255, 6, 5, 4, 255}},
        // 0xF81F: red 31, green 0, blue 31; 0x07E0 green 63; 0x0821: 1, 1, 1.
        {"R5G6B5",
         {Kind::Colour, 16, 0xF800, 0x07E0, 0x1F, 0},
         {0x1F, 0xF8, 0x21, 0x08},
         {255, 0, 255, 255, 8, 4, 8, 255}},
        // 0x8000 alpha only; 0x4210: 16, 16, 16 -> 131 and no alpha.
        {"A1R5G5B5",
         {Kind::Colour, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
         {0x00, 0x80, 0x10, 0x42},
         {0, 0, 0, 255, 131, 131, 131, 0}},
        {"A4R4G4B4",
         {Kind::Colour, 16, 0xF00, 0xF0, 0xF, 0xF000},
         {0x21, 0x43, 0xF0, 0x0F},
         {51, 34, 17, 68, 255, 255, 0, 0}},
        {"L8", {Kind::Luminance, 8, 0xFF, 0, 0, 0}, {0, 200}, {0, 0, 0, 255, 200, 200, 200, 255}},
        {"A8L8",
         {Kind::Luminance, 16, 0xFF, 0, 0, 0xFF00},
         {10, 20, 30, 40},
         {10, 10, 10, 20, 30, 30, 30, 40}},
        {"A8", {Kind::AlphaOnly, 8, 0, 0, 0, 0xFF}, {9, 250}, {0, 0, 0, 9, 0, 0, 0, 250}},
        {"L16",
         {Kind::Luminance, 16, 0xFFFF, 0, 0, 0},
         {0xFF, 0xFF, 0xFF, 0x7F},
         {255, 255, 255, 255, 127, 127, 127, 255}},
    };
    // One grid serves all the cases, so values left by one would show in the next. A8 follows
    // A8L8, which leaves colours 10 and 30, so its zeros must really be written.
    auto grid = std::make_unique<CellGrid>();
    for (const auto& c : cases) {
        // Stops the test here, because masks with a problem make the decoding below throw instead
        // of giving cells to compare.
        ASSERT_EQ(MaskProblem(c.masks), "") << c.name;
        ASSERT_EQ(MaskedLevelSize(c.masks, 2, 1), c.pixels.size()) << c.name;
        DecodeMaskedLevel(c.pixels, c.masks, 2, 1, *grid);
        // Rows and columns count from 1: this takes two cells from row 1, column 1, four values
        // each.
        const auto cells = grid->cells(1, 1, 2);
        EXPECT_EQ(std::vector<int>(cells.begin(), cells.end()), c.cells) << c.name;
    }
}

// Byte i holds the value i, so a wrong row start shows in the cell. The second row must begin at
// byte 9; rows padded to 12 bytes would begin it at 12.
TEST(MaskedPixels, RowsFollowEachOtherWithoutPadding) {
    // 3x2 of 24-bit pixels: 9 bytes a row, no rounding up to 4.
    const PixelMasks masks{Kind::Colour, 24, 0xFF, 0xFF00, 0xFF0000, 0};
    std::vector<std::uint8_t> pixels(18);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i);
    }
    auto grid = std::make_unique<CellGrid>();
    DecodeMaskedLevel(pixels, masks, 3, 2, *grid);
    const auto second = grid->cells(2, 1, 1);
    EXPECT_EQ(std::vector<int>(second.begin(), second.end()), (std::vector<int>{9, 10, 11, 255}));
}

TEST(MaskedPixels, RefusesMasksItCannotRead) {
    // 0xF0F has bits 0-3 and 8-11 set but not 4-7, which is the gap; 0xFF0000 lies wholly above
    // bit 15 of a 16-bit pixel.
    const std::vector<std::pair<PixelMasks, std::string>> cases = {
        {{Kind::Colour, 12, 0xF00, 0xF0, 0xF, 0}, "pixels of 12 bits"},
        {{Kind::Colour, 16, 0xFF0000, 0xFF00, 0xFF, 0}, "a channel mask outside its 16-bit pixels"},
        {{Kind::Colour, 32, 0xF0F, 0xF0, 0, 0}, "a channel mask with a gap"},
        {{Kind::Colour, 24, 0, 0, 0, 0}, "no colour masks"},
        {{Kind::Luminance, 8, 0, 0, 0, 0xFF}, "no luminance mask"},
        {{Kind::AlphaOnly, 8, 0, 0, 0, 0}, "no alpha mask"},
    };
    auto grid = std::make_unique<CellGrid>();
    // Two pixels need at most 8 bytes here, so 64 leave the masks as the sole reason to throw.
    const std::vector<std::uint8_t> pixels(64);
    for (const auto& [masks, problem] : cases) {
        EXPECT_EQ(MaskProblem(masks), problem);
        EXPECT_THROW(DecodeMaskedLevel(pixels, masks, 2, 1, *grid), CommandError) << problem;
    }
}

TEST(MaskedPixels, ShortPayloadThrows) {
    const PixelMasks masks{Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    auto grid = std::make_unique<CellGrid>();
    // One byte less than the 64 that 4x4 pixels of 4 bytes need, under masks the layout table
    // accepts, so the length alone is refused.
    const std::vector<std::uint8_t> pixels(4 * 4 * 4 - 1);
    EXPECT_THROW(DecodeMaskedLevel(pixels, masks, 4, 4, *grid), CommandError);
}

}  // namespace
}  // namespace texmill
