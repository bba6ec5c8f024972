// The standard reading against libsquish's decoder, byte for byte, on many
// random blocks of every DXT layout, decoded through the C interface from a
// DDS file in memory; and Texmill's reading left as the viewer shows it
// where the two differ.
#include <gtest/gtest.h>
#include <squish.h>

#include <random>
#include <vector>

#include "codecs/TextureBuilder.h"
#include "texmill/texmill.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 64;

struct Layout {
    const char* code;
    int squishFlags;
    std::size_t blockBytes;
};

// Random blocks, with every fourth block's endpoints equal or in the
// three-colour order, which random bytes alone seldom give.
Bytes randomBlocks(std::mt19937& random, std::size_t blockBytes) {
    const std::size_t blocks = (kSide / 4) * (kSide / 4);
    Bytes bytes(blocks * blockBytes);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(byte(random));
    }
    const std::size_t colourAt = blockBytes == 16 ? 8 : 0;
    for (std::size_t block = 0; block < blocks; block += 4) {
        std::uint8_t* colour = &bytes[block * blockBytes + colourAt];
        std::swap(colour[0], colour[2]);
        if (block % 8 == 0) {
            colour[0] = colour[2];
            colour[1] = colour[3];
        }
    }
    return bytes;
}

Bytes decodeThroughLibrary(const Bytes& file, texmill_reading reading) {
    texmill_texture* texture = nullptr;
    texmill_error error{};
    EXPECT_EQ(texmill_open_memory(file.data(), file.size(), &texture, &error), TEXMILL_OK)
        << error.message;
    Bytes rgba(kSide * kSide * 4);
    EXPECT_EQ(texmill_decode_level(texture, 0, reading, rgba.data(), kSide * 4, &error), TEXMILL_OK)
        << error.message;
    texmill_close(texture);
    return rgba;
}

TEST(StandardReading, EqualsLibsquishOnRandomBlocks) {
    const Layout layouts[] = {
        {"DXT1", squish::kDxt1, 8}, {"DXT3", squish::kDxt3, 16}, {"DXT5", squish::kDxt5, 16}};
    std::mt19937 random(20261218);
    for (const Layout& layout : layouts) {
        for (int round = 0; round < 40; ++round) {
            const Bytes blocks = randomBlocks(random, layout.blockBytes);
            Bytes expected(kSide * kSide * 4);
            squish::DecompressImage(expected.data(), kSide, kSide, blocks.data(),
                                    layout.squishFlags);
            const Bytes file = test::BuildDds({kSide, kSide, 1, layout.code}, blocks);
            ASSERT_EQ(decodeThroughLibrary(file, TEXMILL_READING_STANDARD), expected)
                << layout.code << ", round " << round;
        }
    }
}

TEST(StandardReading, TexmillReadingKeepsItsOwnArithmetic) {
    // One DXT1 block in the three-colour order: c0 = pure blue (0x001F),
    // c1 = white, texels 0..3 taking indices 0..3.
    const Bytes block = {0x1F, 0x00, 0xFF, 0xFF, 0xE4, 0x00, 0x00, 0x00};
    const Bytes file = test::BuildDds({4, 4, 1, "DXT1"}, block);
    struct Row {
        texmill_reading reading;
        std::uint8_t first[16];
    };
    const Row rows[] = {
        // Shift only; the midpoint; entry 3 repeats it, opaque.
        {TEXMILL_READING_TEXMILL,
         {0, 0, 248, 255, 248, 252, 248, 255, 124, 126, 248, 255, 124, 126, 248, 255}},
        // Replication; the truncated midpoint; entry 3 transparent black.
        {TEXMILL_READING_STANDARD,
         {0, 0, 255, 255, 255, 255, 255, 255, 127, 127, 255, 255, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        texmill_texture* texture = nullptr;
        ASSERT_EQ(texmill_open_memory(file.data(), file.size(), &texture, nullptr), TEXMILL_OK);
        Bytes rgba(4 * 4 * 4);
        ASSERT_EQ(texmill_decode_level(texture, 0, row.reading, rgba.data(), 16, nullptr),
                  TEXMILL_OK);
        texmill_close(texture);
        EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 16), Bytes(row.first, row.first + 16))
            << row.reading;
    }
}

}  // namespace
}  // namespace texmill
