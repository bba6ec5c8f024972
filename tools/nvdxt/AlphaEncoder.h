// The interpolated alpha half of a DXT5 block. Both of its modes are tried:
// eight values between two endpoints (a0 > a1), and six between them with 0
// and 255 beside (a0 <= a1), which keeps the hard edges of cut-outs exact
// while the soft texels share the rest. Each texel takes the code that
// misses least, counted in the viewer's arithmetic (sevenths and fifths
// rounded to nearest) and in the common one (truncated) alike; the
// endpoints start at the extremes of the texels inside the level and are
// searched a few steps around them, further at higher quality.
#pragma once

#include <cstdint>

#include "nvdxt/BlockEncoder.h"

namespace texmill::dxt {

// The 8-byte alpha block of `texels`.
void EncodeAlphaBlock(const BlockTexels& texels, Quality quality, std::uint8_t* alpha);

}  // namespace texmill::dxt
