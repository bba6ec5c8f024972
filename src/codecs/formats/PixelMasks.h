// Uncompressed pixels described by bit masks, as legacy DDS files store
// them: 8, 16, 24 or 32 bits a pixel (little-endian), rows of whole bytes
// without padding, and a mask per channel. This is the description a DDS
// header gives and the walk sizes levels by; MaskedPixels.h decodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/formats/PixelFormat.h"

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

// Bytes of a width x height level of `format` (masked pixels by `masks`,
// which other formats ignore).
std::size_t StoredLevelBytes(PixelFormat format, const PixelMasks& masks, int width, int height);

}  // namespace texmill
