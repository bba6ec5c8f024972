// The image in the grid as plain R, G, B, A rows, the form the picture
// measures, the loupe and the compressor work on. An image without
// alpha reads as opaque, whatever the grid's alpha bytes hold.
#pragma once

#include <cstdint>
#include <vector>

#include "image/CellGrid.h"

namespace texmill {

// Rows 1..height, columns 1..width, top row first, packed without padding.
std::vector<std::uint8_t> GridRgba(const CellGrid& grid, int width, int height, bool hasAlpha);

}  // namespace texmill
