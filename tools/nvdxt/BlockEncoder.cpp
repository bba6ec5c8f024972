/*
 * Lays out a block's bytes by format, handing each half to its own encoder, and separately
 * normalises the endpoint order of a finished colour block.
 */
#include "nvdxt/BlockEncoder.h"

#include <cstring>

#include "nvdxt/AlphaEncoder.h"
#include "nvdxt/ColourEncoder.h"

namespace texmill::dxt {

void OrderColourEndpoints(std::uint8_t* colour) {
    const unsigned c0 = colour[0] | colour[1] << 8;
    const unsigned c1 = colour[2] | colour[3] << 8;
    if (c0 == c1) {
        // Equal endpoints make all four entries the same colour, so clearing the indices loses
        // nothing.
        std::memset(colour + 4, 0, 4);
    } else if (c0 < c1) {
        std::uint8_t endpoints[4] = {colour[2], colour[3], colour[0], colour[1]};
        std::memcpy(colour, endpoints, 4);
        // Flipping the low bit of every 2-bit index swaps 0 with 1 and 2 with 3.
        for (int i = 4; i < 8; ++i) {
            // Each byte holds four indices: 0xE4, indices 0, 1, 2, 3 from the low bits up, becomes
            // 0xB1, which is 1, 0, 3, 2.
            colour[i] ^= 0x55;
        }
    }
}

void EncodeBlock(const BlockTexels& texels, const EncodeOptions& options, std::uint8_t* out) {
    std::uint8_t* colour = out;
    if (options.format == BlockFormat::Dxt5) {
        EncodeAlphaBlock(texels, options.quality, out);
        colour = out + 8;
    }
    EncodeColourBlock(texels, options.quality, options.format, colour);
}

}  // namespace texmill::dxt
