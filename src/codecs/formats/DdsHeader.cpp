/*
 * Reads the fixed DDS preamble into a struct and writes one back, both by the same table of
 * offsets. Parsing passes no judgement: a wrong magic or an odd size is stored as found for the
 * caller to weigh. The small probes of the magic and the code answer input that is too short with
 * false or an empty result.
 */
#include "codecs/formats/DdsHeader.h"

#include <algorithm>
#include <array>

#include "util/LittleEndian.h"

namespace texmill {

bool HasDdsMagic(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 4 && firstBytes[0] == 'D' && firstBytes[1] == 'D' &&
           firstBytes[2] == 'S' && firstBytes[3] == ' ';
}

std::string DdsCode(std::span<const std::uint8_t> firstBytes) {
    // The code ends at byte 88, so a partial header is enough. Four zero bytes still give a string
    // of length four; "" means only too few bytes.
    if (firstBytes.size() < dds::kFourCC + 4) {
        return "";
    }
    const auto code = firstBytes.subspan(dds::kFourCC, 4);
    return std::string(code.begin(), code.end());
}

std::optional<PixelFormat> DdsFormat(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < dds::kFourCC + 4) {
        return std::nullopt;
    }
    return FormatOfFourCC(firstBytes.subspan(dds::kFourCC, 4));
}

DdsHeader ParseDdsHeader(std::span<const std::uint8_t> first128) {
    // Checked once for the whole preamble, before any field is read.
    requireBytes(first128, 0, dds::kHeaderBytes);
    DdsHeader header;
    header.magic = HasDdsMagic(first128);
    header.headerSize = readU32(first128, dds::kHeaderSize);
    header.flags = readU32(first128, dds::kFlags);
    header.height = readU32(first128, dds::kHeight);
    header.width = readU32(first128, dds::kWidth);
    header.mipMapCount = readU32(first128, dds::kMipMapCount);
    header.pixelFormatSize = readU32(first128, dds::kPixelFormatSize);
    header.pixelFormatFlags = readU32(first128, dds::kPixelFormatFlags);
    std::copy_n(first128.begin() + dds::kFourCC, 4, header.code.begin());
    return header;
}

void WriteDdsHeader(PixelFormat format, int width, int height, int levels, ByteSink& sink) {
    constexpr std::uint32_t kFlagsWritten =
        dds::kRequiredFlags | dds::kMipMapCountFlag | dds::kLinearSizeFlag;
    // Zero-filled, so every field not set below is written as 0.
    std::array<std::uint8_t, dds::kHeaderBytes> header{};
    std::copy_n("DDS ", 4, header.begin() + dds::kMagic);
    writeU32(header, dds::kHeaderSize, dds::kHeaderSizeValue);
    writeU32(header, dds::kFlags, kFlagsWritten);
    writeU32(header, dds::kHeight, static_cast<std::uint32_t>(height));
    writeU32(header, dds::kWidth, static_cast<std::uint32_t>(width));
    writeU32(header, dds::kLinearSize,
             static_cast<std::uint32_t>(LevelBytes(format, width, height)));
    writeU32(header, dds::kMipMapCount, static_cast<std::uint32_t>(levels));
    writeU32(header, dds::kPixelFormatSize, dds::kPixelFormatSizeValue);
    writeU32(header, dds::kPixelFormatFlags, dds::kFourCcFlag);
    const char* code = FormatInfo(format).fourCC;
    // Copies exactly four characters with no terminator, so the format must have a code that long.
    std::copy_n(code, 4, header.begin() + dds::kFourCC);
    // One level gives 0x1000, several give 0x401008; the mip-map count flag is set either way.
    writeU32(header, dds::kCaps, dds::kCapsTexture | (levels > 1 ? dds::kCapsChain : 0));
    sink.write(header);
}

std::string PrintableCode(std::span<const std::uint8_t> code) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string shown;
    for (const std::uint8_t c : code) {
        // Printable ASCII runs from 0x20 to 0x7E; byte 0x0A, for example, comes out as \x0A.
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    return shown;
}

}  // namespace texmill
