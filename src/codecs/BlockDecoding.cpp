#include "codecs/BlockDecoding.h"

#include "codecs/CellWord.h"

namespace texmill {

namespace {

struct Rgb {
    unsigned red, green, blue;
};

// 5:6:5 widened by shifting only, no bit replication.
Rgb expand565(unsigned c) {
    return {8 * (c >> 11), 4 * ((c >> 5) & 63), 8 * (c & 31)};
}

// (2a + b) / 3 rounded to the nearest integer; a third never ties.
unsigned twoThirds(unsigned a, unsigned b) {
    return (2 * a + b + 1) / 3;
}

}  // namespace

void DecodeColourBlock(const std::uint8_t* block, BlockColours& colours) {
    const unsigned c0 = block[0] | block[1] << 8;
    const unsigned c1 = block[2] | block[3] << 8;
    const Rgb e0 = expand565(c0);
    const Rgb e1 = expand565(c1);

    std::uint32_t palette[4];
    palette[0] = CellWord(e0.red, e0.green, e0.blue, 0);
    palette[1] = CellWord(e1.red, e1.green, e1.blue, 0);
    if (c0 > c1) {
        palette[2] = CellWord(twoThirds(e0.red, e1.red), twoThirds(e0.green, e1.green),
                              twoThirds(e0.blue, e1.blue), 0);
        palette[3] = CellWord(twoThirds(e1.red, e0.red), twoThirds(e1.green, e0.green),
                              twoThirds(e1.blue, e0.blue), 0);
    } else {
        // Three-colour mode: the midpoint is exact (channels are multiples of
        // 4) and entry 3 repeats it, so no texel turns black or transparent.
        palette[2] =
            CellWord((e0.red + e1.red) / 2, (e0.green + e1.green) / 2, (e0.blue + e1.blue) / 2, 0);
        palette[3] = palette[2];
    }

    const std::uint32_t indices =
        static_cast<std::uint32_t>(block[4]) | static_cast<std::uint32_t>(block[5]) << 8 |
        static_cast<std::uint32_t>(block[6]) << 16 | static_cast<std::uint32_t>(block[7]) << 24;
    for (int k = 0; k < 16; ++k) {
        colours[k] = palette[(indices >> (2 * k)) & 3];
    }
}

void DecodeAlphaBlock(const std::uint8_t* block, BlockAlphas& alphas) {
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    std::uint8_t table[8];
    table[0] = static_cast<std::uint8_t>(a0);
    table[1] = static_cast<std::uint8_t>(a1);
    if (a0 > a1) {
        // Sevenths rounded to the nearest integer; they never tie.
        for (unsigned c = 2; c < 8; ++c) {
            table[c] = static_cast<std::uint8_t>(((8 - c) * a0 + (c - 1) * a1 + 3) / 7);
        }
    } else {
        for (unsigned c = 2; c < 6; ++c) {
            table[c] = static_cast<std::uint8_t>(((6 - c) * a0 + (c - 1) * a1 + 2) / 5);
        }
        table[6] = 0;
        table[7] = 255;
    }

    std::uint64_t codes = 0;
    for (int i = 7; i >= 2; --i) {
        codes = codes << 8 | block[i];
    }
    for (int k = 0; k < 16; ++k) {
        alphas[k] = table[(codes >> (3 * k)) & 7];
    }
}

void DecodeExplicitAlpha(const std::uint8_t* block, BlockAlphas& alphas) {
    // Two texels per byte, the even texel in the low nibble; 0..15 spans 0..255.
    for (int k = 0; k < 16; ++k) {
        alphas[k] = static_cast<std::uint8_t>(17 * ((block[k / 2] >> (4 * (k & 1))) & 15));
    }
}

}  // namespace texmill
