// Decoding of single 4x4 DXT blocks: the 8-byte colour block, the 8-byte
// interpolated alpha block (DXT5 and 32-bit PTX) and the 8-byte explicit
// alpha block (DXT3). Texel k lies in block row k / 4 and column k % 4.
//
// The arithmetic is the one the games' textures were authored against, and
// it differs from most DXT decoders: endpoints are widened by shifting only
// (full intensity reads 248/252/248, not 255), thirds are rounded to the
// nearest integer, and the three-colour mode is taken whenever c0 <= c1 in
// every colour block, also the colour half of DXT3/DXT5 blocks, with entry 3
// equal to entry 2 rather than black or transparent.
#pragma once

#include <array>
#include <cstdint>

namespace texmill {

// Colours as grid cell words (see CellWord.h) whose alpha byte is 0.
using BlockColours = std::array<std::uint32_t, 16>;
using BlockAlphas = std::array<std::uint8_t, 16>;

void DecodeColourBlock(const std::uint8_t* block, BlockColours& colours);
void DecodeAlphaBlock(const std::uint8_t* block, BlockAlphas& alphas);
void DecodeExplicitAlpha(const std::uint8_t* block, BlockAlphas& alphas);

}  // namespace texmill
