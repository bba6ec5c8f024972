// Decoding of single 4x4 DXT blocks: the 8-byte colour block, the 8-byte
// interpolated alpha block (DXT5 and 32-bit PTX) and the 8-byte explicit
// alpha block (DXT3). Texel k lies in block row k / 4 and column k % 4.
//
// The arithmetic is Texmill's own reading of the blocks, and it differs
// from most DXT decoders: endpoints are widened by shifting only (full
// intensity reads 248/252/248, not 255), thirds are rounded to the nearest
// integer, and the three-colour mode is taken whenever c0 <= c1 in every
// colour block, also the colour half of DXT3/DXT5 blocks, with entry 3
// equal to entry 2 rather than black or transparent.
//
// Each block kind is a small palette object built once per block, whose
// texel(k) is a lookup. These texel-at-a-time forms state the rules for a
// single block; whole levels go through BlockRows.h (SSE2, SSSE3),
// BlockPairRows.h (AVX2) or BlockGroups.cpp (AVX-512), which carry out the
// same arithmetic on all sixteen texels of one, two or four blocks at once.
#pragma once

#include <array>
#include <cstdint>

#include "image/CellWord.h"

namespace texmill {

// The four colours of a colour block as cell words with alpha 0.
class ColourPalette {
public:
    explicit ColourPalette(const std::uint8_t* block) {
        const unsigned c0 = block[0] | block[1] << 8;
        const unsigned c1 = block[2] | block[3] << 8;
        // 5:6:5 widened by shifting only, no bit replication.
        const unsigned r0 = (c0 >> 8) & 0xF8, g0 = (c0 >> 3) & 0xFC, b0 = (c0 << 3) & 0xF8;
        const unsigned r1 = (c1 >> 8) & 0xF8, g1 = (c1 >> 3) & 0xFC, b1 = (c1 << 3) & 0xF8;
        entries_[0] = CellWord(r0, g0, b0, 0);
        entries_[1] = CellWord(r1, g1, b1, 0);
        // Both modes are computed and one is chosen, so that blocks of mixed
        // modes cost no mispredicted branches.
        const std::uint32_t third2 =
            CellWord(twoThirds(r0, r1), twoThirds(g0, g1), twoThirds(b0, b1), 0);
        const std::uint32_t third3 =
            CellWord(twoThirds(r1, r0), twoThirds(g1, g0), twoThirds(b1, b0), 0);
        // Three-colour mode: the midpoint is exact (channels are multiples of
        // 4) and entry 3 repeats it, so no texel turns black or transparent.
        const std::uint32_t half = CellWord((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 0);
        const bool fourColours = c0 > c1;
        entries_[2] = fourColours ? third2 : half;
        entries_[3] = fourColours ? third3 : half;
        indices_ =
            static_cast<std::uint32_t>(block[4]) | static_cast<std::uint32_t>(block[5]) << 8 |
            static_cast<std::uint32_t>(block[6]) << 16 | static_cast<std::uint32_t>(block[7]) << 24;
    }

    // The 2-bit index of texel k sits in bits 2k and 2k + 1.
    std::uint32_t texel(int k) const { return entries_[(indices_ >> (2 * k)) & 3]; }

private:
    // (2a + b) / 3 rounded to the nearest integer; a third never ties.
    static unsigned twoThirds(unsigned a, unsigned b) { return (2 * a + b + 1) / 3; }

    std::uint32_t entries_[4];
    std::uint32_t indices_;
};

// The eight values of an interpolated alpha block, already placed in the
// alpha byte of a cell word.
class AlphaPalette {
public:
    explicit AlphaPalette(const std::uint8_t* block) {
        const unsigned a0 = block[0];
        const unsigned a1 = block[1];
        words_[0] = CellAlpha(static_cast<std::uint8_t>(a0));
        words_[1] = CellAlpha(static_cast<std::uint8_t>(a1));
        if (a0 > a1) {
            // Sevenths rounded to the nearest integer; they never tie.
            for (unsigned c = 2; c < 8; ++c) {
                words_[c] =
                    CellAlpha(static_cast<std::uint8_t>(((8 - c) * a0 + (c - 1) * a1 + 3) / 7));
            }
        } else {
            for (unsigned c = 2; c < 6; ++c) {
                words_[c] =
                    CellAlpha(static_cast<std::uint8_t>(((6 - c) * a0 + (c - 1) * a1 + 2) / 5));
            }
            words_[6] = CellAlpha(0);
            words_[7] = CellAlpha(255);
        }
        codes_ = 0;
        for (int i = 7; i >= 2; --i) {
            codes_ = codes_ << 8 | block[i];
        }
    }

    // Bytes 2..7 are one 48-bit little-endian number; texel k's 3-bit code
    // sits in bits 3k to 3k + 2.
    std::uint32_t texel(int k) const { return words_[(codes_ >> (3 * k)) & 7]; }

private:
    std::uint32_t words_[8];
    std::uint64_t codes_;
};

// The sixteen 4-bit values of an explicit alpha block, two to a byte with
// the even texel in the low nibble, widened by 17 so that 0..15 spans 0..255.
class ExplicitAlpha {
public:
    explicit ExplicitAlpha(const std::uint8_t* block) {
        nibbles_ = 0;
        for (int i = 7; i >= 0; --i) {
            nibbles_ = nibbles_ << 8 | block[i];
        }
    }

    std::uint32_t texel(int k) const {
        return CellAlpha(static_cast<std::uint8_t>(17 * ((nibbles_ >> (4 * k)) & 15)));
    }

private:
    std::uint64_t nibbles_;
};

// Whole blocks at once, texel k at index k: colours as cell words with alpha
// 0, alphas as values 0..255.
using BlockColours = std::array<std::uint32_t, 16>;
using BlockAlphas = std::array<std::uint8_t, 16>;

inline void DecodeColourBlock(const std::uint8_t* block, BlockColours& colours) {
    const ColourPalette palette(block);
    for (int k = 0; k < 16; ++k) {
        colours[k] = palette.texel(k);
    }
}

inline void DecodeAlphaBlock(const std::uint8_t* block, BlockAlphas& alphas) {
    const AlphaPalette palette(block);
    for (int k = 0; k < 16; ++k) {
        alphas[k] = CellChannel(palette.texel(k), 3);
    }
}

inline void DecodeExplicitAlpha(const std::uint8_t* block, BlockAlphas& alphas) {
    const ExplicitAlpha explicitAlpha(block);
    for (int k = 0; k < 16; ++k) {
        alphas[k] = CellChannel(explicitAlpha.texel(k), 3);
    }
}

}  // namespace texmill
