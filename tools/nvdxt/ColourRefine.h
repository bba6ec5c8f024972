// A finishing pass over a colour block from the fast fit, aimed at the two
// ways our files are read: the viewer widens endpoints by shifting alone and
// rounds thirds, common decoders repeat the top bits and truncate. The fit
// picks its indices by projecting onto a line and rounds its endpoints once;
// here each texel takes the palette entry that misses least under both
// readings, and then each channel's endpoint pair is moved at most one step
// from where it was to the pair that misses least for those indices, counting
// every entry exactly as each decoder computes it. Channels are independent
// once the indices are fixed, so the search is three small ones, not one
// large one. A squared miss under the common reading counts eight times one
// under the viewer's: the two part by up to 7 levels near full intensity,
// and the common reading, being exact there, would lose more than the viewer
// gains (measured on photographs, gradients and artwork: lighter weights
// cost the common reading up to 1.5 dB).
#pragma once

#include <cstdint>

namespace texmill::dxt {

// Weights of a squared miss under each reading.
constexpr int kRepeatingWeight = 8;
constexpr int kShiftingWeight = 1;

// `texels` are the block's 16 R, G, B, A pixels; `colour` the 8-byte colour
// block to improve in place (any endpoint order).
void RefineColourBlock(const std::uint8_t* texels, std::uint8_t* colour);

}  // namespace texmill::dxt
