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
#include <string>

#include "codecs/CellGrid.h"

namespace texmill {

struct PixelMasks {
    enum class Kind { Colour, Luminance, AlphaOnly };

    Kind kind = Kind::Colour;
    int bitCount = 32;
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;  // 0: no alpha

    bool operator==(const PixelMasks&) const = default;
};

// Why the masks cannot be read ("" when they can): a bit count other than
// 8, 16, 24 or 32, a mask with bits above the bit count or with a gap, no
// mask for the kind's channels.
std::string MaskProblem(const PixelMasks& masks);

// Bytes of a width x height level.
std::size_t MaskedLevelSize(const PixelMasks& masks, int width, int height);

// Writes all four bytes of rows 1..height, columns 1..width. Throws
// CommandError when the masks have a problem, the payload is shorter than
// MaskedLevelSize or a side lies outside the grid.
void DecodeMaskedLevel(std::span<const std::uint8_t> payload, const PixelMasks& masks, int width,
                       int height, CellGrid& grid);

}  // namespace texmill
