#include "codecs/TextureLevels.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/DdsPixels.h"
#include "codecs/formats/LevelWalk.h"
#include "codecs/formats/Lzss.h"
#include "codecs/formats/PixelMasks.h"
#include "codecs/formats/PtxHeader.h"
#include "image/ImageSides.h"
#include "util/DecodeError.h"
#include "util/LittleEndian.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

// How refusals name the data they are about, as the policy words them.
struct Naming {
    Wording wording;
    const TextureLevels& read;

    // "its 4 × 4 DXT1 image" or "level 2 (1 × 1 DXT1)".
    std::string level(int index) const {
        const int width = LevelSide(read.width, index);
        const int height = LevelSide(read.height, index);
        const std::string sides = SidesText(width, height) + " " + FormatName(read.format);
        if (wording == Wording::OneImage) {
            return "its " + sides + " image";
        }
        return "level " + std::to_string(index) + " (" + sides + ")";
    }
    std::string packedData(int index) const {
        return wording == Wording::OneImage ? "its packed image data"
                                            : "the packed data of " + level(index);
    }
};

// The whole 32-bit side, refused unless 1 to 2048.
int checkedSide(std::uint32_t side) {
    if (side > static_cast<std::uint32_t>(kLargestSide)) {
        throw DecodeError(Refusal::TooBig, "Big images (2048+) are not supported");
    }
    return static_cast<int>(side);
}

// A side field, capped just above the limit so that CheckImageSides can
// name the refusal without the value wrapping.
int cappedSide(std::uint32_t field) {
    return static_cast<int>(std::min<std::uint32_t>(field, kLargestSide + 1));
}

void takeSides(TextureLevels& read, SideRule rule, std::uint32_t width, std::uint32_t height) {
    switch (rule) {
        case SideRule::Low16Bits:
            read.width = static_cast<int>(width & 0xFFFF);
            read.height = static_cast<int>(height & 0xFFFF);
            break;
        case SideRule::WholeField:
            read.width = cappedSide(width);
            read.height = cappedSide(height);
            break;
        case SideRule::WholeFieldBigFirst:
            read.width = checkedSide(width);
            read.height = checkedSide(height);
            break;
    }
    CheckImageSides(read.width, read.height);
}

// The count as the policy takes it, then how many levels it reads.
void takeLevelCount(TextureLevels& read, const ReadRules& rules, std::uint32_t announced) {
    switch (rules.count) {
        case CountRule::LowByteShown:
            read.statedLevels = static_cast<int>(announced & 0xFF);
            break;
        case CountRule::ChainChecked: {
            const int full = FullChainLength(read.width, read.height);
            if (announced > static_cast<std::uint32_t>(full)) {
                throw DecodeError(Refusal::Damaged,
                                  "The file announces " + std::to_string(announced) +
                                      " levels, where a " + SidesText(read.width, read.height) +
                                      " image has at most " + std::to_string(full) + ".");
            }
            read.statedLevels = static_cast<int>(announced);
            break;
        }
        case CountRule::AsStored:
            read.statedLevels = static_cast<int>(std::min<std::uint32_t>(announced, INT_MAX));
            break;
    }
    switch (rules.levels) {
        case LevelsRead::First:
            read.levels = 1;
            break;
        case LevelsRead::Counted:
            read.levels = std::max(1, read.statedLevels);
            break;
        case LevelsRead::None:
            read.levels = 0;
            break;
    }
}

std::size_t chainBytes(const TextureLevels& read) {
    std::size_t total = 0;
    for (int level = 0; level < read.levels; ++level) {
        total += read.levelBytes(level);
    }
    return total;
}

// Refuses a chain larger than `limit` bytes unpacked.
void checkFits(const TextureLevels& read, std::size_t limit) {
    const std::size_t total = chainBytes(read);
    if (total > limit) {
        throw DecodeError(Refusal::TooBig, "The file's " + std::to_string(read.levels) +
                                               " levels need " + ByteCount(total) +
                                               ", more than the " + ByteCount(limit) +
                                               " of work space.");
    }
}

std::span<std::uint8_t> reserve(const TextureLevels& read, LevelSpace& out) {
    checkFits(read, out.limit());
    return out.first(chainBytes(read));
}

