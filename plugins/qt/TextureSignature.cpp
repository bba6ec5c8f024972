/*
 * Tests the bytes for DDS first and PTX second, each test checking the length it needs before
 * reading, so an empty or short buffer comes out as None. All multi-byte fields go through the two
 * little-endian readers.
 */
#include "TextureSignature.h"

namespace texmill::qt {
namespace {

namespace dds {
enum Offset : std::size_t { kMagic = 0, kHeaderSize = 4, kBytesNeeded = 8 };
constexpr std::uint8_t kMagicBytes[] = {'D', 'D', 'S', ' '};
constexpr std::uint32_t kHeaderSizeValue = 124;
}  // namespace dds

namespace ptx {
enum Offset : std::size_t { kType = 0, kDepth = 1, kWidth = 4, kHeight = 8, kHeaderBytes = 24 };
}  // namespace ptx

std::uint32_t le16(const std::uint8_t* bytes, std::size_t at) {
    return bytes[at] | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

// 124 is stored as 7C 00 00 00 and reads back as 124; le16 returns an unsigned 32-bit value, so
// shifting the upper half by 16 cannot touch a sign bit.
std::uint32_t le32(const std::uint8_t* bytes, std::size_t at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

bool isDds(const std::uint8_t* bytes, std::size_t size) {
    if (size < dds::kBytesNeeded) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof dds::kMagicBytes; ++i) {
        if (bytes[dds::kMagic + i] != dds::kMagicBytes[i]) {
            return false;
        }
    }
    return le32(bytes, dds::kHeaderSize) == dds::kHeaderSizeValue;
}

bool isPtx(const std::uint8_t* bytes, std::size_t size) {
    if (size < ptx::kHeaderBytes) {
        return false;
    }
    const std::uint8_t type = bytes[ptx::kType];
    const std::uint8_t depth = bytes[ptx::kDepth];
    // Sides are judged by two bytes each: 65536 reads as 0 and is turned down, 65537 reads as 1
    // and passes.
    return (type == 0 || type == 1) && (depth == 24 || depth == 32) &&
           le16(bytes, ptx::kWidth) != 0 && le16(bytes, ptx::kHeight) != 0;
}

}  // namespace

TextureSignature RecogniseTexture(const std::uint8_t* bytes, std::size_t size) {
    // No input passes both tests: 'D' is 68, and PTX needs 0 or 1 in that byte.
    if (isDds(bytes, size)) {
        return TextureSignature::Dds;
    }
    return isPtx(bytes, size) ? TextureSignature::Ptx : TextureSignature::None;
}

}  // namespace texmill::qt
