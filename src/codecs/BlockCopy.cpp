#include "codecs/BlockCopy.h"

#include <algorithm>
#include <array>
#include <string>

#include "codecs/DdsHeader.h"
#include "codecs/DecodeError.h"
#include "codecs/ImageSides.h"
#include "codecs/Lzss.h"
#include "codecs/PtxHeader.h"
#include "codecs/SourceReading.h"
#include "codecs/TextureKind.h"
#include "util/LittleEndian.h"

namespace texmill {

namespace {

// DDS fields this file writes beside the ones the reader uses.
namespace ddsw {
enum Offset : std::size_t {
    kSize = 4,
    kFlags = 8,
    kLinearSize = 20,
    kPixelFormatSize = 76,
    kPixelFormatFlags = 80,
    kCaps = 108,
};
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatBytes = 32;
// CAPS | HEIGHT | WIDTH | PIXELFORMAT | MIPMAPCOUNT | LINEARSIZE
constexpr std::uint32_t kFlagsWritten = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000;
constexpr std::uint32_t kFourCcFlag = 0x4;
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCapsChain = 0x8 | 0x400000;  // COMPLEX | MIPMAP
}  // namespace ddsw

std::string kindName(const std::optional<BlockLayout>& layout) {
    if (!layout) {
        return "uncompressed";
    }
    switch (*layout) {
        case BlockLayout::Dxt1:
            return "DXT1";
        case BlockLayout::Dxt3:
            return "DXT3";
        case BlockLayout::Dxt5:
            return "DXT5";
    }
    return "";
}

std::string levelName(const LevelChain& chain, int level) {
    return "level " + std::to_string(level) + " (" +
           SidesText(LevelSide(chain.width, level), LevelSide(chain.height, level)) + " " +
           kindName(chain.layout) + ")";
}

// The whole 32-bit side, refused unless 1 to 2048.
int checkedSide(std::span<const std::uint8_t> header, std::size_t offset) {
    const auto side = readU32(header, offset);
    if (side > static_cast<std::uint32_t>(kLargestSide)) {
        throw DecodeError(Refusal::TooBig, "Big images (2048+) are not supported");
    }
    return static_cast<int>(side);
}

void checkLevelCount(LevelChain& chain, std::int64_t announced) {
    const int full = FullChainLength(chain.width, chain.height);
    if (announced < 0 || announced > full) {
        throw DecodeError(Refusal::Damaged, "The file announces " + std::to_string(announced) +
                                                " levels, where a " +
                                                SidesText(chain.width, chain.height) +
                                                " image has at most " + std::to_string(full) + ".");
    }
    chain.levels = std::max<int>(1, static_cast<int>(announced));
}

std::size_t chainSize(const LevelChain& chain) {
    std::size_t total = 0;
    for (int level = 0; level < chain.levels; ++level) {
        total += ChainLevelSize(chain.layout, LevelSide(chain.width, level),
                                LevelSide(chain.height, level));
    }
    return total;
}

std::span<std::uint8_t> reserve(const LevelChain& chain, std::span<std::uint8_t> out) {
    const std::size_t total = chainSize(chain);
    if (total > out.size()) {
        throw DecodeError(Refusal::TooBig, "The file's " + std::to_string(chain.levels) +
                                               " levels need " + ByteCount(total) +
                                               ", more than the " + ByteCount(out.size()) +
                                               " of work space.");
    }
    return out.first(total);
}

LevelChain readDds(ByteSource& file, std::span<std::uint8_t> out) {
    std::array<std::uint8_t, dds::kHeaderBytes> header{};
    const std::size_t got = ReadAvailable(file, header);
    if (got < header.size()) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a DDS header", dds::kHeaderBytes, got);
    }
    if (header[0] != 'D' || header[1] != 'D' || header[2] != 'S' || header[3] != ' ') {
        throw DecodeError(Refusal::UnsupportedKind, "This DDS file does not start with \"DDS \".");
    }
    const std::string code = DdsCode(header);
    LevelChain chain;
    chain.format = ChainFormat::Dds;
    if (code == "DXT1") {
        chain.layout = BlockLayout::Dxt1;
    } else if (code == "DXT3") {
        chain.layout = BlockLayout::Dxt3;
    } else if (code == "DXT5") {
        chain.layout = BlockLayout::Dxt5;
    } else {
        throw DecodeError(Refusal::UnsupportedKind,
                          "Only DDS files with DXT1, DXT3 or DXT5 blocks can be copied.");
    }
    chain.hasAlpha = chain.layout != BlockLayout::Dxt1;
    chain.width = checkedSide(header, dds::kWidth);
    chain.height = checkedSide(header, dds::kHeight);
    CheckImageSides(chain.width, chain.height);
    checkLevelCount(chain, readU32(header, dds::kMipMapCount));