std::uint64_t bytesAfter(const ByteSource& file, std::uint64_t offset) {
    return offset < file.size() ? file.size() - offset : 0;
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

// A packed size the file or the work space cannot hold, for a stream
// starting at `dataAt`.
void checkPackedSize(const ByteSource& file, const ReadRules& rules, const Naming& naming,
                     int index, std::int32_t packedSize, std::uint64_t dataAt,
                     std::uint64_t packedLimit) {
    const std::uint64_t rest = bytesAfter(file, dataAt);
    if (packedSize < 0 || static_cast<std::uint64_t>(packedSize) > packedLimit ||
        static_cast<std::uint64_t>(packedSize) > rest) {
        throw DecodeError(Refusal::BadPackedSize,
                          "The file gives an impossible size of " + std::to_string(packedSize) +
                              " bytes for " + naming.packedData(index) + ": the file has " +
                              ByteCount(rest) + " after its " +
                              (rules.recordWithHeader && index == 0 ? "header." : "record."));
    }
}

// A packed stream of `packedSize` bytes (already checked) from the current
// position, unpacked into exactly `level`.
void readPacked(ByteSource& file, const Naming& naming, int index, std::int32_t packedSize,
                std::span<std::uint8_t> level, LevelSpace& packedWork) {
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
                          naming.wording == Wording::OneImage
                              ? "The packed image data unpacks to only " + ByteCount(produced) +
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

// A level's record as the policy takes it: the whole record, and where the
// policy checks it its payload size the level's, or the next level could
// not be found; otherwise the header decides and the packed size alone is
// read.
void checkRecord(const ByteSource& file, const ReadRules& rules, const Naming& naming,
                 const LevelSpan& span) {
    if (span.end == LevelEnd::RecordCut) {
        throw TruncatedFile(Refusal::PayloadTruncated, "the record of " + naming.level(span.index),
                            span.recordAt + ptx::kLevelRecordBytes, file.size());
    }
    const std::uint32_t payloadSize = span.record.payloadSize;
    if (rules.recordSizeChecked && payloadSize != span.size) {
        throw DecodeError(Refusal::Damaged, "The record of " + naming.level(span.index) +
                                                " gives " + ByteCount(payloadSize) +
                                                ", where the level holds " + ByteCount(span.size) +
                                                ".");
    }
}

// What the reading refuses of a PTX level before reading its data: its
// record, its packed size, plain data the file cuts short.
void checkPtxLevel(const ByteSource& file, const ReadRules& rules, const Naming& naming,
                   const LevelSpan& span, std::uint64_t packedLimit) {
    checkRecord(file, rules, naming, span);
    if (span.record.packedSize != 0) {
        checkPackedSize(file, rules, naming, span.index, span.record.packedSize, span.dataAt,
                        packedLimit);
    } else if (bytesAfter(file, span.dataAt) < span.size) {
        throw TruncatedFile(Refusal::PayloadTruncated, naming.level(span.index),
                            span.dataAt + span.size, file.size());
    }
}

// A checked PTX level's data, unpacked into `level`.
void readPtxLevel(ByteSource& file, const Naming& naming, const LevelSpan& span,
                  std::span<std::uint8_t> level, LevelSpace& packedWork) {
    file.seek(span.dataAt);
    if (span.record.packedSize != 0) {
        readPacked(file, naming, span.index, span.record.packedSize, level, packedWork);
    } else {
        readPlain(file, naming.level(span.index), level);
    }
}

TextureLevels ptxHeader(ByteSource& file, const ReadRules& rules,
                        std::array<std::uint8_t, ptx::kHeaderBytes>& head) {
    const std::size_t wanted =
        rules.recordWithHeader ? ptx::kHeaderBytes : ptx::kTextureHeaderBytes;
    const std::size_t got = ReadAvailable(file, std::span(head).first(wanted));
    const bool ptxMarks = IsPtxTypeAndDepth(head[ptx::kType], head[ptx::kDepth]);
    if (rules.wording == Wording::OneImage && got >= 2 && !ptxMarks) {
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
    takeSides(read, rules.sides, header.width, header.height);
    takeLevelCount(read, rules, header.levelCount);
    if (rules.recordWithHeader) {
        read.packedSize =
            ParsePtxRecord(std::span(head).subspan(ptx::kTextureHeaderBytes)).packedSize;
    }
    return read;
}

// ---- DDS: the 128-byte preamble (with the DX10 extension, 148 bytes),
// then the levels back to back.

// A file read by a DXT code: that format, the level at 128.
DdsPixelLayout codeLayout(PixelFormat format) {
    return {format, {}, dds::kHeaderBytes, FormatInfo(format).hasAlpha};
}

// Copying takes what our DDS writer can write again: the DXT codes, also
// when the DX10 extension names them (a cube map, volume or array is
// refused by name there); nullopt for every other format.
std::optional<DdsPixelLayout> copiedLayout(std::span<const std::uint8_t> firstBytes) {
    if (const std::optional<PixelFormat> format = DdsFormat(firstBytes)) {
        return codeLayout(*format);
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

// A DDS file's format and where its first level starts, and whether a DXT
// code decided them rather than the header's description.
struct FoundLayout {
    DdsPixelLayout layout;
    bool byCode = false;
};

// The one place that tells a DDS file's pixel format, from its first bytes
// (up to 148), by the policy's rule; nullopt for a format copying does not
// take. DescribeDdsPixels refuses what it does not read.
std::optional<FoundLayout> ddsLayout(std::span<const std::uint8_t> firstBytes, DdsFormatRule rule,
                                     std::optional<PixelFormat> classified) {
    std::optional<PixelFormat> code;
    switch (rule) {
        case DdsFormatRule::Classified:
            code = classified;
            break;
        case DdsFormatRule::Copyable:
            if (const std::optional<DdsPixelLayout> layout = copiedLayout(firstBytes)) {
                return FoundLayout{*layout, DdsFormat(firstBytes).has_value()};
            }
            return std::nullopt;
        case DdsFormatRule::CodeElseHeader:
            code = DdsFormat(firstBytes);
            break;
    }
    if (code) {
        return FoundLayout{codeLayout(*code), true};
    }
    return FoundLayout{DescribeDdsPixels(firstBytes), false};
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
TextureLevels ddsHeader(ByteSource& file, const ReadRules& rules,
                        std::optional<PixelFormat> classified) {
    std::array<std::uint8_t, dds::kExtendedHeaderBytes> extended{};
    // A format the caller classified needs no extension: only the 128 bytes
    // of the header are read.
    const bool formatGiven = rules.ddsFormats == DdsFormatRule::Classified && classified;
    const std::size_t got = formatGiven
                                ? ReadAvailable(file, std::span(extended).first(dds::kHeaderBytes))
                                : readDdsPreamble(file, extended);
    if (got < dds::kHeaderBytes) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a DDS header", dds::kHeaderBytes, got);
    }
    const auto firstBytes = std::span(extended).first(got);
    const DdsHeader header = ParseDdsHeader(firstBytes);
    if (rules.magicRequired && !header.magic) {
        throw DecodeError(Refusal::UnsupportedKind, "This DDS file does not start with \"DDS \".");
    }
    const std::optional<FoundLayout> found = ddsLayout(firstBytes, rules.ddsFormats, classified);
    if (!found) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "Only DDS files with " + DdsFormatNames("or") + " blocks can be copied.");
    }
    TextureLevels read;
    read.container = Container::Dds;
    takeLayout(read, found->layout);
    takeSides(read, found->byCode ? rules.sides : rules.describedSides, header.width,
              header.height);
    takeLevelCount(read, rules, header.mipMapCount);
    file.seek(found->layout.dataOffset);
    return read;
}

// How a DDS file's levels are named when the file cuts them short.
std::string ddsLevelsName(const ReadRules& rules, const TextureLevels& read) {
    return rules.wording == Wording::OneImage
               ? Naming{rules.wording, read}.level(0)
               : "its " + std::to_string(read.levels) + " " + FormatName(read.format) + " levels";
}

// Where the file's first bytes say it is read: a PTX file, a DDS file by
// the DXT code it was classified by, or a DDS file its header describes.
struct Classified {
    Container container = Container::Ptx;
    std::optional<PixelFormat> ddsCode;
};

Classified classify(ByteSource& file) {
    if (file.size() == 0) {
        throw DecodeError(Refusal::HeaderTruncated, "The file is empty.");
    }
    // Only the bytes the file has take part in the classification.
    std::array<std::uint8_t, kClassifyBytes> head{};
    file.seek(0);
    const std::size_t got = ReadAvailable(file, head);
    const std::optional<TextureKind> kind = ClassifyTexture(std::span(head).first(got));
    file.seek(0);
    // A DDS file with none of the DXT codes is described by its header and
    // DX10 extension.
    if (!kind && HasDdsMagic(std::span(head).first(got))) {
        return {Container::Dds, std::nullopt};
    }
    if (!kind) {
        throw DecodeError(
            Refusal::UnsupportedKind,
            "This is neither a PTX texture nor a DDS image of " + DdsReadableKinds("or") + ".");
    }
    if (kind->container == Container::Dds) {
        return {Container::Dds, kind->format};
    }
    return {Container::Ptx, std::nullopt};
}

LevelPlan planPtx(ByteSource& file, const ReadRules& rules, std::size_t outLimit,
                  std::uint64_t packedLimit) {
    std::array<std::uint8_t, ptx::kHeaderBytes> head{};
    LevelPlan plan;
    plan.header = ptxHeader(file, rules, head);
    const Naming naming{rules.wording, plan.header};
    checkFits(plan.header, outLimit);
    const LevelWalk walk = WalkPtxLevels(file, chainOf(plan.header), packedLimit);
    for (int index = 0; index < plan.header.levels; ++index) {
        const LevelSpan& span = walk.levels.at(static_cast<std::size_t>(index));
        checkPtxLevel(file, rules, naming, span, packedLimit);
        plan.spans.push_back(span);
    }
    if (!plan.spans.empty()) {
        plan.header.packedSize = plan.spans.front().record.packedSize;
    }
    return plan;
}

LevelPlan planDds(ByteSource& file, const ReadRules& rules, std::optional<PixelFormat> code,
                  std::size_t outLimit) {
    LevelPlan plan;
    plan.header = ddsHeader(file, rules, code);
    checkFits(plan.header, outLimit);
    const std::uint64_t start = file.position();
    const std::size_t total = chainBytes(plan.header);
    if (bytesAfter(file, start) < total) {
        throw TruncatedFile(Refusal::PayloadTruncated, ddsLevelsName(rules, plan.header),
                            start + total, file.size());
    }
    plan.spans = WalkDdsLevels(file.size(), start, chainOf(plan.header)).levels;
    return plan;
}

}  // namespace

std::size_t LargestChainBytes() {
    std::size_t total = 0;
    for (int level = 0; level < FullChainLength(kLargestSide, kLargestSide); ++level) {
        total += LevelBytes(PixelFormat::PtxBgra, LevelSide(kLargestSide, level),
                            LevelSide(kLargestSide, level));
    }
    return total;
}

std::span<std::uint8_t> LevelSpace::first(std::size_t bytes) {
    if (grown_ == nullptr) {
        return fixed_.first(bytes);
    }
    grown_->resize(bytes);
    return *grown_;
}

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
    const ReadRules& rules = RulesOf(policy);
    std::array<std::uint8_t, ptx::kHeaderBytes> head{};
    TextureLevels read = ptxHeader(file, rules, head);
    const Naming naming{rules.wording, read};
    const auto bytes = reserve(read, buffers.out);
    const LevelWalk walk = WalkPtxLevels(file, chainOf(read), buffers.packedWork.limit());
    std::size_t offset = 0;
    for (int index = 0; index < read.levels; ++index) {
        // The walk stops at a level only for a fault that refuses it below.
        const LevelSpan& span = walk.levels.at(static_cast<std::size_t>(index));
        checkPtxLevel(file, rules, naming, span, buffers.packedWork.limit());
        const auto size = static_cast<std::size_t>(span.size);
        if (index == 0) {
            read.packedSize = span.record.packedSize;
        }
        readPtxLevel(file, naming, span, bytes.subspan(offset, size), buffers.packedWork);
        offset += size;
    }
    read.bytes = bytes;
    return read;
}

TextureLevels ReadDdsLevels(ByteSource& file, ReadPolicy policy,
                            std::optional<PixelFormat> classified, LevelSpace out) {
    const ReadRules& rules = RulesOf(policy);
    TextureLevels read = ddsHeader(file, rules, classified);
    const auto bytes = reserve(read, out);
    readPlain(file, ddsLevelsName(rules, read), bytes);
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
        if (const std::optional<FoundLayout> found =
                ddsLayout(firstBytes, RulesOf(ReadPolicy::Strict).ddsFormats, std::nullopt)) {
            described.layout = found->layout;
        }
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
    const Classified kind = classify(file);
    if (kind.container == Container::Dds) {
        return ReadDdsLevels(file, policy, kind.ddsCode, buffers.out);
    }
    return ReadPtxLevels(file, policy, buffers);
}

LevelPlan PlanTextureLevels(ByteSource& file, ReadPolicy policy, std::size_t outLimit,
                            std::uint64_t packedLimit) {
    const ReadRules& rules = RulesOf(policy);
    const Classified kind = classify(file);
    if (kind.container == Container::Dds) {
        return planDds(file, rules, kind.ddsCode, outLimit);
    }
    return planPtx(file, rules, outLimit, packedLimit);
}

std::span<const std::uint8_t> ReadPlannedLevel(ByteSource& file, ReadPolicy policy,
                                               const LevelPlan& plan, int index,
                                               LevelBuffers buffers) {
    const Naming naming{RulesOf(policy).wording, plan.header};
    const LevelSpan& span = plan.spans.at(static_cast<std::size_t>(index));
    const auto level = buffers.out.first(static_cast<std::size_t>(span.size));
    if (plan.header.container == Container::Dds) {
        file.seek(span.dataAt);
        readPlain(file, naming.level(index), level);
    } else {
        readPtxLevel(file, naming, span, level, buffers.packedWork);
    }
    return level;
}

}  // namespace texmill
