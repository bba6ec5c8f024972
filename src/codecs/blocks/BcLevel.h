// Decoding a whole level of a block layout whose blocks decode on their own
// (BC4, BC5, BC7) into the grid: one block per
// started 4x4 area, block rows top to bottom and blocks left to right; a
// block that reaches past the right or bottom edge writes only the texels
// inside the image. Every format here writes all four bytes of a cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/formats/PixelFormat.h"
#include "image/CellGrid.h"

namespace texmill {

// What decodes one block of a layout: its 16 texels, rows top to bottom,
// each an R, G, B, A cell word.
using BcBlockDecoder = void (*)(const std::uint8_t* block, std::array<std::uint32_t, 16>& texels);

// Writes rows 1..height, columns 1..width of a level of `format`, 8- or
// 16-byte blocks decoded by `decode`. Throws CommandError when the payload
// is shorter than LevelBytes or a side lies outside the grid.
void DecodeBcLevel(std::span<const std::uint8_t> payload, PixelFormat format, BcBlockDecoder decode,
                   int width, int height, CellGrid& grid);

}  // namespace texmill
