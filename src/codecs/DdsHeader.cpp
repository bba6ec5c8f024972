/*
 * Requires all 128 bytes up front, then copies three fields from fixed offsets without judging
 * them, so zero sides pass through.
 */
#include "codecs/DdsHeader.h"

#include "util/LittleEndian.h"

namespace texmill {

DdsHeader ParseDdsHeader(std::span<const std::uint8_t> first128) {
    requireBytes(first128, 0, dds::kHeaderBytes);
    DdsHeader header;
    header.height = readU16(first128, dds::kHeight);
    header.width = readU16(first128, dds::kWidth);
    header.mipLevelCount = readU8(first128, dds::kMipMapCount);
    return header;
}

}  // namespace texmill
