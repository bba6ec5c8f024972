/*
 * Translates between the stored PTX header bytes and PtxHeader, and reads level records. Parsing
 * checks only that enough bytes are there and keeps the values as stored, so callers test type and
 * depth with IsPtxTypeAndDepth. The writer emits its fields in sequence, and their order and
 * widths must match the offsets the parser reads.
 */
#include "codecs/formats/PtxHeader.h"

#include "util/LittleEndian.h"

namespace texmill {

bool IsPtxTypeAndDepth(std::uint8_t type, std::uint8_t depth) {
    return (type == ptx::kUncompressed || type == ptx::kBlockCompressed) &&
           (depth == ptx::kDepthOpaque || depth == ptx::kDepthWithAlpha);
}

// Does not validate: any type but block-compressed gives plain pixels, and any depth but 32 counts
// as opaque.
PixelFormat PtxFormat(std::uint8_t type, std::uint8_t depth) {
    if (type == ptx::kBlockCompressed) {
        return PtxBlockFormat(depth == ptx::kDepthWithAlpha);
    }
    return PixelFormat::PtxBgra;
}

PtxHeader ParsePtxHeader(std::span<const std::uint8_t> first16) {
    requireBytes(first16, 0, ptx::kTextureHeaderBytes);
    PtxHeader header;
    header.type = readU8(first16, ptx::kType);
    header.depth = readU8(first16, ptx::kDepth);
    header.reserved[0] = readU8(first16, ptx::kReserved);
    header.reserved[1] = readU8(first16, ptx::kReserved + 1);
    header.width = readU32(first16, ptx::kWidth);
    header.height = readU32(first16, ptx::kHeight);
    header.levelCount = readU8(first16, ptx::kLevelCount);
    header.fade.blue = readU8(first16, ptx::kFadeBlue);
    header.fade.green = readU8(first16, ptx::kFadeGreen);
    header.fade.red = readU8(first16, ptx::kFadeRed);
    return header;
}

PtxRecord ParsePtxRecord(std::span<const std::uint8_t> bytes) {
    requireBytes(bytes, 0, ptx::kLevelRecordBytes);
    // The packed size is read as signed, so a negative stored value reaches the caller unchanged.
    return {readU32(bytes, 0), readI32(bytes, 4)};
}

void WritePtxHeader(ptx::Type type, bool hasAlpha, int width, int height, int levels,
                    const FadeColour& fade, ByteSink& sink) {
    sink.writeU8(type);
    sink.writeU8(hasAlpha ? ptx::kDepthWithAlpha : ptx::kDepthOpaque);
    sink.writeU16(0);
    sink.writeU32(static_cast<std::uint32_t>(width));
    sink.writeU32(static_cast<std::uint32_t>(height));
    // Only the low byte survives, so 256 levels would be stored as 0.
    sink.writeU8(static_cast<std::uint8_t>(levels));
    sink.writeU8(fade.blue);
    sink.writeU8(fade.green);
    sink.writeU8(fade.red);
}

}  // namespace texmill
