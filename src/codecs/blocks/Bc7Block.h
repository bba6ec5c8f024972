// Decoding of single 16-byte BC7 blocks, all eight modes exactly as the
// format defines them: partitions into two or three subsets with their
// anchor texels, per-endpoint and shared p-bits, channel rotation, the index
// selection bit of mode 4, and the format's 6-bit interpolation weights.
// A block whose first byte is 0 names no mode; the format reserves it and
// defines every texel as transparent black (0, 0, 0, 0).
#pragma once

#include <array>
#include <cstdint>

namespace texmill {

// Texel k (row k / 4, column k % 4) as a cell word with all four channels.
using Bc7Texels = std::array<std::uint32_t, 16>;

void DecodeBc7Block(const std::uint8_t* block, Bc7Texels& texels);

}  // namespace texmill
