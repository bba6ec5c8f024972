// Decoding of single DXT1, DXT3 and DXT5 blocks by the standard arithmetic
// graphics hardware and the common reference decoders use, for programs
// that want those pixels rather than Texmill's own (BlockDecoding.h):
// - 5:6:5 endpoints widened by bit replication (31 reads 255, not 248);
// - in a DXT1 block, four colours when c0 > c1, with the two in-between
//   colours (2a + b) / 3 and (a + 2b) / 3 of the widened 8-bit values,
//   truncated; otherwise three colours, the midpoint (a + b) / 2 truncated,
//   and index 3 transparent black;
// - the colour half of a DXT3 or DXT5 block always has four colours;
// - DXT3 alpha nibbles widened by replication (n * 17);
// - DXT5 alpha: six values between a0 and a1 in sevenths when a0 > a1,
//   else four in fifths plus 0 and 255, all truncated.
// BC4, BC5 and BC7 need no second reading: Texmill decodes them by the
// standard arithmetic already.
#pragma once

#include <array>
#include <cstdint>

namespace texmill {

// Texel k (row k / 4, column k % 4) as a cell word with all four channels.
using StandardTexels = std::array<std::uint32_t, 16>;

void DecodeStandardDxt1Block(const std::uint8_t* block, StandardTexels& texels);
void DecodeStandardDxt3Block(const std::uint8_t* block, StandardTexels& texels);
void DecodeStandardDxt5Block(const std::uint8_t* block, StandardTexels& texels);

}  // namespace texmill