    const auto bytes = reserve(chain, out);
    const std::uint64_t needed = dds::kHeaderBytes + bytes.size();
    if (file.size() < needed) {
        throw TruncatedFile(Refusal::PayloadTruncated,
                            "its " + std::to_string(chain.levels) + " " + code + " levels", needed,
                            file.size());
    }
    const std::size_t read = ReadAvailable(file, bytes);
    if (read < bytes.size()) {
        throw TruncatedFile(Refusal::PayloadTruncated,
                            "its " + std::to_string(chain.levels) + " " + code + " levels", needed,
                            dds::kHeaderBytes + read);
    }
    chain.bytes = bytes;
    return chain;
}

// One PTX level into `level`, through its record.
void readPtxLevel(ByteSource& file, const LevelChain& chain, int index,
                  std::span<std::uint8_t> level, std::span<std::uint8_t> packedWork) {
    std::array<std::uint8_t, 8> record{};
    const std::uint64_t at = file.position();
    const std::size_t got = ReadAvailable(file, record);
    if (got < record.size()) {
        throw TruncatedFile(Refusal::PayloadTruncated, "the record of " + levelName(chain, index),
                            at + record.size(), at + got);
    }
    const auto payloadSize = readU32(record, 0);
    const std::int32_t packedSize = readI32(record, 4);
    if (payloadSize != level.size()) {
        throw DecodeError(Refusal::Damaged, "The record of " + levelName(chain, index) + " gives " +
                                                ByteCount(payloadSize) +
                                                ", where the level holds " +
                                                ByteCount(level.size()) + ".");
    }
    const std::uint64_t start = file.position();
    if (packedSize == 0) {
        const std::size_t read = ReadAvailable(file, level);
        if (read < level.size()) {
            throw TruncatedFile(Refusal::PayloadTruncated, levelName(chain, index),
                                start + level.size(), start + read);
        }
        return;
    }
    const std::uint64_t rest = file.remaining();
    if (packedSize < 0 || static_cast<std::uint64_t>(packedSize) > packedWork.size() ||
        static_cast<std::uint64_t>(packedSize) > rest) {
        throw DecodeError(Refusal::BadPackedSize,
                          "The file gives an impossible size of " + std::to_string(packedSize) +
                              " bytes for the packed data of " + levelName(chain, index) +
                              ": the file has " + ByteCount(rest) + " after its record.");
    }
    const auto packed = packedWork.first(static_cast<std::size_t>(packedSize));
    const std::size_t read = ReadAvailable(file, packed);
    if (read < packed.size()) {
        throw TruncatedFile(Refusal::PackedTruncated,
                            "the packed data of " + levelName(chain, index), start + packed.size(),
                            start + read);
    }
    const std::size_t produced = UnpackLzss(packed, level);
    if (produced < level.size()) {
        throw DecodeError(Refusal::UnpacksShort, "The packed data of " + levelName(chain, index) +
                                                     " unpacks to only " + ByteCount(produced) +
                                                     ", but the level needs " +
                                                     ByteCount(level.size()) + ".");
    }
}

LevelChain readPtx(ByteSource& file, std::span<std::uint8_t> out,
                   std::span<std::uint8_t> packedWork) {
    std::array<std::uint8_t, ptx::kTextureHeaderBytes> header{};
    const std::size_t got = ReadAvailable(file, header);
    if (got < header.size()) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a PTX header", ptx::kHeaderBytes, got);
    }
    if (!IsPtxTypeAndDepth(header[ptx::kType], header[ptx::kDepth])) {
        throw DecodeError(Refusal::NotPtx, "This is not a PTX texture.");
    }
    LevelChain chain;
    chain.format = ChainFormat::Ptx;
    chain.hasAlpha = header[ptx::kDepth] == ptx::kDepthWithAlpha;
    if (header[ptx::kType] == ptx::kBlockCompressed) {
        chain.layout = chain.hasAlpha ? BlockLayout::Dxt5 : BlockLayout::Dxt1;
    }
    chain.width = checkedSide(header, ptx::kWidth);
    chain.height = checkedSide(header, ptx::kHeight);
    CheckImageSides(chain.width, chain.height);
    chain.fade = {header[ptx::kFadeRed], header[ptx::kFadeGreen], header[ptx::kFadeBlue]};
    checkLevelCount(chain, header[ptx::kLevelCount]);

    const auto bytes = reserve(chain, out);
    std::size_t offset = 0;
    for (int level = 0; level < chain.levels; ++level) {
        const std::size_t size = ChainLevelSize(chain.layout, LevelSide(chain.width, level),
                                                LevelSide(chain.height, level));
        readPtxLevel(file, chain, level, bytes.subspan(offset, size), packedWork);
        offset += size;
    }
    chain.bytes = bytes;
    return chain;
}

void requireBlocks(const LevelChain& chain, int levels, const char* into) {
    if (!chain.layout) {
        throw DecodeError(
            Refusal::UnsupportedKind,
            std::string("An uncompressed texture has no blocks to copy into ") + into + ".");
    }
    if (levels < 1 || levels > chain.levels) {
        throw CommandError("Cannot copy " + std::to_string(levels) + " of " +
                           std::to_string(chain.levels) + " levels.");
    }
}

}  // namespace

