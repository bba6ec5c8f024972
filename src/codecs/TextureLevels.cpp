#include "codecs/TextureLevels.h"

#include <algorithm>
#include <array>
#include <string>

#include "codecs/blocks/LevelDecode.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/DdsPixels.h"
#include "codecs/formats/LevelWalk.h"
#include "codecs/formats/Lzss.h"
#include "codecs/formats/PtxHeader.h"
#include "image/ImageSides.h"
#include "util/DecodeError.h"
#include "util/LittleEndian.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

// How refusals name the data they are about. The games' reading knows one
// image; copying names the level.
struct Naming {
    ReadPolicy policy;
    const TextureLevels& read;

    // "its 4 × 4 DXT1 image" or "level 2 (1 × 1 DXT1)".
    std::string level(int index) const {
        const int width = LevelSide(read.width, index);
        const int height = LevelSide(read.height, index);
        const std::string sides = SidesText(width, height) + " " + FormatName(read.format);
        if (policy == ReadPolicy::Game) {
            return "its " + sides + " image";
        }
        return "level " + std::to_string(index) + " (" + sides + ")";
    }
    std::string packedData(int index) const {
        return policy == ReadPolicy::Game ? "its packed image data"
                                          : "the packed data of " + level(index);
    }
};

// The games take the low 16 bits of a side.
int gameSide(std::uint32_t field) {
    return static_cast<int>(field & 0xFFFF);
}

// The whole 32-bit side, refused unless 1 to 2048.
int checkedSide(std::uint32_t side) {
    if (side > static_cast<std::uint32_t>(kLargestSide)) {
        throw DecodeError(Refusal::TooBig, "Big images (2048+) are not supported");
    }
    return static_cast<int>(side);
}

// Copying walks the chain the header announces; 0 means one level.
void takeLevelCount(TextureLevels& read, std::int64_t announced) {
    const int full = FullChainLength(read.width, read.height);
    if (announced < 0 || announced > full) {
        throw DecodeError(Refusal::Damaged, "The file announces " + std::to_string(announced) +
                                                " levels, where a " +
                                                SidesText(read.width, read.height) +
                                                " image has at most " + std::to_string(full) + ".");
    }
    read.statedLevels = static_cast<int>(announced);
    read.levels = std::max<int>(1, static_cast<int>(announced));
}

std::span<std::uint8_t> reserve(const TextureLevels& read, std::span<std::uint8_t> out) {
    std::size_t total = 0;
    for (int level = 0; level < read.levels; ++level) {
        total += read.levelBytes(level);
    }
    if (total > out.size()) {
        throw DecodeError(Refusal::TooBig, "The file's " + std::to_string(read.levels) +
                                               " levels need " + ByteCount(total) +
                                               ", more than the " + ByteCount(out.size()) +
                                               " of work space.");
    }
    return out.first(total);
}

// Bytes stored as they are.
void readPlain(ByteSource& file, const std::string& what, std::span<std::uint8_t> level) {
    const std::uint64_t start = file.position();
    if (file.remaining() < level.size()) {
        throw TruncatedFile(Refusal::PayloadTruncated, what, start + level.size(), file.size());
    }
    const std::size_t got = ReadAvailable(file, level);
    if (got < level.size()) {
        throw TruncatedFile(Refusal::PayloadTruncated, what, start + level.size(), start + got);
    }
}

// A packed stream of `packedSize` bytes unpacked into exactly `level`.
void readPacked(ByteSource& file, const Naming& naming, int index, std::int32_t packedSize,
                std::span<std::uint8_t> level, std::span<std::uint8_t> packedWork) {
    const bool game = naming.policy == ReadPolicy::Game;
    const std::uint64_t rest = file.remaining();
    if (packedSize < 0 || static_cast<std::uint64_t>(packedSize) > packedWork.size() ||
        static_cast<std::uint64_t>(packedSize) > rest) {
        throw DecodeError(Refusal::BadPackedSize,
                          "The file gives an impossible size of " + std::to_string(packedSize) +
                              " bytes for " + naming.packedData(index) + ": the file has " +
                              ByteCount(rest) + " after its " + (game ? "header." : "record."));
    }
    const std::uint64_t start = file.position();
    const auto packed = packedWork.first(static_cast<std::size_t>(packedSize));
    const std::size_t got = ReadAvailable(file, packed);
    if (got < packed.size()) {
        throw TruncatedFile(Refusal::PackedTruncated, naming.packedData(index),
                            start + packed.size(), start + got);
    }
    const std::size_t produced = UnpackLzss(packed, level);
    if (produced < level.size()) {
        throw DecodeError(Refusal::UnpacksShort,
                          game ? "The packed image data unpacks to only " + ByteCount(produced) +
                                     ", but " + naming.level(index) + " needs " +
                                     ByteCount(level.size()) + "."
                               : "The packed data of " + naming.level(index) + " unpacks to only " +
                                     ByteCount(produced) + ", but the level needs " +
                                     ByteCount(level.size()) + ".");
    }
}

