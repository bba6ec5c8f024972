#include "TextureBuilder.h"

#include <algorithm>

#include "LzssPacker.h"

namespace texmill::test {

namespace {

void putU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::vector<std::uint8_t> BuildPtx(const PtxDescription& description,
                                   std::span<const std::uint8_t> levelData) {
    std::vector<std::uint8_t> bytes(24 + levelData.size(), 0);
    bytes[0] = description.type;
    bytes[1] = description.depth;
    putU32(bytes, 4, description.width);
    putU32(bytes, 8, description.height);
    bytes[12] = description.levelCount;
    bytes[13] = description.fade.blue;
    bytes[14] = description.fade.green;
    bytes[15] = description.fade.red;
    putU32(bytes, 16,
           description.payloadSizeField.value_or(static_cast<std::uint32_t>(levelData.size())));
    putU32(bytes, 20, static_cast<std::uint32_t>(description.packedSize));
    std::copy(levelData.begin(), levelData.end(), bytes.begin() + 24);
    return bytes;
}

std::vector<std::uint8_t> BuildPackedPtx(PtxDescription description,
                                         std::span<const std::uint8_t> payload) {
    const std::vector<std::uint8_t> packed = PackLzss(payload);
    description.packedSize = static_cast<std::int32_t>(packed.size());
    description.payloadSizeField = static_cast<std::uint32_t>(payload.size());
    return BuildPtx(description, packed);
}

std::vector<std::uint8_t> BuildDds(const DdsDescription& description,
                                   std::span<const std::uint8_t> blocks) {
    std::vector<std::uint8_t> bytes(128 + blocks.size(), 0);
    bytes[0] = 'D';
    bytes[1] = 'D';
    bytes[2] = 'S';
    bytes[3] = ' ';
    putU32(bytes, 4, 124);
    putU32(bytes, 8, 0x000A1007);  // caps, height, width, pixel format, mip-map count, linear size
    putU32(bytes, 12, description.height);
    putU32(bytes, 16, description.width);
    putU32(bytes, 28, description.mipMapCount);
    putU32(bytes, 76, 32);
    putU32(bytes, 80, 0x4);  // the pixel format is a four-character code
    for (std::size_t i = 0; i < 4 && i < description.code.size(); ++i) {
        bytes[84 + i] = static_cast<std::uint8_t>(description.code[i]);
    }
    putU32(bytes, 108, 0x1000);  // a texture
    std::copy(blocks.begin(), blocks.end(), bytes.begin() + 128);
    return bytes;
}

}  // namespace texmill::test
