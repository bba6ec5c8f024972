#include "nvdxt/BlockEncoder.h"

#include <squish.h>

#include <cstring>

#include "nvdxt/ColourRefine.h"
#include "nvdxt/FlatColour.h"
#include "nvdxt/StbDxt.h"

namespace texmill::dxt {

namespace {

bool isFlatColour(const std::uint8_t* texels) {
    for (int k = 1; k < 16; ++k) {
        if (std::memcmp(texels, texels + 4 * k, 3) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void OrderColourEndpoints(std::uint8_t* colour) {
    const unsigned c0 = colour[0] | colour[1] << 8;
    const unsigned c1 = colour[2] | colour[3] << 8;
    if (c0 == c1) {
        std::memset(colour + 4, 0, 4);
    } else if (c0 < c1) {
        std::uint8_t endpoints[4] = {colour[2], colour[3], colour[0], colour[1]};
        std::memcpy(colour, endpoints, 4);
        // Flipping the low bit of every 2-bit index swaps 0 with 1 and 2 with 3.
        for (int i = 4; i < 8; ++i) {
            colour[i] ^= 0x55;
        }
    }
}

void EncodeDxt5Block(const std::uint8_t* texels, const EncodeOptions& options, std::uint8_t* out) {
    if (options.fit == ColourFit::Cluster) {
        squish::Compress(texels, out, squish::kDxt5 | squish::kColourClusterFit);
    } else {
        CompressStbBlock(texels, out);
    }
    if (options.flatTable && isFlatColour(texels)) {
        EncodeFlatColour(texels[0], texels[1], texels[2], out + 8);
    } else if (options.refine) {
        RefineColourBlock(texels, out + 8);
    }
    OrderColourEndpoints(out + 8);
}

}  // namespace texmill::dxt
