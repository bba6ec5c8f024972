// Decoding one stored level into the grid, whatever its pixel format: the
// one place that picks a format's decoder. Each decoder writes rows
// 1..height, columns 1..width; DXT1 blocks keep each cell's alpha, every
// other format writes all four bytes of a cell.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/blocks/MaskedPixels.h"
#include "codecs/formats/PixelFormat.h"
#include "image/CellGrid.h"
#include "util/NameTable.h"

namespace texmill {

// How DXT1, DXT3 and DXT5 blocks become pixels; every other format reads
// the same either way.
enum class BlockReading {
    // Texmill's own arithmetic (BlockDecoding.h): what the window shows and
    // the programs write unless told otherwise.
    Texmill,
    // The standard arithmetic of StandardBlocks.h, as graphics hardware
    // decodes the blocks. Its DXT1 blocks write all four bytes.
    Standard,
};

// What the command lines call them, in the order their messages list them.
inline constexpr NameTable<BlockReading, 2> kBlockReadingNames = {{
    {BlockReading::Texmill, "texmill"},
    {BlockReading::Standard, "standard"},
}};

// Whether the two readings can give different pixels for `format`.
constexpr bool ReadsTwoWays(PixelFormat format) {
    return format == PixelFormat::Dxt1 || format == PixelFormat::Dxt3 ||
           format == PixelFormat::Dxt5;
}

// `masks` describe PixelFormat::Masked pixels and are not used otherwise.
// Throws CommandError when the payload does not cover the level or a side
// lies outside the grid.
void DecodeLevel(std::span<const std::uint8_t> payload, PixelFormat format, const PixelMasks& masks,
                 int width, int height, CellGrid& grid,
                 BlockReading reading = BlockReading::Texmill);

}  // namespace texmill
