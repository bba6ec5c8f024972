/*
 * Expands a level of independently coded 4x4 blocks into the grid. DecodeBcLevel checks the
 * payload size once, because walkLevel then advances a raw pointer through the blocks with no
 * further bounds test. Each block is decoded into a 16-texel buffer, and its rows are copied to
 * the grid rows it covers, cut off at the image's edges.
 */
#include "codecs/blocks/BcLevel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "util/CommandError.h"

namespace texmill {

namespace {

using Texels = std::array<std::uint32_t, 16>;

// Rounds up, so a side of 5 gives 2 blocks, 4 gives 1 and 0 gives none.
int blocksAcross(int side) {
    return (side + 3) / 4;
}

template <std::size_t BlockBytes, typename Decode>
void walkLevel(const std::uint8_t* block, int width, int height, CellGrid& grid, Decode decode) {
    const int blocksWide = blocksAcross(width);
    Texels texels;
    for (int top = 0; top < height; top += 4) {
        const int rows = std::min(4, height - top);
        std::uint8_t* rowStart[4] = {};
        for (int r = 0; r < rows; ++r) {
            rowStart[r] = grid.cells(top + r + 1, 1, width).data();
        }
        // A bottom row with fewer than four texel rows counts no whole blocks, so the edge loop
        // below takes all of it.
        const int wholeBlocksWide = rows == 4 ? width / 4 : 0;
        int bx = 0;
        for (; bx < wholeBlocksWide; ++bx, block += BlockBytes) {
            decode(block, texels);
            for (int r = 0; r < 4; ++r) {
                std::memcpy(rowStart[r] + 16 * static_cast<std::size_t>(bx), &texels[4 * r], 16);
            }
        }
        // Blocks that reach past the right or bottom edge.
        for (; bx < blocksWide; ++bx, block += BlockBytes) {
            decode(block, texels);
            // At width 6 the second block has 6 - 4 = 2 columns and copies 8 bytes per row.
            const std::size_t columns = static_cast<std::size_t>(std::min(4, width - 4 * bx));
            for (int r = 0; r < rows; ++r) {
                std::memcpy(rowStart[r] + 16 * static_cast<std::size_t>(bx), &texels[4 * r],
                            4 * columns);
            }
        }
    }
}

}  // namespace

void DecodeBcLevel(std::span<const std::uint8_t> payload, PixelFormat format, BcBlockDecoder decode,
                   int width, int height, CellGrid& grid) {
    // The signs are tested first, so LevelBytes never sees a negative side.
    if (width < 0 || height < 0 || payload.size() < LevelBytes(format, width, height)) {
        throw CommandError("Block data of " + std::to_string(payload.size()) +
                           " bytes does not cover a " + std::to_string(width) + "x" +
                           std::to_string(height) + " level");
    }
    if (FormatInfo(format).blockBytes == 8) {
        walkLevel<8>(payload.data(), width, height, grid, decode);
    } else {
        walkLevel<16>(payload.data(), width, height, grid, decode);
    }
}

}  // namespace texmill
