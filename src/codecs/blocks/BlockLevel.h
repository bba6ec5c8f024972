// Decoding a whole block-compressed level into the grid. A level holds one
// block per started 4x4 area, block rows top to bottom and blocks left to
// right; a block that reaches past the right or bottom edge writes only the
// texels inside the image. DXT1 levels write R, G and B and keep each cell's
// alpha; DXT3 and DXT5 levels write all four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/formats/PixelFormat.h"
#include "image/CellGrid.h"

namespace texmill {

// Writes rows 1..height, columns 1..width. Throws CommandError when the
// payload is shorter than LevelBytes, a side lies outside the grid or
// the format has no blocks.
void DecodeBlockLevel(std::span<const std::uint8_t> payload, PixelFormat layout, int width,
                      int height, CellGrid& grid);

// The instructions a level is decoded with. All give the same cells;
// DecodeBlockLevel takes the fastest the processor has. Sse2 runs on every
// x86-64 processor; Ssse3 adds byte shuffles; Avx2 decodes two blocks at a
// time; Avx512 decodes four and needs AVX-512 F, BW, VL and VBMI.
enum class BlockDecoder { Sse2, Ssse3, Avx2, Avx512 };

BlockDecoder FastestBlockDecoder();

bool BlockDecoderSupported(BlockDecoder decoder);

// DecodeBlockLevel with a chosen decoder, which the processor must support.
void DecodeBlockLevel(std::span<const std::uint8_t> payload, PixelFormat layout, int width,
                      int height, CellGrid& grid, BlockDecoder decoder);

}  // namespace texmill