// ---- PTX: a 16-byte header, then per level an 8-byte record (payload
// size, packed size) and the level's bytes, LZSS-packed when the packed
// size is not 0.

LevelChain chainOf(const TextureLevels& read) {
    return {read.format, read.masks, read.width, read.height, read.levels, true};
}

// A level's record as the policy takes it: copying needs the whole record
// and its payload size to be the level's, or the next level could not be
// found; the games go by the header and read the packed size alone.
void checkRecord(ByteSource& file, const Naming& naming, const LevelSpan& span) {
    if (span.end == LevelEnd::RecordCut) {
        throw TruncatedFile(Refusal::PayloadTruncated, "the record of " + naming.level(span.index),
                            span.recordAt + ptx::kLevelRecordBytes, file.size());
    }
    const std::uint32_t payloadSize = span.record.payloadSize;
    if (naming.policy == ReadPolicy::Copy && payloadSize != span.size) {
        throw DecodeError(Refusal::Damaged, "The record of " + naming.level(span.index) +
                                                " gives " + ByteCount(payloadSize) +
                                                ", where the level holds " + ByteCount(span.size) +
                                                ".");
    }
}

TextureLevels ptxHeader(ByteSource& file, ReadPolicy policy, std::array<std::uint8_t, 24>& head) {
    const bool game = policy == ReadPolicy::Game;
    // The games read the first level's record with the header.
    const std::size_t wanted = game ? ptx::kHeaderBytes : ptx::kTextureHeaderBytes;
    const std::size_t got = ReadAvailable(file, std::span(head).first(wanted));
    const bool ptxMarks = IsPtxTypeAndDepth(head[ptx::kType], head[ptx::kDepth]);
    if (game && got >= 2 && !ptxMarks) {
        throw DecodeError(Refusal::NotPtx,
                          "This is not a PTX texture: it starts with type " +
                              std::to_string(head[ptx::kType]) + " and depth " +
                              std::to_string(head[ptx::kDepth]) +
                              ", where a PTX texture has type 0 or 1 and depth 24 or 32.");
    }
    if (got < wanted) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a PTX header", ptx::kHeaderBytes, got);
    }
    if (!ptxMarks) {
        throw DecodeError(Refusal::NotPtx, "This is not a PTX texture.");
    }

    const PtxHeader header = ParsePtxHeader(head);
    TextureLevels read;
    read.container = Container::Ptx;
    read.format = header.format();
    read.hasAlpha = header.hasAlpha();
    read.fade = header.fade;
    if (game) {
        read.width = gameSide(header.width);
        read.height = gameSide(header.height);
        CheckImageSides(read.width, read.height);
        read.statedLevels = header.levelCount;
        read.levels = 1;
        read.packedSize =
            ParsePtxRecord(std::span(head).subspan(ptx::kTextureHeaderBytes)).packedSize;
    } else {
        read.width = checkedSide(header.width);
        read.height = checkedSide(header.height);
        CheckImageSides(read.width, read.height);
        takeLevelCount(read, header.levelCount);
    }
    return read;
}

// ---- DDS: the 128-byte preamble (with the DX10 extension, 148 bytes),
// then the levels back to back.

// A side field, capped just above the limit so that CheckImageSides can
// name the refusal without the value wrapping.
int cappedSide(std::uint32_t field) {
    return static_cast<int>(std::min<std::uint32_t>(field, kLargestSide + 1));
}

DdsPixelLayout gamesLayout(PixelFormat format) {
    return {format, {}, dds::kHeaderBytes, FormatInfo(format).hasAlpha};
}

// Copying takes what our DDS writer can write again: the games' codes, also
// when the DX10 extension names them (a cube map, volume or array is
// refused by name there); nullopt for every other format.
std::optional<DdsPixelLayout> copiedLayout(std::span<const std::uint8_t> firstBytes) {
    if (const std::optional<PixelFormat> format = DdsFormat(firstBytes)) {
        return gamesLayout(*format);
    }
    if (DdsCode(firstBytes) != "DX10") {
        return std::nullopt;
    }
    const DdsPixelLayout layout = DescribeDdsPixels(firstBytes);
    if (FormatInfo(layout.format).fourCC == nullptr) {
        return std::nullopt;
    }
    return layout;
}

