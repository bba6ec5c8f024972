// The fields of the 128-byte DDS preamble (magic and header) that we read:
// height, width, mip-map count and the four-character code. The magic,
// flags, pitch and pixel-format masks are not checked: the code alone says
// how the blocks are laid out. Only the low 16 bits of the sides and the low
// byte of the mip-map count are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace texmill {

namespace dds {
enum Offset : std::size_t {
    kHeight = 12,
    kWidth = 16,
    kMipMapCount = 28,
    kFourCC = 84,
    kHeaderBytes = 128,
};
}  // namespace dds

struct DdsHeader {
    int width = 0;
    int height = 0;
    int mipLevelCount = 0;
};

// Reads the fields of `first128`, which must hold at least 128 bytes.
DdsHeader ParseDdsHeader(std::span<const std::uint8_t> first128);

}  // namespace texmill
