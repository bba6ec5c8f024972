// The DDS file of a DXT1 or DXT5 chain: the 128-byte preamble ("DDS " and
// the 124-byte header) and the blocks of every level, largest first. The
// header says what common readers look for: sides, the first level's byte
// count as the linear size, the level count, the "DXT1" or "DXT5" code, and
// the caps of a mip-mapped texture. Everything is little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nvdxt/BlockEncoder.h"
#include "util/ByteSink.h"

namespace texmill::dxt {

namespace dds_out {
enum : std::uint32_t {
    kMagic = 0x20534444,  // "DDS "
    kHeaderSize = 124,
    kPixelFormatSize = 32,
    kFlagCaps = 0x1,
    kFlagHeight = 0x2,
    kFlagWidth = 0x4,
    kFlagPixelFormat = 0x1000,
    kFlagMipMapCount = 0x20000,
    kFlagLinearSize = 0x80000,
    kPixelFourCC = 0x4,
    kFourCCDxt1 = 0x31545844,  // "DXT1"
    kFourCCDxt5 = 0x35545844,  // "DXT5"
    kCapsComplex = 0x8,
    kCapsTexture = 0x1000,
    kCapsMipMap = 0x400000,
};
}  // namespace dds_out

void WriteDxtDds(BlockFormat format, int width, int height,
                 std::span<const std::vector<std::uint8_t>> levels, ByteSink& sink);

}  // namespace texmill::dxt