// The one place that tells a DDS file's pixel format and where its first
// level starts, from its first bytes (up to 148), under each policy:
// - the games' reading of a file classified by one of their codes: that
//   format (whatever the header says besides), the level at 128;
// - the check: one of the games' codes the same way, magic or not;
// - copying: copiedLayout, nullopt for a format it does not copy;
// - otherwise DescribeDdsPixels, which refuses what it does not read.
std::optional<DdsPixelLayout> ddsLayout(std::span<const std::uint8_t> firstBytes, ReadPolicy policy,
                                        std::optional<PixelFormat> classified) {
    if (policy == ReadPolicy::Game && classified) {
        return gamesLayout(*classified);
    }
    if (policy == ReadPolicy::Copy) {
        return copiedLayout(firstBytes);
    }
    if (policy == ReadPolicy::Strict) {
        if (const std::optional<PixelFormat> format = DdsFormat(firstBytes)) {
            return gamesLayout(*format);
        }
    }
    return DescribeDdsPixels(firstBytes);
}

// Up to 148 first bytes: the extension is read only after a whole header.
std::size_t readDdsPreamble(ByteSource& file,
                            std::array<std::uint8_t, dds::kExtendedHeaderBytes>& extended) {
    const std::size_t got = ReadAvailable(file, std::span(extended).first(dds::kHeaderBytes));
    if (got < dds::kHeaderBytes) {
        return got;
    }
    return got + ReadAvailable(file, std::span(extended).subspan(dds::kHeaderBytes));
}

void takeLayout(TextureLevels& read, const DdsPixelLayout& layout) {
    read.format = layout.format;
    read.masks = layout.masks;
    read.hasAlpha = layout.hasAlpha;
}

// Reads the header, and the extension after the code "DX10", from offset
// 0, and leaves the file where the first level starts.
TextureLevels ddsHeader(ByteSource& file, ReadPolicy policy,
                        std::optional<PixelFormat> classified) {
    std::array<std::uint8_t, dds::kExtendedHeaderBytes> extended{};
    const bool games = policy == ReadPolicy::Game && classified;
    // The games read the 128 bytes of the header and no more.
    const std::size_t got = games
                                ? ReadAvailable(file, std::span(extended).first(dds::kHeaderBytes))
                                : readDdsPreamble(file, extended);
    const auto firstBytes = std::span(extended).first(got);
    const bool wholeHeader = got >= dds::kHeaderBytes;
    TextureLevels read;
    read.container = Container::Dds;
    if (policy == ReadPolicy::Game && !games) {
        // Every other kind: the format from the header and the extension,
        // the whole 32-bit sides.
        const DdsPixelLayout layout = *ddsLayout(firstBytes, policy, classified);
        const DdsHeader header = ParseDdsHeader(firstBytes);
        takeLayout(read, layout);
        read.width = cappedSide(header.width);
        read.height = cappedSide(header.height);
        CheckImageSides(read.width, read.height);
        read.statedLevels = static_cast<int>(header.mipMapCount & 0xFF);
        read.levels = 1;
        file.seek(layout.dataOffset);
        return read;
    }
    if (!wholeHeader) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a DDS header", dds::kHeaderBytes, got);
    }
    const DdsHeader header = ParseDdsHeader(firstBytes);
    if (games) {
        // As the games read them: no magic needed, the format the caller
        // classified, the low 16 bits of the sides.
        takeLayout(read, *ddsLayout(firstBytes, policy, classified));
        read.width = gameSide(header.width);
        read.height = gameSide(header.height);
        CheckImageSides(read.width, read.height);
        read.statedLevels = static_cast<int>(header.mipMapCount & 0xFF);
        read.levels = 1;
        return read;
    }
    if (!header.magic) {
        throw DecodeError(Refusal::UnsupportedKind, "This DDS file does not start with \"DDS \".");
    }
    const std::optional<DdsPixelLayout> layout = ddsLayout(firstBytes, policy, classified);
    if (!layout) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "Only DDS files with " + DdsFormatNames("or") + " blocks can be copied.");
    }
    takeLayout(read, *layout);
    read.width = checkedSide(header.width);
    read.height = checkedSide(header.height);
    CheckImageSides(read.width, read.height);
    takeLevelCount(read, header.mipMapCount);
    file.seek(layout->dataOffset);
    return read;
}

}  // namespace

