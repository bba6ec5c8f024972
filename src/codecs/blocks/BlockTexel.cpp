/*
 * Locates the block that covers one texel of a compressed level and reports the stored values that
 * decide its colour and alpha: endpoints, mode and index. It stops short of mixing the final
 * colour. The coordinates and the payload size are checked before any block byte is read, because
 * the block's offset is computed from them.
 */
#include "codecs/blocks/BlockTexel.h"

#include <string>

#include "util/CommandError.h"
#include "util/LittleEndian.h"

namespace texmill {

namespace {

// Where the halves of a block start.
enum BlockOffset : std::size_t {
    kAlphaHalf = 0,
    kColourAfterAlpha = 8,
};
// Within a colour block.
enum ColourOffset : std::size_t {
    kColour0 = 0,
    kColour1 = 2,
    kIndices = 4,
};

// Without bit replication full intensity stays below 255: 0xFFFF gives 248, 252, 248.
BlockColour widened(std::uint16_t stored) {
    // Shift only, as the decoder does.
    return BlockColour{stored, static_cast<std::uint8_t>((stored >> 8) & 0xF8),
                       static_cast<std::uint8_t>((stored >> 3) & 0xFC),
                       static_cast<std::uint8_t>((stored << 3) & 0xF8)};
}

}  // namespace

BlockTexel DescribeBlockTexel(std::span<const std::uint8_t> payload, PixelFormat layout, int width,
                              int height, int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw CommandError("Texel (" + std::to_string(x) + ", " + std::to_string(y) +
                           ") lies outside the level.");
    }
    if (payload.size() < LevelBytes(layout, width, height)) {
        throw CommandError("The level holds fewer bytes than its blocks need.");
    }
    BlockTexel texel;
    texel.blockX = x / 4;
    texel.blockY = y / 4;
    // Rounded up because a partly covered block is stored whole. At width 5 there are two blocks
    // across, so texel (4, 5) lies in block (1, 1), the fourth in the payload.
    const auto blocksAcross = static_cast<std::size_t>((width + 3) / 4);
    const std::size_t blockStart = (static_cast<std::size_t>(texel.blockY) * blocksAcross +
                                    static_cast<std::size_t>(texel.blockX)) *
                                   FormatInfo(layout).blockBytes;
    const auto block = payload.subspan(blockStart, FormatInfo(layout).blockBytes);
    const auto colour = layout == PixelFormat::Dxt1 ? block : block.subspan(kColourAfterAlpha);
    const int k = (y % 4) * 4 + (x % 4);

    const auto c0 = static_cast<std::uint16_t>(readU16(colour, kColour0));
    const auto c1 = static_cast<std::uint16_t>(readU16(colour, kColour1));
    texel.colour0 = widened(c0);
    texel.colour1 = widened(c1);
    // Compared as stored 16-bit numbers, whatever the layout; equal endpoints count as
    // three-colour mode.
    texel.fourColours = c0 > c1;
    texel.index = static_cast<int>((readU32(colour, kIndices) >> (2 * k)) & 3);

    if (layout == PixelFormat::Dxt5) {
        const auto alpha = block.subspan(kAlphaHalf, 8);
        std::uint64_t codes = 0;
        // Going from byte 7 down leaves byte 2 lowest, so a code may straddle bytes: texel 5's
        // takes bits 15..17.
        for (int i = 7; i >= 2; --i) {
            codes = codes << 8 | alpha[static_cast<std::size_t>(i)];
        }
        texel.interpolated = InterpolatedAlpha{alpha[0], alpha[1], alpha[0] > alpha[1],
                                               static_cast<int>((codes >> (3 * k)) & 7)};
    } else if (layout == PixelFormat::Dxt3) {
        const std::uint8_t pair = block[kAlphaHalf + static_cast<std::size_t>(k / 2)];
        // Left as the stored 0..15, not widened.
        texel.explicitAlpha = k % 2 == 0 ? pair & 15 : pair >> 4;
    }
    return texel;
}

}  // namespace texmill
