// One 4 x 4 block to DXT1 (8 bytes: the colour block) or DXT5 (16 bytes: the
// interpolated alpha block, then the colour block). Texels past the right or
// bottom edge of a level repeat the edge pixels, so that a decoder's dropped
// texels lie close to the kept ones, but they count for nothing in the fit.
// Every four-colour block leaves here with c0 > c1, or with c0 == c1 and all
// indices 0, so that it reads the same in the viewer, which switches to
// three-colour mode whenever c0 <= c1, as in decoders that always use four
// colours. DXT1 also writes three-colour blocks, c0 <= c1 with indices 0 to
// 2 alone, which both readings take as three colours.
#pragma once

#include <cstdint>

#include "image/MipFilter.h"

namespace texmill::dxt {

// How hard the encoder searches: Fast fits a line and refines it in both
// readings' arithmetic; Normal (the default) adds a cluster fit near that
// fit; Best runs a cluster fit over every ordering of the texels along the
// principal axis.
enum class Quality { Fast, Normal, Best };

enum class BlockFormat { Dxt1, Dxt5 };

struct EncodeOptions {
    Quality quality = Quality::Normal;
    BlockFormat format = BlockFormat::Dxt5;
    // How the chain's levels are averaged before their blocks are encoded.
    MipFilter mipFilter = MipFilter::Stored;
    // Above 0: the PSNR in dB each level may lose so that its blocks pack
    // smaller (PackFriendly.h).
    double packLossDb = 0;
};

constexpr int BlockBytes(BlockFormat format) {
    return format == BlockFormat::Dxt1 ? 8 : 16;
}

// The 16 pixels of a block as R, G, B, A row by row, and which of them lie
// inside the level.
struct BlockTexels {
    std::uint8_t rgba[64];
    bool inside[16];
};

// Writes BlockBytes(options.format) bytes to `out`.
void EncodeBlock(const BlockTexels& texels, const EncodeOptions& options, std::uint8_t* out);

// Rewrites an 8-byte colour block into the form above without changing what a
// four-colour decoder reads: c0 < c1 swaps the endpoints and flips indices
// 0<->1 and 2<->3; c0 == c1 sets every index to 0.
void OrderColourEndpoints(std::uint8_t* colour);

}  // namespace texmill::dxt