std::size_t TextureLevels::levelBytes(int index) const {
    return StoredLevelBytes(format, masks, LevelSide(width, index), LevelSide(height, index));
}

std::span<const std::uint8_t> TextureLevels::level(int index) const {
    std::size_t offset = 0;
    for (int i = 0; i < index; ++i) {
        offset += levelBytes(i);
    }
    return bytes.subspan(offset, levelBytes(index));
}

TextureLevels ReadPtxLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers) {
    std::array<std::uint8_t, ptx::kHeaderBytes> head{};
    TextureLevels read = ptxHeader(file, policy, head);
    const Naming naming{policy, read};
    const auto bytes = reserve(read, buffers.out);
    const LevelWalk walk = WalkPtxLevels(file, chainOf(read), buffers.packedWork.size());
    std::size_t offset = 0;
    for (int index = 0; index < read.levels; ++index) {
        // The walk stops at a level only for a fault that refuses it below.
        const LevelSpan& span = walk.levels.at(static_cast<std::size_t>(index));
        checkRecord(file, naming, span);
        const auto size = static_cast<std::size_t>(span.size);
        const auto level = bytes.subspan(offset, size);
        file.seek(span.dataAt);
        if (span.record.packedSize != 0) {
            readPacked(file, naming, index, span.record.packedSize, level, buffers.packedWork);
        } else {
            readPlain(file, naming.level(index), level);
        }
        offset += size;
    }
    read.bytes = bytes;
    return read;
}

TextureLevels ReadDdsLevels(ByteSource& file, ReadPolicy policy,
                            std::optional<PixelFormat> classified, std::span<std::uint8_t> out) {
    TextureLevels read = ddsHeader(file, policy, classified);
    const auto bytes = reserve(read, out);
    // The games name the one image; copying counts the levels.
    const std::string what =
        policy == ReadPolicy::Game
            ? Naming{policy, read}.level(0)
            : "its " + std::to_string(read.levels) + " " + FormatName(read.format) + " levels";
    readPlain(file, what, bytes);
    read.bytes = bytes;
    return read;
}

DdsDescription DescribeDds(ByteSource& file) {
    std::array<std::uint8_t, dds::kExtendedHeaderBytes> extended{};
    file.seek(0);
    const std::size_t got = readDdsPreamble(file, extended);
    const auto firstBytes = std::span(extended).first(got);
    DdsDescription described;
    described.headerBytes = std::min<std::size_t>(got, dds::kHeaderBytes);
    if (got < dds::kHeaderBytes) {
        return described;
    }
    described.header = ParseDdsHeader(firstBytes);
    described.gamesCode = DdsFormat(firstBytes).has_value();
    try {
        described.layout = ddsLayout(firstBytes, ReadPolicy::Strict, std::nullopt);
    } catch (const DecodeError& refusal) {
        described.refusal = refusal.what();
    }
    return described;
}

std::optional<TextureKind> ClassifyForCopy(std::span<const std::uint8_t> firstBytes) {
    if (const std::optional<TextureKind> kind =
            ClassifyTexture(firstBytes.first(std::min(firstBytes.size(), kClassifyBytes)))) {
        return kind;
    }
    if (!HasDdsMagic(firstBytes)) {
        return std::nullopt;
    }
    try {
        if (const std::optional<DdsPixelLayout> layout = copiedLayout(firstBytes)) {
            return TextureKind{Container::Dds, layout->format};
        }
    } catch (const DecodeError&) {
        // Reading the file refuses it with the reason.
    }
    return std::nullopt;
}

TextureLevels ReadTextureLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers) {
    if (file.size() == 0) {
        throw DecodeError(Refusal::HeaderTruncated, "The file is empty.");
    }
    // Only the bytes the file has take part in the classification.
    std::array<std::uint8_t, kClassifyBytes> head{};
    file.seek(0);
    const std::size_t got = ReadAvailable(file, head);
    const std::optional<TextureKind> kind = ClassifyTexture(std::span(head).first(got));
    // A DDS file with none of the games' codes is described by its header
    // and DX10 extension.
    if (!kind && HasDdsMagic(std::span(head).first(got))) {
        file.seek(0);
        return ReadDdsLevels(file, policy, std::nullopt, buffers.out);
    }
    if (!kind) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "This is neither a PTX texture nor a DDS image with " +
                              DdsFormatNames("or") + " blocks.");
    }
    file.seek(0);
    if (kind->container == Container::Dds) {
        return ReadDdsLevels(file, policy, kind->format, buffers.out);
    }
    return ReadPtxLevels(file, policy, buffers);
}

}  // namespace texmill
