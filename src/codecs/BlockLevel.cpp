/*
 * Decodes a whole DXT1, DXT3 or DXT5 level into the grid. DecodeBlockLevel checks the payload size
 * and picks the layout once; decodeLevel then walks the blocks in file order, and put stores each
 * texel in its cell. What differs between layouts sits in the DecodedBlock specialisations, so the
 * walk is written once and has no run-time branch on the layout.
 */
#include "codecs/BlockLevel.h"

#include <algorithm>
#include <string>

#include "codecs/BlockDecoding.h"
#include "codecs/CellWord.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

// Rounds up, so a started block counts: 8 gives 2, 9 gives 3 and 0 gives 0.
int blocksAcross(int side) {
    return (side + 3) / 4;
}

// One decoded block of a layout; texel(k) gives the cell word to store, and
// keepsAlpha says whether the cell's alpha byte must survive (DXT1).
template <BlockLayout Layout>
struct DecodedBlock;

template <>
struct DecodedBlock<BlockLayout::Dxt1> {
    static constexpr std::size_t kBytes = 8;
    // This layout supplies colour only, so the alpha a cell held before the call stays in it.
    static constexpr bool keepsAlpha = true;
    explicit DecodedBlock(const std::uint8_t* block) : colour(block) {}
    std::uint32_t texel(int k) const { return colour.texel(k); }
    ColourPalette colour;
};

template <>
struct DecodedBlock<BlockLayout::Dxt3> {
    static constexpr std::size_t kBytes = 16;
    static constexpr bool keepsAlpha = false;
    explicit DecodedBlock(const std::uint8_t* block) : alpha(block), colour(block + 8) {}
    // The OR works only while the colour word has a zero alpha byte and the alpha word has zero
    // colour bytes. The alpha half comes first in the block, the colour half at byte 8.
    std::uint32_t texel(int k) const { return colour.texel(k) | alpha.texel(k); }
    ExplicitAlpha alpha;
    ColourPalette colour;
};

template <>
struct DecodedBlock<BlockLayout::Dxt5> {
    static constexpr std::size_t kBytes = 16;
    static constexpr bool keepsAlpha = false;
    explicit DecodedBlock(const std::uint8_t* block) : alpha(block), colour(block + 8) {}
    std::uint32_t texel(int k) const { return colour.texel(k) | alpha.texel(k); }
    AlphaPalette alpha;
    ColourPalette colour;
};

template <BlockLayout Layout>
void put(const DecodedBlock<Layout>& decoded, int k, std::uint8_t* cell) {
    if constexpr (DecodedBlock<Layout>::keepsAlpha) {
        StoreCell(cell, (LoadCell(cell) & kCellAlphaMask) | decoded.texel(k));
    } else {
        StoreCell(cell, decoded.texel(k));
    }
}

template <BlockLayout Layout>
void decodeLevel(const std::uint8_t* block, int width, int height, CellGrid& grid) {
    using Block = DecodedBlock<Layout>;
    // A 10x6 level has 3 blocks across, 2 of them whole, and 2 block rows; in DXT1 that takes 48
    // bytes.
    const int blocksWide = blocksAcross(width);
    const int wholeBlocksWide = width / 4;

    for (int top = 0; top < height; top += 4) {
        const int rows = std::min(4, height - top);
        std::uint8_t* rowStart[4] = {};
        for (int r = 0; r < rows; ++r) {
            // The grid counts rows and columns from 1. Row pointers below the image stay null, so
            // the loops must stop at rows.
            rowStart[r] = grid.cells(top + r + 1, 1, width).data();
        }
        int bx = 0;
        // Fast path for blocks that lie wholly inside the image. In a cut-off bottom row it is
        // skipped, bx stays 0 and the loop below takes the entire row.
        if (rows == 4) {
            for (; bx < wholeBlocksWide; ++bx, block += Block::kBytes) {
                const Block decoded(block);
                // Four cells of 4 bytes each: block 2 starts 32 bytes into the row.
                const std::size_t offset = static_cast<std::size_t>(bx) * 16;
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        put<Layout>(decoded, 4 * r + c, rowStart[r] + offset + 4 * c);
                    }
                }
            }
        }
        // Blocks that reach past the right or bottom edge.
        for (; bx < blocksWide; ++bx, block += Block::kBytes) {
            const Block decoded(block);
            // For width 10, block 2 keeps min(4, 10 - 8) = 2 columns. The block pointer still
            // moves on by a full block, as edge blocks are stored whole.
            const int columns = std::min(4, width - 4 * bx);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    put<Layout>(decoded, 4 * r + c, rowStart[r] + 16 * bx + 4 * c);
                }
            }
        }
    }
}

}  // namespace

std::size_t BlockBytes(BlockLayout layout) {
    return FormatInfo(layout).blockBytes;
}

std::size_t BlockLevelSize(BlockLayout layout, int width, int height) {
    return LevelBytes(layout, width, height);
}

void DecodeBlockLevel(std::span<const std::uint8_t> payload, BlockLayout layout, int width,
                      int height, CellGrid& grid) {
    // decodeLevel moves through the payload without bounds checks and relies on this test.
    // Negative sides are caught first, before a size is computed from them.
    if (width < 0 || height < 0 || payload.size() < BlockLevelSize(layout, width, height)) {
        throw CommandError("Block data of " + std::to_string(payload.size()) +
                           " bytes does not cover a " + std::to_string(width) + "x" +
                           std::to_string(height) + " level");
    }
    switch (layout) {
        case BlockLayout::Dxt1:
            decodeLevel<BlockLayout::Dxt1>(payload.data(), width, height, grid);
            break;
        case BlockLayout::Dxt3:
            decodeLevel<BlockLayout::Dxt3>(payload.data(), width, height, grid);
            break;
        case BlockLayout::Dxt5:
            decodeLevel<BlockLayout::Dxt5>(payload.data(), width, height, grid);
            break;
        case PixelFormat::PtxBgra:
            throw CommandError("Plain pixels are no block layout");
    }
}

}  // namespace texmill
