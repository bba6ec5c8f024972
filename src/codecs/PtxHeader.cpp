/*
 * Converts between the leading bytes of a PTX file and their fields. ParsePtxHeader reads the
 * texture header and the first level's record together, while WritePtxHeader writes the texture
 * header alone and leaves each level's record to its caller.
 */
#include "codecs/PtxHeader.h"

#include "util/LittleEndian.h"

namespace texmill {

bool IsPtxTypeAndDepth(std::uint8_t type, std::uint8_t depth) {
    return (type == ptx::kUncompressed || type == ptx::kBlockCompressed) &&
           (depth == ptx::kDepthOpaque || depth == ptx::kDepthWithAlpha);
}

// Reports no invalid pair: a type other than block-compressed gives plain BGRA, and a block depth
// other than 32 counts as opaque. IsPtxTypeAndDepth is the test for that.
PixelFormat PtxFormat(std::uint8_t type, std::uint8_t depth) {
    if (type == ptx::kBlockCompressed) {
        return PtxBlockFormat(depth == ptx::kDepthWithAlpha);
    }
    return PixelFormat::PtxBgra;
}

// Four bytes per pixel whatever the depth.
std::size_t PtxHeader::payloadSize() const {
    return LevelBytes(format(), width, height);
}

PtxHeader ParsePtxHeader(std::span<const std::uint8_t> first24) {
    // Comes first because the reads below reach up to byte 24.
    requireBytes(first24, 0, ptx::kHeaderBytes);
    PtxHeader header;
    header.blockCompressed = readU8(first24, ptx::kType) == ptx::kBlockCompressed;
    header.hasAlpha = readU8(first24, ptx::kDepth) == ptx::kDepthWithAlpha;
    header.width = readU16(first24, ptx::kWidth);
    header.height = readU16(first24, ptx::kHeight);
    header.levelCount = readU8(first24, ptx::kLevelCount);
    header.fade.blue = readU8(first24, ptx::kFadeBlue);
    header.fade.green = readU8(first24, ptx::kFadeGreen);
    header.fade.red = readU8(first24, ptx::kFadeRed);
    header.packedSize = readI32(first24, ptx::kLevelPackedSize);
    return header;
}

void WritePtxHeader(ptx::Type type, bool hasAlpha, int width, int height, int levels,
                    const FadeColour& fade, ByteSink& sink) {
    sink.writeU8(type);
    sink.writeU8(hasAlpha ? ptx::kDepthWithAlpha : ptx::kDepthOpaque);
    // Fills bytes 2 and 3 so that the width starts at offset 4, where ParsePtxHeader reads it.
    sink.writeU16(0);
    sink.writeU32(static_cast<std::uint32_t>(width));
    sink.writeU32(static_cast<std::uint32_t>(height));
    sink.writeU8(static_cast<std::uint8_t>(levels));
    sink.writeU8(fade.blue);
    sink.writeU8(fade.green);
    sink.writeU8(fade.red);
}

}  // namespace texmill
