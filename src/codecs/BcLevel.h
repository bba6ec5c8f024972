// Decoding a whole BC4, BC5 or BC7 level into the grid: one block per
// started 4x4 area, block rows top to bottom and blocks left to right; a
// block that reaches past the right or bottom edge writes only the texels
// inside the image. Every format here writes all four bytes of a cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/CellGrid.h"
#include "codecs/PixelFormat.h"

namespace texmill {

// Writes rows 1..height, columns 1..width of a BC4, BC5 or BC7 level.
// Throws CommandError when the payload is shorter than LevelBytes, a side
// lies outside the grid or the format is another.
void DecodeBcLevel(std::span<const std::uint8_t> payload, PixelFormat format, int width, int height,
                   CellGrid& grid);

}  // namespace texmill
