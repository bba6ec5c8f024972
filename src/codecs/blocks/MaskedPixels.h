// Uncompressed pixels described by bit masks, as legacy DDS files store
// them: 8, 16, 24 or 32 bits a pixel (little-endian), rows of whole bytes
// without padding, and a mask per channel. Each channel's bits are widened
// to 8 bits as floor(value * 255 / largest), the reading other DDS decoders
// give 5-, 6- and 4-bit channels, so 0 stays 0 and a full channel reads 255.
// A grey (luminance) format takes its value from the red mask for R, G and
// B; an alpha-only format has colour 0; a format without an alpha mask has
// alpha 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/formats/PixelMasks.h"
#include "image/CellGrid.h"

namespace texmill {

// Writes all four bytes of rows 1..height, columns 1..width. Throws
// CommandError when the masks have a problem, the payload is shorter than
// MaskedLevelSize or a side lies outside the grid.
void DecodeMaskedLevel(std::span<const std::uint8_t> payload, const PixelMasks& masks, int width,
                       int height, CellGrid& grid);

}  // namespace texmill
