// What a DDS file beyond the legacy DXT1/DXT3/DXT5 codes holds, from its
// 128-byte header and, after the code "DX10", the 20-byte extension: the
// pixel format of its first image and where that image starts. These files
// must start with the "DDS " magic. Read: the DX10 DXGI codes for BC1-BC3
// (as DXT1/DXT3/DXT5), BC4, BC5 (unsigned), BC7, R8G8B8A8, B8G8R8A8 and
// B8G8R8X8, each in its UNORM, sRGB and typeless forms, values as stored;
// the codes ATI1/BC4U and ATI2/BC5U; and legacy uncompressed pixels by
// their masks (RGB, luminance or alpha-only, 8 to 32 bits).
//
// Cube maps, volume textures and arrays are refused with a message naming
// what the file is, rather than one face or slice passing for the image.
// Unlike the legacy DXT reading, the sides are the whole 32-bit fields, so
// a side of 65536 or more is too big, not wrapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "codecs/MaskedPixels.h"

namespace texmill {

namespace dds {
enum PixelOffset : std::size_t {
    kBitCount = 88,
    kRedMask = 92,
    kGreenMask = 96,
    kBlueMask = 100,
    kAlphaMask = 104,
    kCaps2 = 112,
    // The DX10 extension after the 128-byte header.
    kDxgiFormat = 128,
    kResourceDimension = 132,
    kMiscFlag = 136,
    kArraySize = 140,
    kExtendedHeaderBytes = 148,
};
}  // namespace dds

enum class DdsPixels { Dxt1, Dxt3, Dxt5, Bc4, Bc5, Bc7, Masked };

struct DdsPixelLayout {
    DdsPixels pixels = DdsPixels::Masked;
    PixelMasks masks;  // for Masked
    std::size_t dataOffset = 128;
    bool hasAlpha = false;
};

// Describes the file from its first bytes (up to 148; fewer when the file
// is shorter). Throws DecodeError: HeaderTruncated when the header or the
// extension is cut short, UnsupportedKind naming the cube map, volume,
// array, DXGI code, four-character code or pixel layout it does not read.
DdsPixelLayout DescribeDdsPixels(std::span<const std::uint8_t> firstBytes);

// Bytes of a width x height image in this format.
std::size_t DdsImageSize(const DdsPixelLayout& format, int width, int height);

// "BC7", "BC4", "DXT1", "uncompressed": the format as messages name it.
std::string DdsPixelsName(DdsPixels pixels);

}  // namespace texmill
