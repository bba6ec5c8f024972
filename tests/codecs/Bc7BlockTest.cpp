// BC7 blocks: the two corpus files (every mode but 2, from real encoders)
// against the pictures published beside them, texel for texel; then blocks
// packed here field by field from the format's layout for what real files
// rarely show: mode 2, the reserved mode, rotation with index selection, and
// p-bits.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "ReferencePicture.h"
#include "codecs/blocks/Bc7Block.h"
#include "codecs/blocks/BcLevel.h"
#include "image/CellGrid.h"
#include "image/CellWord.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using Block = std::array<std::uint8_t, 16>;

// Fields appended from bit 0 of byte 0 upwards, as the format stores them.
class Bc7Packer {
public:
    Bc7Packer& put(unsigned value, int bits) {
        for (int i = 0; i < bits; ++i, ++used_) {
            if ((value >> i) & 1) {
                block_[used_ / 8] |= static_cast<std::uint8_t>(1u << (used_ % 8));
            }
        }
        return *this;
    }
    Bc7Packer& repeat(unsigned value, int bits, int times) {
        for (int i = 0; i < times; ++i) {
            put(value, bits);
        }
        return *this;
    }
    Block block() const {
        EXPECT_EQ(used_, 128) << "a BC7 block holds exactly 128 bits";
        return block_;
    }

private:
    Block block_ = {};
    int used_ = 0;
};

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

std::array<Rgba, 16> decoded(const Block& block) {
    Bc7Texels texels;
    DecodeBc7Block(block.data(), texels);
    std::array<Rgba, 16> out;
    for (int k = 0; k < 16; ++k) {
        out[k] = {CellChannel(texels[k], 0), CellChannel(texels[k], 1), CellChannel(texels[k], 2),
                  CellChannel(texels[k], 3)};
    }
    return out;
}

TEST(Bc7Block, CorpusFilesMatchTheirPictures) {
    struct Case {
        std::string name;
        int side;
    };
    const std::vector<Case> cases = {{"bc7-argb-8bpp_MipMaps-1", 256},
                                     {"DXGI_FORMAT_BC7_UNORM_SRGB", 16}};
    // The level's data follows the 128-byte header and its 20-byte extension.
    constexpr std::size_t kDataStart = 148;
    const fs::path dds = test::CorpusDir() / "dds";
    std::set<int> modes;
    auto grid = std::make_unique<CellGrid>();
    for (const auto& c : cases) {
        const auto file = test::ReadFileBytes(dds / (c.name + ".dds"));
        const auto picture = test::ReadPicture(dds / (c.name + ".png"));
        ASSERT_EQ(picture.width, c.side) << c.name;
        const auto payload = std::span(file).subspan(kDataStart);
        const std::size_t size = LevelBytes(PixelFormat::Bc7, c.side, c.side);
        for (std::size_t at = 0; at < size; at += 16) {
            modes.insert(std::countr_zero(payload[at]));
        }
        DecodeBcLevel(payload, PixelFormat::Bc7, DecodeBc7Block, c.side, c.side, *grid);
        int differing = 0;
        for (int row = 1; row <= c.side; ++row) {
            const auto cells = grid->cells(row, 1, c.side);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                differing += cells[i] != picture.rgba[(row - 1) * cells.size() + i];
            }
        }
        EXPECT_EQ(differing, 0) << c.name << ": bytes that differ from the picture";
    }
    EXPECT_EQ(modes, (std::set<int>{0, 1, 3, 4, 5, 6, 7})) << "the modes the files cover";
}

TEST(Bc7Block, ReservedModeIsTransparentBlack) {
    Block block = {};
    block[5] = 0xFF;
    for (const Rgba& texel : decoded(block)) {
        EXPECT_EQ(texel, (Rgba{0, 0, 0, 0}));
    }
}

// Mode 2, partition 0, whose subsets are 0011 / 0011 / 0221 / 2222 row by
// row with anchors at texels 0, 3 and 15. Each subset runs from black to
// full red, green or blue; anchors hold index 1 in one bit (weight 21 of
// 64: 84), the rest index 3 in two bits (the far end: 255). A reader that
// gives an anchor two bits shifts every later index.
TEST(Bc7Block, ThreeSubsetsFollowThePartitionAndItsAnchors) {
    Bc7Packer pack;
    pack.put(1u << 2, 3).put(0, 6);
    // Endpoints per channel: subset 0 (e0, e1), subset 1, subset 2; 5 bits each.
    pack.repeat(0, 5, 1).put(31, 5).repeat(0, 5, 4);  // red: subset 0 only
    pack.repeat(0, 5, 3).put(31, 5).repeat(0, 5, 2);  // green: subset 1
    pack.repeat(0, 5, 5).put(31, 5);                  // blue: subset 2
    const std::string subsets = "0011001102212222";
    const std::set<int> anchors = {0, 3, 15};
    for (int k = 0; k < 16; ++k) {
        anchors.count(k) ? pack.put(1, 1) : pack.put(3, 2);
    }
    const auto texels = decoded(pack.block());
    for (int k = 0; k < 16; ++k) {
        const int value = anchors.count(k) ? 84 : 255;
        std::array<int, 3> colour = {0, 0, 0};
        colour[subsets[k] - '0'] = value;
        EXPECT_EQ(texels[k], (Rgba{colour[0], colour[1], colour[2], 255})) << "texel " << k;
    }
}

