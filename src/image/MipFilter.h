// How a mip level's colour is averaged from the level above. The writers
// average the stored values by default, as they always have, so that files
// saved before stay byte for byte the same. Linear averages colour in
// linear light: each sRGB value is decoded, the values averaged, the mean
// encoded again and rounded to the nearest byte, so that fine detail keeps
// its brightness as it shrinks (one-pixel black and white stripes become
// 188, where the stored values give 128). Alpha is a coverage, not a
// colour, and is averaged as stored either way.
#pragma once

#include <cstdint>

#include "util/NameTable.h"

namespace texmill {

enum class MipFilter { Stored, Linear };

// What the command lines call them, in the order their messages list them.
inline constexpr NameTable<MipFilter, 2> kMipFilterNames = {{
    {MipFilter::Stored, "stored"},
    {MipFilter::Linear, "linear"},
}};

// The sRGB value `stored` in linear light, 0 to 1.
float SrgbToLinear(std::uint8_t stored);

// The sRGB byte nearest to linear value `linear` (0 to 1), found exactly by
// the thresholds between neighbouring bytes rather than by a power.
std::uint8_t LinearToSrgb(float linear);

}  // namespace texmill
