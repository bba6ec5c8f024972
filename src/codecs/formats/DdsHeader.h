// The DDS preamble (magic, the 128-byte header and the DX10 extension): its
// field offsets, the one parser of its fields, the games' format codes and
// the one header writer. Which bits of the fields count, and which format a
// file holds beyond the games' codes (DdsPixels.h), is the reading policy's
// choice, made in one place in TextureLevels.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "codecs/formats/PixelFormat.h"
#include "util/ByteSink.h"

namespace texmill {

namespace dds {
enum Offset : std::size_t {
    kMagic = 0,
    kHeaderSize = 4,
    kFlags = 8,
    kHeight = 12,
    kWidth = 16,
    kLinearSize = 20,
    kMipMapCount = 28,
    kPixelFormatSize = 76,
    kPixelFormatFlags = 80,
    kFourCC = 84,
    kCaps = 108,
    kHeaderBytes = 128,
};
// The pixel masks, the second capability word and the DX10 extension that
// follows the 128 bytes after the code "DX10".
enum PixelOffset : std::size_t {
    kBitCount = 88,
    kRedMask = 92,
    kGreenMask = 96,
    kBlueMask = 100,
    kAlphaMask = 104,
    kCaps2 = 112,
    kDxgiFormat = 128,
    kResourceDimension = 132,
    kMiscFlag = 136,
    kArraySize = 140,
    kExtendedHeaderBytes = 148,
};
constexpr std::uint32_t kHeaderSizeValue = 124;
constexpr std::uint32_t kPixelFormatSizeValue = 32;
// Caps, height, width and pixel format: what every reader expects set.
constexpr std::uint32_t kRequiredFlags = 0x1 | 0x2 | 0x4 | 0x1000;
constexpr std::uint32_t kMipMapCountFlag = 0x20000;
constexpr std::uint32_t kLinearSizeFlag = 0x80000;
constexpr std::uint32_t kFourCcFlag = 0x4;
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCapsChain = 0x8 | 0x400000;  // COMPLEX | MIPMAP
}  // namespace dds

// "DDS " at offset 0.
bool HasDdsMagic(std::span<const std::uint8_t> firstBytes);

// The four characters at offsets 84..87, or "" when the span is shorter.
std::string DdsCode(std::span<const std::uint8_t> firstBytes);

// A code as users can read it: unprintable bytes as \xNN.
std::string PrintableCode(std::span<const std::uint8_t> code);

// The format the four-character code names when it is one of the games'
// codes (the `fourCC` of the format table), whatever the pixel-format flags
// and the magic say; nullopt for any other code or bytes too short to say.
// This is how the open command tells a DDS file.
std::optional<PixelFormat> DdsFormat(std::span<const std::uint8_t> firstBytes);

// The fields of the 128-byte preamble the readers and the check look at,
// as stored; the reading policy decides which bits count (the viewer takes
// the low 16 bits of the sides and the low byte of the mip-map count).
struct DdsHeader {
    bool magic = false;
    std::uint32_t headerSize = 0;
    std::uint32_t flags = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t mipMapCount = 0;
    std::uint32_t pixelFormatSize = 0;
    std::uint32_t pixelFormatFlags = 0;
    // The four-character code at offsets 84..87.
    std::array<std::uint8_t, 4> code{};
};

// Reads the fields of `first128`, which must hold at least 128 bytes.
DdsHeader ParseDdsHeader(std::span<const std::uint8_t> first128);

// A standard 128-byte preamble for `levels` levels of a block format:
// header size 124, the flags for caps, sides, pixel format, mip-map count and
// linear size (the first level's bytes), the format's code, and the caps of a
// texture, with those of a mip chain when there are several levels.
void WriteDdsHeader(PixelFormat format, int width, int height, int levels, ByteSink& sink);

}  // namespace texmill
