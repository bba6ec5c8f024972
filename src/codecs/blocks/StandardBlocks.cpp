/*
 * Decodes one block at a time into sixteen cell words. Each decoder runs decodeColours first,
 * which builds a four-entry palette from the two endpoints and looks up every texel's 2-bit index
 * in it. DXT3 and DXT5 then work out sixteen alpha values from the first eight bytes and let
 * putAlpha overwrite the alpha that the palette supplied. Nothing checks lengths: the caller must
 * supply 8 readable bytes for DXT1 and 16 for the others.
 */
#include "codecs/blocks/StandardBlocks.h"

#include "image/CellWord.h"

namespace texmill {

namespace {

// Within a colour block, and where its half starts in a DXT3 or DXT5 block.
enum ColourOffset : int {
    kColour0 = 0,
    kColour1 = 2,
    kColourIndices = 4,
    kColourAfterAlpha = 8,
};

// Within an interpolated alpha block.
enum AlphaOffset : int {
    kAlpha0 = 0,
    kAlpha1 = 1,
    kAlphaIndices = 2,
};

// Channels are 0 to 255 but held as unsigned, so the weighted sums in mixed, at most 3 * 255, fit.
struct Rgb {
    unsigned red;
    unsigned green;
    unsigned blue;
};

// 5:6:5 widened by bit replication.
Rgb widened(unsigned stored) {
    const unsigned red = (stored >> 11) & 0x1F;
    const unsigned green = (stored >> 5) & 0x3F;
    const unsigned blue = stored & 0x1F;
    // The top bits are repeated in the freed low bits, so full values reach 255: red 16 becomes
    // 128 | 4 = 132, green 32 becomes 128 | 2 = 130.
    return {red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2};
}

// (weightA * a + weightB * b) / divisor per channel, truncated.
Rgb mixed(const Rgb& a, unsigned weightA, const Rgb& b, unsigned weightB, unsigned divisor) {
    // With weights 2 and 1 and divisor 3, channels 100 and 51 give 251 / 3 = 83.
    return {(weightA * a.red + weightB * b.red) / divisor,
            (weightA * a.green + weightB * b.green) / divisor,
            (weightA * a.blue + weightB * b.blue) / divisor};
}

std::uint32_t opaque(const Rgb& colour) {
    return CellWord(colour.red, colour.green, colour.blue, 0xFF);
}

// The colour half at `block`; `threeColourMode` says whether c0 <= c1 may
// choose three colours and transparent black (DXT1 only).
void decodeColours(const std::uint8_t* block, bool threeColourMode, StandardTexels& texels) {
    const unsigned c0 = block[kColour0] | block[kColour0 + 1] << 8;
    const unsigned c1 = block[kColour1] | block[kColour1 + 1] << 8;
    const Rgb a = widened(c0);
    const Rgb b = widened(c1);
    std::array<std::uint32_t, 4> palette{opaque(a), opaque(b), 0, 0};
    // The stored 16-bit values are compared, not the widened colours. Equal endpoints fall into
    // the three-colour mode.
    if (threeColourMode && c0 <= c1) {
        palette[2] = opaque(mixed(a, 1, b, 1, 2));
        palette[3] = CellWord(0, 0, 0, 0);
    } else {
        palette[2] = opaque(mixed(a, 2, b, 1, 3));
        palette[3] = opaque(mixed(a, 1, b, 2, 3));
    }
    // Each byte is cast before shifting; as a promoted int, a high fourth byte would be shifted
    // into the sign bit.
    const std::uint32_t indices = static_cast<std::uint32_t>(block[kColourIndices]) |
                                  static_cast<std::uint32_t>(block[kColourIndices + 1]) << 8 |
                                  static_cast<std::uint32_t>(block[kColourIndices + 2]) << 16 |
                                  static_cast<std::uint32_t>(block[kColourIndices + 3]) << 24;
    for (int k = 0; k < 16; ++k) {
        // Texel 0 has the lowest two bits; texel 5 has bits 10 and 11.
        texels[static_cast<std::size_t>(k)] = palette[(indices >> (2 * k)) & 3];
    }
}

// Replaces each texel's alpha byte.
void putAlpha(StandardTexels& texels, const std::array<std::uint8_t, 16>& alpha) {
    for (std::size_t k = 0; k < 16; ++k) {
        // Clears the alpha bits before setting them, since the colours arrive with alpha 255.
        texels[k] = (texels[k] & ~kCellAlphaMask) | CellAlpha(alpha[k]);
    }
}

}  // namespace

void DecodeStandardDxt1Block(const std::uint8_t* block, StandardTexels& texels) {
    decodeColours(block, true, texels);
}

void DecodeStandardDxt3Block(const std::uint8_t* block, StandardTexels& texels) {
    decodeColours(block + kColourAfterAlpha, false, texels);
    std::array<std::uint8_t, 16> alpha{};
    for (std::size_t k = 0; k < 16; ++k) {
        const unsigned pair = block[k / 2];
        // The even texel of each pair has the low nibble: texel 5 is the high nibble of byte 2.
        const unsigned nibble = k % 2 == 0 ? pair & 0x0F : pair >> 4;
        alpha[k] = static_cast<std::uint8_t>(nibble * 17);
    }
    putAlpha(texels, alpha);
}

void DecodeStandardDxt5Block(const std::uint8_t* block, StandardTexels& texels) {
    decodeColours(block + kColourAfterAlpha, false, texels);
    const unsigned a0 = block[kAlpha0];
    const unsigned a1 = block[kAlpha1];
    std::array<unsigned, 8> values{a0, a1};
    if (a0 > a1) {
        for (unsigned c = 2; c < 8; ++c) {
            // For a0 = 200 and a1 = 60, code 2 gives (6 * 200 + 60) / 7 = 180 and code 7 gives
            // (200 + 6 * 60) / 7 = 80.
            values[c] = ((8 - c) * a0 + (c - 1) * a1) / 7;
        }
    } else {
        for (unsigned c = 2; c < 6; ++c) {
            // For a0 = 60 and a1 = 200, code 2 gives (4 * 60 + 200) / 5 = 88 and code 5 gives (60
            // + 4 * 200) / 5 = 172. Equal endpoints also come here.
            values[c] = ((6 - c) * a0 + (c - 1) * a1) / 5;
        }
        values[6] = 0;
        values[7] = 255;
    }
    // Sixteen 3-bit indices, little-endian across six bytes.
    std::uint64_t codes = 0;
    // The codes are joined into one 48-bit number because some cross a byte boundary: texel 5 has
    // bits 15 to 17, spread over two bytes.
    for (int i = 5; i >= 0; --i) {
        codes = codes << 8 | block[kAlphaIndices + i];
    }
    std::array<std::uint8_t, 16> alpha{};
    for (std::size_t k = 0; k < 16; ++k) {
        alpha[k] = static_cast<std::uint8_t>(values[(codes >> (3 * k)) & 7]);
    }
    putAlpha(texels, alpha);
}

}  // namespace texmill
