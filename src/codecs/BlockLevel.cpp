#include "codecs/BlockLevel.h"

#include <algorithm>
#include <string>

#include "codecs/BlockDecoding.h"
#include "codecs/CellWord.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

int blocksAcross(int side) {
    return (side + 3) / 4;
}

// The cell words of one block, with the alpha decided by the layout: DXT1
// texels keep the alpha already in the cell.
template <BlockLayout Layout>
struct BlockTexels {
    BlockColours colours;
    BlockAlphas alphas;

    void decode(const std::uint8_t* block) {
        if constexpr (Layout == BlockLayout::Dxt1) {
            DecodeColourBlock(block, colours);
        } else {
            if constexpr (Layout == BlockLayout::Dxt5) {
                DecodeAlphaBlock(block, alphas);
            } else {
                DecodeExplicitAlpha(block, alphas);
            }
            DecodeColourBlock(block + 8, colours);
        }
    }

    void put(std::uint8_t* cell, int k) const {
        if constexpr (Layout == BlockLayout::Dxt1) {
            StoreCell(cell, (LoadCell(cell) & kCellAlphaMask) | colours[k]);
        } else {
            StoreCell(cell, colours[k] | CellAlpha(alphas[k]));
        }
    }
};

template <BlockLayout Layout>
void decodeLevel(const std::uint8_t* block, int width, int height, CellGrid& grid) {
    constexpr std::size_t kBlockBytes = Layout == BlockLayout::Dxt1 ? 8 : 16;
    const int blocksWide = blocksAcross(width);
    const int fullBlocksWide = width / 4;
    BlockTexels<Layout> texels;

    for (int top = 0; top < height; top += 4) {
        const int rows = std::min(4, height - top);
        std::uint8_t* rowStart[4] = {};
        for (int r = 0; r < rows; ++r) {
            rowStart[r] = grid.cells(top + r + 1, 1, width).data();
        }
        for (int bx = 0; bx < blocksWide; ++bx, block += kBlockBytes) {
            texels.decode(block);
            const std::size_t offset = static_cast<std::size_t>(bx) * 4 * CellGrid::kCellBytes;
            if (rows == 4 && bx < fullBlocksWide) {
                for (int r = 0; r < 4; ++r) {
                    std::uint8_t* cell = rowStart[r] + offset;
                    texels.put(cell, 4 * r);
                    texels.put(cell + 4, 4 * r + 1);
                    texels.put(cell + 8, 4 * r + 2);
                    texels.put(cell + 12, 4 * r + 3);
                }
                continue;
            }
            const int columns = std::min(4, width - 4 * bx);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    texels.put(rowStart[r] + offset + 4 * c, 4 * r + c);
                }
            }
        }
    }
}

}  // namespace

std::size_t BlockBytes(BlockLayout layout) {
    return layout == BlockLayout::Dxt1 ? 8 : 16;
}

std::size_t BlockLevelSize(BlockLayout layout, int width, int height) {
    return static_cast<std::size_t>(blocksAcross(width)) *
           static_cast<std::size_t>(blocksAcross(height)) * BlockBytes(layout);
}

void DecodeBlockLevel(std::span<const std::uint8_t> payload, BlockLayout layout, int width,
                      int height, CellGrid& grid) {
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
    }
}

}  // namespace texmill
