// What the blocks of a block-compressed level say about one texel, as
// Texmill reads them: the colour block's two 5:6:5 endpoints (as stored and
// as widened), its mode (four colours when c0 > c1, else three) and the
// texel's 2-bit index; for DXT5 also the alpha block's two endpoints, its
// mode (eight values when a0 > a1, else six plus 0 and 255) and the texel's
// 3-bit code, and for DXT3 the texel's 4-bit alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/blocks/BlockLevel.h"

namespace texmill {

struct BlockColour {
    std::uint16_t stored = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct InterpolatedAlpha {
    std::uint8_t alpha0 = 0;
    std::uint8_t alpha1 = 0;
    bool eightValues = false;
    int code = 0;
};

struct BlockTexel {
    // The block's column and row, counted in blocks from the top left.
    int blockX = 0;
    int blockY = 0;
    BlockColour colour0;
    BlockColour colour1;
    bool fourColours = false;
    int index = 0;
    std::optional<InterpolatedAlpha> interpolated;
    // DXT3: the texel's 4-bit value.
    std::optional<int> explicitAlpha;
};

// The texel at column x, row y (from 0) of a width x height level whose
// blocks are `payload`. Throws CommandError when the point lies outside the
// level or the payload is shorter than the level.
BlockTexel DescribeBlockTexel(std::span<const std::uint8_t> payload, PixelFormat layout, int width,
                              int height, int x, int y);

}  // namespace texmill
