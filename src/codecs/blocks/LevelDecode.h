// Decoding one stored level into the grid, whatever its pixel format: the
// one place that picks a format's decoder. Each decoder writes rows
// 1..height, columns 1..width; DXT1 blocks keep each cell's alpha, every
// other format writes all four bytes of a cell.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/blocks/MaskedPixels.h"
#include "codecs/formats/PixelFormat.h"
#include "image/CellGrid.h"

namespace texmill {

// `masks` describe PixelFormat::Masked pixels and are not used otherwise.
// Throws CommandError when the payload does not cover the level or a side
// lies outside the grid.
void DecodeLevel(std::span<const std::uint8_t> payload, PixelFormat format, const PixelMasks& masks,
                 int width, int height, CellGrid& grid);

}  // namespace texmill
