// Decoding a block-compressed level four blocks at a time with AVX-512
// (F, BW, VL and VBMI), the level decoder's fastest path. Each block takes
// one 128-bit lane, so a texel row of four neighbouring blocks is one
// 64-byte register and one store. The arithmetic is the one of
// BlockDecoding.h; the byte masks of AVX-512 write DXT1 colours beside each
// cell's own alpha without reading the grid, and let the blocks past the
// right edge go through the same code.
#pragma once

#include <cstdint>

#include "codecs/formats/PixelFormat.h"
#include "image/CellGrid.h"

namespace texmill {

// Whether the processor has every instruction DecodeBlockGroups uses.
bool HasBlockGroupInstructions();

// Writes rows 1..height, columns 1..width of the grid from a level of
// `Layout` blocks (DXT1, DXT3 or DXT5) that the caller has checked to be
// complete.
template <PixelFormat Layout>
void DecodeBlockGroups(const std::uint8_t* blocks, int width, int height, CellGrid& grid);

extern template void DecodeBlockGroups<PixelFormat::Dxt1>(const std::uint8_t*, int, int, CellGrid&);
extern template void DecodeBlockGroups<PixelFormat::Dxt3>(const std::uint8_t*, int, int, CellGrid&);
extern template void DecodeBlockGroups<PixelFormat::Dxt5>(const std::uint8_t*, int, int, CellGrid&);

}  // namespace texmill
