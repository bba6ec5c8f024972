// Small PTX and DDS level payloads whose decoded pixels are easy to state:
// flat blocks of one colour (c0 = c1, so every texel takes entry 0) and one
// alpha (a0 = a1 with all codes 0).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace texmill::test {

struct FlatBlock {
    std::uint16_t colour565;
    std::uint8_t alpha;
    // The colour as the grid receives it.
    std::array<int, 3> rgb;
};

// Red, green, blue and white, each with its own alpha.
inline const std::array<FlatBlock, 4> kFlatBlocks = {{
    {0xF800, 10, {248, 0, 0}},
    {0x07E0, 20, {0, 252, 0}},
    {0x001F, 30, {0, 0, 248}},
    {0xFFFF, 40, {248, 252, 248}},
}};

inline std::vector<std::uint8_t> FlatColourBlock(const FlatBlock& flat) {
    const auto lo = static_cast<std::uint8_t>(flat.colour565 & 0xFF);
    const auto hi = static_cast<std::uint8_t>(flat.colour565 >> 8);
    return {lo, hi, lo, hi, 0, 0, 0, 0};
}

inline std::vector<std::uint8_t> FlatAlphaBlock(const FlatBlock& flat) {
    return {flat.alpha, flat.alpha, 0, 0, 0, 0, 0, 0};
}

// Blocks 0..3 of kFlatBlocks in order; with `alpha`, each has an
// interpolated alpha block in front (the DXT5 layout).
inline std::vector<std::uint8_t> FourFlatBlocks(bool alpha) {
    std::vector<std::uint8_t> payload;
    for (const auto& flat : kFlatBlocks) {
        if (alpha) {
            const auto a = FlatAlphaBlock(flat);
            payload.insert(payload.end(), a.begin(), a.end());
        }
        const auto c = FlatColourBlock(flat);
        payload.insert(payload.end(), c.begin(), c.end());
    }
    return payload;
}

}  // namespace texmill::test
