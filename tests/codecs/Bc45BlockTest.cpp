// BC4 and BC5 blocks: both palette modes with their in-between values
// truncated, BC4 as grey and BC5 as red-green with blue 0, alpha 255.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "codecs/blocks/Bc45Block.h"
#include "image/CellWord.h"

namespace texmill {
namespace {

// A channel block whose texel k holds index k % 8.
std::array<std::uint8_t, 8> channelBlock(std::uint8_t v0, std::uint8_t v1) {
    std::uint64_t indices = 0;
    // Going from texel 15 down leaves texel 0 in the lowest three bits. Sixteen indices fill 48
    // bits.
    for (int k = 15; k >= 0; --k) {
        indices = indices << 3 | static_cast<unsigned>(k % 8);
    }
    std::array<std::uint8_t, 8> block = {v0, v1};
    // The indices follow the two ends, lowest byte first. Texels 0, 1 and 2 add 0, 8 and 128 to
    // the first of these bytes, which is 136.
    for (int i = 0; i < 6; ++i) {
        block[2 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
    }
    return block;
}

// values[i] is what index i must give. With v0 above v1 the steps are sevenths: index 2 is (6 *
// 200 + 100) / 7 = 185.7, truncated to 185. Otherwise they are fifths, so 100 and 200 give (4 *
// 100 + 200) / 5 = 120.
struct PaletteCase {
    const char* name;
    std::uint8_t v0, v1;
    std::array<int, 8> values;
};

const std::vector<PaletteCase>& paletteCases() {
    static const std::vector<PaletteCase> cases = {
        {"six in between", 200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
        {"four in between, then 0 and 255", 100, 200, {100, 200, 120, 140, 160, 180, 0, 255}},
        {"equal ends", 7, 7, {7, 7, 7, 7, 7, 7, 0, 255}},
    };
    return cases;
}

TEST(Bc45Block, Bc4ReadsAsGrey) {
    for (const auto& c : paletteCases()) {
        const auto block = channelBlock(c.v0, c.v1);
        ChannelTexels texels;
        DecodeBc4Block(block.data(), texels);
        for (int k = 0; k < 16; ++k) {
            const auto v = static_cast<std::uint32_t>(c.values[k % 8]);
            EXPECT_EQ(texels[k], CellWord(v, v, v, 255)) << c.name << ", texel " << k;
        }
    }
}

TEST(Bc45Block, Bc5ReadsAsRedGreen) {
    const auto red = channelBlock(200, 100);
    const auto green = channelBlock(100, 200);
    std::array<std::uint8_t, 16> block;
    // Red takes the first eight bytes and green the last eight. They use opposite palette modes,
    // and the expected values below rely on the order of the first two entries in paletteCases.
    std::copy(red.begin(), red.end(), block.begin());
    std::copy(green.begin(), green.end(), block.begin() + 8);
    ChannelTexels texels;
    DecodeBc5Block(block.data(), texels);
    for (int k = 0; k < 16; ++k) {
        const auto r = static_cast<std::uint32_t>(paletteCases()[0].values[k % 8]);
        const auto g = static_cast<std::uint32_t>(paletteCases()[1].values[k % 8]);
        EXPECT_EQ(texels[k], CellWord(r, g, 0, 255)) << "texel " << k;
    }
}

}  // namespace
}  // namespace texmill
