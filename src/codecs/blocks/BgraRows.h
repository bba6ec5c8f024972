// Copying an uncompressed PTX level into the grid. The file stores each
// pixel as blue, green, red, alpha, rows top to bottom without padding; the
// grid wants R, G, B, A. The alpha byte is copied for 24-bit textures too,
// as it is what the file holds.
#pragma once

#include <cstdint>
#include <span>

#include "image/CellGrid.h"

namespace texmill {

// Writes rows 1..height, columns 1..width. Throws CommandError when the
// payload is shorter than width * height * 4 bytes.
void CopyBgraLevel(std::span<const std::uint8_t> payload, int width, int height, CellGrid& grid);

}  // namespace texmill