std::size_t ChainLevelSize(const std::optional<BlockLayout>& layout, int width, int height) {
    if (layout) {
        return BlockLevelSize(*layout, width, height);
    }
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

std::span<const std::uint8_t> ChainLevel(const LevelChain& chain, int level) {
    std::size_t offset = 0;
    for (int i = 0; i < level; ++i) {
        offset +=
            ChainLevelSize(chain.layout, LevelSide(chain.width, i), LevelSide(chain.height, i));
    }
    return chain.bytes.subspan(offset, ChainLevelSize(chain.layout, LevelSide(chain.width, level),
                                                      LevelSide(chain.height, level)));
}

std::optional<ChainKind> ProbeChainKind(std::span<const std::uint8_t> firstBytes) {
    const std::string kind = ClassifyTexture(firstBytes);
    if (kind == "DXT") {
        const std::string code = DdsCode(firstBytes);
        return ChainKind{ChainFormat::Dds, code == "DXT1"   ? BlockLayout::Dxt1
                                           : code == "DXT3" ? BlockLayout::Dxt3
                                                            : BlockLayout::Dxt5};
    }
    if (kind == "PTX") {
        ChainKind ptxKind{ChainFormat::Ptx, std::nullopt};
        if (firstBytes[ptx::kType] == ptx::kBlockCompressed) {
            ptxKind.layout = firstBytes[ptx::kDepth] == ptx::kDepthWithAlpha ? BlockLayout::Dxt5
                                                                             : BlockLayout::Dxt1;
        }
        return ptxKind;
    }
    return std::nullopt;
}

LevelChain ReadLevelChain(ByteSource& file, std::span<std::uint8_t> out,
                          std::span<std::uint8_t> packedWork) {
    if (file.size() == 0) {
        throw DecodeError(Refusal::HeaderTruncated, "The file is empty.");
    }
    std::array<std::uint8_t, dds::kHeaderBytes> head{};
    file.seek(0);
    const std::size_t got = ReadAvailable(file, head);
    const std::optional<ChainKind> kind = ProbeChainKind(std::span(head).first(got));
    if (!kind) {
        throw DecodeError(
            Refusal::UnsupportedKind,
            "This is neither a PTX texture nor a DDS image with DXT1, DXT3 or DXT5 blocks.");
    }
    file.seek(0);
    return kind->format == ChainFormat::Dds ? readDds(file, out) : readPtx(file, out, packedWork);
}

int CopiedLevelCount(int levels, int mipSetting) {
    return mipSetting > 0 && mipSetting < levels ? mipSetting : levels;
}

void WritePtxBlocks(const LevelChain& chain, int levels, const FadeColour& fade, ByteSink& sink) {
    requireBlocks(chain, levels, "a PTX file");
    if (chain.layout == BlockLayout::Dxt3) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "DXT3 blocks have no PTX layout: only DXT1 and DXT5 blocks can be "
                          "copied into a PTX file.");
    }
    const bool dxt5 = chain.layout == BlockLayout::Dxt5;
    WritePtxHeader(ptx::kBlockCompressed, dxt5, chain.width, chain.height, levels, fade, sink);
    for (int level = 0; level < levels; ++level) {
        const auto bytes = ChainLevel(chain, level);
        sink.writeU32(static_cast<std::uint32_t>(bytes.size()));
        sink.writeU32(0);
        sink.write(bytes);
    }
}

void WriteDdsBlocks(const LevelChain& chain, int levels, ByteSink& sink) {
    requireBlocks(chain, levels, "a DDS file");
    std::array<std::uint8_t, dds::kHeaderBytes> header{};
    header[0] = 'D';
    header[1] = 'D';
    header[2] = 'S';
    header[3] = ' ';
    writeU32(header, ddsw::kSize, ddsw::kHeaderSize);
    writeU32(header, ddsw::kFlags, ddsw::kFlagsWritten);
    writeU32(header, dds::kHeight, static_cast<std::uint32_t>(chain.height));
    writeU32(header, dds::kWidth, static_cast<std::uint32_t>(chain.width));
    writeU32(header, ddsw::kLinearSize, static_cast<std::uint32_t>(ChainLevel(chain, 0).size()));
    writeU32(header, dds::kMipMapCount, static_cast<std::uint32_t>(levels));
    writeU32(header, ddsw::kPixelFormatSize, ddsw::kPixelFormatBytes);
    writeU32(header, ddsw::kPixelFormatFlags, ddsw::kFourCcFlag);
    const std::string code = kindName(chain.layout);
    std::copy(code.begin(), code.end(), header.begin() + dds::kFourCC);
    writeU32(header, ddsw::kCaps, ddsw::kCapsTexture | (levels > 1 ? ddsw::kCapsChain : 0));
    sink.write(header);
    for (int level = 0; level < levels; ++level) {
        sink.write(ChainLevel(chain, level));
    }
}

}  // namespace texmill
