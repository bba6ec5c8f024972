// One 4 x 4 block to 16 bytes of DXT5: the interpolated alpha block, then
// the colour block. The colour fit comes from stb_dxt (fast, the default) or
// libsquish's cluster fit (slow, a little better); a block of one colour
// takes the endpoint table of FlatColour.h instead. Every colour block leaves
// here with c0 > c1, or with c0 == c1 and all indices 0, so that it reads the
// same in the viewer, which switches to three-colour mode whenever c0 <= c1,
// as in decoders that always use four colours.
#pragma once

#include <cstdint>

namespace texmill::dxt {

enum class ColourFit { Fast, Cluster };

struct EncodeOptions {
    ColourFit fit = ColourFit::Fast;
    // Off only to measure what each is worth.
    bool flatTable = true;
    bool refine = true;
};

// `texels` holds 16 pixels of R, G, B, A, row by row; `out` receives 16 bytes.
void EncodeDxt5Block(const std::uint8_t* texels, const EncodeOptions& options, std::uint8_t* out);

// Rewrites an 8-byte colour block into the form above without changing what a
// four-colour decoder reads: c0 < c1 swaps the endpoints and flips indices
// 0<->1 and 2<->3; c0 == c1 sets every index to 0.
void OrderColourEndpoints(std::uint8_t* colour);

}  // namespace texmill::dxt
