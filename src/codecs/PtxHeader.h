// The first 24 bytes of a PTX file: the 16-byte texture header and the
// 8-byte record of the first (largest) level. Only the low 16 bits of width
// and height are read, the level count is kept for display only, and the
// level's payload-size field is ignored: the payload size follows from the
// image's size and kind. A PTX file has no signature; type 0 or 1 with depth
// 24 or 32 is all that marks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/FadeColour.h"
#include "codecs/PixelFormat.h"
#include "util/ByteSink.h"

namespace texmill {

namespace ptx {
enum Offset : std::size_t {
    kType = 0,
    kDepth = 1,
    kWidth = 4,
    kHeight = 8,
    kLevelCount = 12,
    kFadeBlue = 13,
    kFadeGreen = 14,
    kFadeRed = 15,
    kTextureHeaderBytes = 16,
    kLevelPayloadSize = 16,
    kLevelPackedSize = 20,
    kHeaderBytes = 24,
};

enum Type : std::uint8_t { kUncompressed = 0, kBlockCompressed = 1 };
enum Depth : std::uint8_t { kDepthOpaque = 24, kDepthWithAlpha = 32 };
}  // namespace ptx

bool IsPtxTypeAndDepth(std::uint8_t type, std::uint8_t depth);
// The format a PTX type and depth mark: DXT5 blocks with depth 32, DXT1
// blocks with 24, plain pixels for type 0.
PixelFormat PtxFormat(std::uint8_t type, std::uint8_t depth);

struct PtxHeader {
    bool blockCompressed = false;
    bool hasAlpha = false;
    int width = 0;
    int height = 0;
    int levelCount = 0;
    FadeColour fade;
    // 0 when the level is stored as is, else the length of its LZSS stream.
    std::int32_t packedSize = 0;

    PixelFormat format() const {
        return blockCompressed ? PtxBlockFormat(hasAlpha) : PixelFormat::PtxBgra;
    }
    // Bytes of the first level once unpacked.
    std::size_t payloadSize() const;
};

// Writes the 16-byte header the writers share: the type, depth 32 with alpha
// or 24 without, two reserved 0 bytes, the sides as 32-bit numbers, the level
// count (its low byte) and the fade colour as blue, green, red.
void WritePtxHeader(ptx::Type type, bool hasAlpha, int width, int height, int levels,
                    const FadeColour& fade, ByteSink& sink);

// Reads the fields of `first24`, which must hold at least 24 bytes.
PtxHeader ParsePtxHeader(std::span<const std::uint8_t> first24);

}  // namespace texmill
