// Decoding a whole BC4, BC5 or BC7 level into the grid: one block per
// started 4x4 area, block rows top to bottom and blocks left to right; a
// block that reaches past the right or bottom edge writes only the texels
// inside the image. Every format here writes all four bytes of a cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/CellGrid.h"

namespace texmill {

enum class BcFormat { Bc4, Bc5, Bc7 };

// 8 bytes a BC4 block, 16 a BC5 or BC7 block.
std::size_t BcBlockBytes(BcFormat format);

// Bytes of a width x height level: ceil(w / 4) * ceil(h / 4) blocks.
std::size_t BcLevelSize(BcFormat format, int width, int height);

// Writes rows 1..height, columns 1..width. Throws CommandError when the
// payload is shorter than BcLevelSize or a side lies outside the grid.
void DecodeBcLevel(std::span<const std::uint8_t> payload, BcFormat format, int width, int height,
                   CellGrid& grid);

}  // namespace texmill
