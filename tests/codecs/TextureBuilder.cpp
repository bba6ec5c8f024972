/*
 * Lays out whole PTX and DDS files in memory, so tests can feed the readers exact bytes. Each
 * layout starts as a zero-filled buffer of the final size; header fields go in at fixed offsets
 * and the data is copied in behind them, so a field left unwritten reads as 0. Fields are not
 * checked against the data, which lets a test describe a file that contradicts itself. The packed
 * PTX builder packs its payload, then goes through the plain one.
 */
#include "TextureBuilder.h"

#include <algorithm>

#include "LzssPacker.h"

namespace texmill::test {

namespace {

// Stores the value low byte first whatever the host's byte order: 0x000A1007 becomes 07 10 0A 00.
// The buffer must already reach offset + 4.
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
    // A given value wins even when it is 0; only an unset one falls back to the data's length.
    putU32(bytes, 16,
           description.payloadSizeField.value_or(static_cast<std::uint32_t>(levelData.size())));
    putU32(bytes, 20, static_cast<std::uint32_t>(description.packedSize));
    std::copy(levelData.begin(), levelData.end(), bytes.begin() + 24);
    return bytes;
}

std::vector<std::uint8_t> BuildPackedPtx(PtxDescription description,
                                         std::span<const std::uint8_t> payload) {
    const std::vector<std::uint8_t> packed = PackLzss(payload);
    // Both sizes are overwritten here, so values the caller set for them have no effect.
    description.packedSize = static_cast<std::int32_t>(packed.size());
    description.payloadSizeField = static_cast<std::uint32_t>(payload.size());
    return BuildPtx(description, packed);
}

std::vector<std::uint8_t> BuildDds(const DdsDescription& description,
                                   std::span<const std::uint8_t> blocks) {
    // The extension takes 20 bytes, 128 to 147, of which the last four stay 0.
    const std::size_t dataStart = description.dx10 ? 148 : 128;
    std::vector<std::uint8_t> bytes(dataStart + blocks.size(), 0);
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
    putU32(bytes, 80, description.pixelFlags);
    // A code shorter than four characters leaves zero bytes behind it; a longer one is cut.
    for (std::size_t i = 0; i < 4 && i < description.code.size(); ++i) {
        bytes[84 + i] = static_cast<std::uint8_t>(description.code[i]);
    }
    putU32(bytes, 88, description.bitCount);
    for (std::size_t i = 0; i < 4; ++i) {
        putU32(bytes, 92 + 4 * i, description.masks[i]);
    }
    putU32(bytes, 108, 0x1000);  // a texture
    putU32(bytes, 112, description.caps2);
    if (description.dx10) {
        putU32(bytes, 128, description.dx10->dxgiFormat);
        putU32(bytes, 132, description.dx10->dimension);
        putU32(bytes, 136, description.dx10->miscFlag);
        putU32(bytes, 140, description.dx10->arraySize);
    }
    std::copy(blocks.begin(), blocks.end(), bytes.begin() + static_cast<std::ptrdiff_t>(dataStart));
    return bytes;
}

}  // namespace texmill::test
