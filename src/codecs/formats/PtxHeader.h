// The PTX layout: the 16-byte texture header, then per level an 8-byte
// record and the level's bytes; the first 24 bytes hold the header and the
// first (largest) level's record. The one parser of the header and of a
// record, and the one header writer. A PTX file has no signature; type 0 or
// 1 with depth 24 or 32 is all that marks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/formats/PixelFormat.h"
#include "image/FadeColour.h"
#include "util/ByteSink.h"

namespace texmill {

namespace ptx {
enum Offset : std::size_t {
    kType = 0,
    kDepth = 1,
    kReserved = 2,
    kWidth = 4,
    kHeight = 8,
    kLevelCount = 12,
    kFadeBlue = 13,
    kFadeGreen = 14,
    kFadeRed = 15,
    kTextureHeaderBytes = 16,
    kHeaderBytes = 24,
    // Each level's record: the payload size, then the packed size, 4 bytes
    // each (ParsePtxRecord); the first level's record is bytes 16..23.
    kLevelRecordBytes = 8,
};

enum Type : std::uint8_t { kUncompressed = 0, kBlockCompressed = 1 };
enum Depth : std::uint8_t { kDepthOpaque = 24, kDepthWithAlpha = 32 };
}  // namespace ptx

bool IsPtxTypeAndDepth(std::uint8_t type, std::uint8_t depth);
// The format a PTX type and depth mark: DXT5 blocks with depth 32, DXT1
// blocks with 24, plain pixels for type 0.
PixelFormat PtxFormat(std::uint8_t type, std::uint8_t depth);

// The 16-byte texture header, every field as stored; the reading policy
// decides which bits count (the viewer takes the low 16 bits of the sides).
struct PtxHeader {
    std::uint8_t type = 0;
    std::uint8_t depth = 0;
    // Bytes 2 and 3, which writers store as 0.
    std::uint8_t reserved[2] = {0, 0};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t levelCount = 0;
    FadeColour fade;

    bool hasAlpha() const { return depth == ptx::kDepthWithAlpha; }
    PixelFormat format() const { return PtxFormat(type, depth); }
};

// A level's 8-byte record: the bytes the level holds unpacked, and the
// length of its LZSS stream, 0 when it is stored as is.
struct PtxRecord {
    std::uint32_t payloadSize = 0;
    std::int32_t packedSize = 0;
};

// Writes the 16-byte header the writers share: the type, depth 32 with alpha
// or 24 without, two reserved 0 bytes, the sides as 32-bit numbers, the level
// count (its low byte) and the fade colour as blue, green, red.
void WritePtxHeader(ptx::Type type, bool hasAlpha, int width, int height, int levels,
                    const FadeColour& fade, ByteSink& sink);

// Reads the fields of `first16`, which must hold at least 16 bytes.
PtxHeader ParsePtxHeader(std::span<const std::uint8_t> first16);
// Reads a record from `bytes`, which must hold at least 8.
PtxRecord ParsePtxRecord(std::span<const std::uint8_t> bytes);

}  // namespace texmill
