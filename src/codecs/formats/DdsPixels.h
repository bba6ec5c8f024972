// What a DDS file beyond the games' DXT1/DXT3/DXT5 codes holds, from its
// 128-byte header and, after the code "DX10", the 20-byte extension: the
// pixel format of its first image and where that image starts. This is the
// DDS part of the containers' walk (TextureLevels.h); the table in
// DdsPixels.cpp is what a DDS file can hold beyond the games' codes, a row
// per code. These files must start with the "DDS " magic. Read: the DX10
// DXGI codes for BC1-BC3 (as DXT1/DXT3/DXT5), BC4, BC5 (unsigned), BC7,
// R8G8B8A8, B8G8R8A8 and B8G8R8X8, each in its UNORM, sRGB and typeless
// forms, values as stored; the codes ATI1/BC4U and ATI2/BC5U; and legacy
// uncompressed pixels by their masks (RGB, luminance or alpha-only, 8 to 32
// bits).
//
// Cube maps, volume textures and arrays are refused with a message naming
// what the file is, rather than one face or slice passing for the image.
// Unlike the legacy DXT reading, the sides are the whole 32-bit fields, so
// a side of 65536 or more is too big, not wrapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/formats/PixelFormat.h"
#include "codecs/formats/PixelMasks.h"

namespace texmill {

struct DdsPixelLayout {
    PixelFormat format = PixelFormat::Masked;
    PixelMasks masks;  // for Masked
    std::size_t dataOffset = 128;
    bool hasAlpha = false;
};

// Describes the file from its first bytes (up to 148; fewer when the file
// is shorter). Throws DecodeError: HeaderTruncated when the header or the
// extension is cut short, UnsupportedKind naming the cube map, volume,
// array, DXGI code, four-character code or pixel layout it does not read.
DdsPixelLayout DescribeDdsPixels(std::span<const std::uint8_t> firstBytes);

}  // namespace texmill