// Mode 4: colour 0 -> 255, alpha 0 -> 255. The 2-bit indices are all 1
// (84), the 3-bit ones all 2 (weight 18: 72). The selector bit gives colour
// the 3-bit indices; rotation r then swaps channel r - 1 with alpha.
TEST(Bc7Block, ModeFourRotatesAndSelectsIndices) {
    struct Row {
        unsigned rotation;
        unsigned selector;
        Rgba texel;
    };
    const std::vector<Row> rows = {
        {0, 0, {84, 84, 84, 72}}, {0, 1, {72, 72, 72, 84}}, {1, 1, {84, 72, 72, 72}},
        {2, 1, {72, 84, 72, 72}}, {3, 0, {84, 84, 72, 84}},
    };
    for (const Row& row : rows) {
        Bc7Packer pack;
        pack.put(1u << 4, 5).put(row.rotation, 2).put(row.selector, 1);
        pack.repeat(0, 5, 1).put(31, 5).repeat(0, 5, 1).put(31, 5).repeat(0, 5, 1).put(31, 5);
        pack.put(0, 6).put(63, 6);
        pack.put(1, 1).repeat(1, 2, 15);  // 2-bit indices, anchor one bit short
        pack.put(2, 2).repeat(2, 3, 15);  // 3-bit indices
        for (const Rgba& texel : decoded(pack.block())) {
            EXPECT_EQ(texel, row.texel)
                << "rotation " << row.rotation << ", selector " << row.selector;
        }
    }
}

// Mode 5: 7-bit colour, 8-bit alpha taken as it is, rotation 1 (red and
// alpha trade places).
TEST(Bc7Block, ModeFiveKeepsEightBitAlpha) {
    Bc7Packer pack;
    pack.put(1u << 5, 6).put(1, 2);
    pack.put(127, 7).put(127, 7).put(0, 7).put(0, 7).put(64, 7).put(64, 7);
    pack.put(200, 8).put(200, 8);
    pack.repeat(0, 1, 1).repeat(0, 2, 15).repeat(0, 1, 1).repeat(0, 2, 15);
    // 64 in 7 bits widens to 129.
    for (const Rgba& texel : decoded(pack.block())) {
        EXPECT_EQ(texel, (Rgba{200, 0, 129, 255}));
    }
}

// P-bits are the lowest bit of every channel of their endpoint, alpha too:
// one per endpoint in mode 6, one per subset in mode 1 (partition 0: the
// right half of the block is subset 1).
TEST(Bc7Block, PBitsCompleteEveryChannel) {
    Bc7Packer six;
    six.put(1u << 6, 7);
    six.put(127, 7).put(0, 7).put(0, 7).put(0, 7).put(64, 7).put(0, 7).put(127, 7).put(0, 7);
    six.put(1, 1).put(0, 1).repeat(0, 3, 1).repeat(0, 4, 15);
    // Endpoint 0 with p-bit 1: R 255, G 1, B 129, A 255.
    for (const Rgba& texel : decoded(six.block())) {
        EXPECT_EQ(texel, (Rgba{255, 1, 129, 255}));
    }

    Bc7Packer one;
    one.put(1u << 1, 2).put(0, 6);
    one.put(63, 6).put(63, 6).put(0, 6).put(0, 6);  // red
    one.repeat(0, 6, 4).repeat(0, 6, 4);            // green, blue
    one.put(1, 1).put(0, 1);                        // subset 0 p 1, subset 1 p 0
    one.repeat(0, 2, 1).repeat(0, 3, 14).repeat(0, 2, 1);
    const auto texels = decoded(one.block());
    for (int k = 0; k < 16; ++k) {
        // Subset 0: 6-bit 63 and 0 with p-bit 1 widen to 255 and 2.
        const Rgba expected = (k % 4 < 2) ? Rgba{255, 2, 2, 255} : Rgba{0, 0, 0, 255};
        EXPECT_EQ(texels[k], expected) << "texel " << k;
    }
}

}  // namespace
}  // namespace texmill
