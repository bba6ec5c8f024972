// The file is taken as DDS when it starts with "DDS " or carries a DXT code
// at offset 84 (as the open command decides), as PTX otherwise; a name that
// says PTX keeps a file with a stray code at 84 a PTX and reports that the
// program would open it as DDS.
//
// Choices made where the formats leave room:
// - Where the levels lie is the walk's (LevelWalk.h): a count of 0 or
//   beyond the chain is reported, and the levels that are there are walked
//   up to the chain's end, a clean end of the file being no finding; a plain
//   level whose stated size is off is passed by the size after which the
//   file goes on.
// - A level's size is one block per started 4 x 4 area (as DDS files and our
//   writer store it) or four bytes a pixel. A block level with a side below
//   4 that states its area size (w·h, w·h/2) or the older whole-block count
//   ((w·h div 16) blocks) is its own kind of finding.
// - Colour blocks are judged by what the decoders show: in DXT3 and DXT5
//   only c0 < c1 with a texel on a middle colour differs (c0 == c1 decodes
//   alike in both modes); in DXT1 the three-colour mode is standard, and
//   only index 3, transparent black elsewhere, differs.
#include "codecs/TextureCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/TextureLevels.h"
#include "codecs/blocks/BlockLevel.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/DdsPixels.h"
#include "codecs/formats/LevelWalk.h"
#include "codecs/formats/Lzss.h"
#include "codecs/formats/PtxHeader.h"
#include "codecs/formats/TextureKind.h"
#include "image/ImageSides.h"
#include "util/DecodeError.h"
#include "util/LittleEndian.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

// The largest packed stream the readers take, and so the largest buffer the
// check ever allocates.
constexpr std::uint64_t kPackedLimit = 16u << 20;

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

std::string hex(std::uint32_t value) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

bool isPowerOfTwo(int side) {
    return side > 0 && (side & (side - 1)) == 0;
}

struct LevelSides {
    int width;
    int height;
};

std::string levelName(int level, LevelSides s) {
    return "level " + number(level) + " (" + SidesText(s.width, s.height) + ")";
}

// Colour blocks on which this program's decoding and the usual one differ.
struct ColourScan {
    explicit ColourScan(PixelFormat layout) : layout(layout) {}

    void add(std::span<const std::uint8_t> wholeBlocks) {
        const std::size_t bytes = FormatInfo(layout).blockBytes;
        const std::size_t colourAt = layout == PixelFormat::Dxt1 ? 0 : 8;
        for (std::size_t at = 0; at + bytes <= wholeBlocks.size(); at += bytes) {
            ++blocks;
            if (disagrees(wholeBlocks.data() + at + colourAt)) {
                ++disagreeing;
            }
        }
    }

    bool disagrees(const std::uint8_t* colour) const {
        const unsigned c0 = colour[0] | colour[1] << 8;
        const unsigned c1 = colour[2] | colour[3] << 8;
        const std::uint32_t indices = readU32(std::span(colour, 8), 4);
        if (layout == PixelFormat::Dxt1) {
            // Index 3 of the three-colour mode: a pair of set bits.
            return c0 <= c1 && (indices & (indices >> 1) & 0x55555555u) != 0;
        }
        // Indices 2 and 3, the middle colours: the high bit of a pair.
        return c0 < c1 && (indices & 0xAAAAAAAAu) != 0;
    }

    PixelFormat layout;
    std::uint64_t blocks = 0;
    std::uint64_t disagreeing = 0;
};

class Checker {
public:
    explicit Checker(ByteSource& file) : file_(file), size_(file.size()) {}

    std::vector<Finding> run(NamedAs named) {
        const std::size_t headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size_, 128));
        const std::vector<std::uint8_t> head = readAt(0, headBytes);
        const bool ddsMagic = HasDdsMagic(head);
        const std::optional<TextureKind> kind = ClassifyTexture(head);
        const bool opensAsDds = kind && kind->container == Container::Dds;
        const bool opensAsPtx = kind && kind->container == Container::Ptx;
        // The content decides as the open command decides; the name only
        // where the content says nothing, and to keep a PTX file a PTX file
        // when its pixels happen to spell a DDS code.
        const bool asPtx = !ddsMagic && (opensAsPtx || (opensAsDds && named == NamedAs::Ptx) ||
                                         (!kind && named == NamedAs::Ptx));
        const bool asDds = !asPtx && (ddsMagic || opensAsDds || named == NamedAs::Dds);
        if (asDds) {
            checkDds();
        } else if (asPtx) {
            if (opensAsDds) {
                add(FindingKind::PtxOpensAsDds, 0,
                    "Bytes 84 to 87 spell \"" + DdsCode(head) +
                        "\", so this program opens the file as a DDS image, not as PTX.");
            }
            checkPtx();
        } else {
            add(FindingKind::UnknownFormat, 0,
                size_ < 2 ? "The file has " + ByteCount(size_) + "; it is neither PTX nor DDS."
                          : "The file starts with " + number(head[0]) + ", " + number(head[1]) +
                                " and has no DDS magic; it is neither PTX nor DDS.");
        }
        return std::move(findings_);
    }

private:
    void add(FindingKind kind, int level, std::string text) {
        findings_.push_back({kind, DefaultSeverity(kind), level, std::move(text)});
    }

    // Up to `count` bytes at `offset`; the caller keeps `count` within the
    // file and within kPackedLimit.
    std::vector<std::uint8_t> readAt(std::uint64_t offset, std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        file_.seek(offset);
        bytes.resize(ReadAvailable(file_, bytes));
        return bytes;
    }

    // Levels are counted from 1 here.
    LevelSides sidesOf(int level) const {
        return {chain_.levelWidth(level - 1), chain_.levelHeight(level - 1)};
    }

    std::uint64_t remainingAt(std::uint64_t offset) const {
        return offset < size_ ? size_ - offset : 0;
    }

    // Sides as the readers take them (the low 16 bits); false when the
    // levels cannot be judged against them.
    bool checkSides(std::uint32_t widthField, std::uint32_t heightField) {
        const std::array<std::pair<const char*, std::uint32_t>, 2> fields = {
            {{"width", widthField}, {"height", heightField}}};
        for (const auto& [name, field] : fields) {
            if (field > 0xFFFF) {
                add(FindingKind::SideHighBytes, 0,
                    std::string("The ") + name + " field holds " + number(field) +
                        "; this program reads its low 16 bits, " + number(field & 0xFFFF) +
                        ", while a reader of the whole field sees " + number(field) + ".");
            }
        }
        chain_.width = static_cast<int>(widthField & 0xFFFF);
        chain_.height = static_cast<int>(heightField & 0xFFFF);
        if (chain_.width == 0 || chain_.height == 0) {
            add(FindingKind::ZeroSide, 0,
                "The image is " + SidesText(chain_.width, chain_.height) + ": it has no pixels.");
            return false;
        }
        if (chain_.width > kLargestSide || chain_.height > kLargestSide) {
            add(FindingKind::SideTooLarge, 0,
                "The image is " + SidesText(chain_.width, chain_.height) + "; sides above " +
                    number(kLargestSide) + " are refused.");
            return false;
        }
        if (!isPowerOfTwo(chain_.width) || !isPowerOfTwo(chain_.height)) {
            add(FindingKind::SideNotPowerOfTwo, 0,
                "The image is " + SidesText(chain_.width, chain_.height) +
                    "; the games need sides that are powers of two.");
        }
        return true;
    }

    // How many levels to walk, after reporting a count the size cannot have.
    void takeLevelCount(std::uint64_t stated, const char* zeroText) {
        const int length = FullChainLength(chain_.width, chain_.height);
        const StrictCount count = StrictLevelCount(stated, length, zeroText != nullptr);
        if (count.fault == CountFault::Zero) {
            add(FindingKind::LevelCountZero, 0, zeroText);
        } else if (count.fault == CountFault::BeyondChain) {
            add(FindingKind::LevelCountImpossible, 0,
                "The header states " + number(stated) + " levels; a " +
                    SidesText(chain_.width, chain_.height) + " image has at most " +
                    number(length) + ".");
        }
        chain_.levels = count.levels;
        chain_.countTrusted = count.trusted;
    }

    // A level the file does not hold in full: missing altogether after a
    // whole level, or cut inside its record or data.
    void reportEnd(int level, LevelSides s, std::uint64_t start, std::uint64_t needed) {
        if (start >= size_ && level > 1) {
            add(FindingKind::FileEndsEarly, level,
                "The file ends after level " + number(level - 1) + " of " + number(chain_.levels) +
                    "; " + levelName(level, s) + " is missing.");
        } else {
            add(FindingKind::FileEndsEarly, level,
                "The file ends inside " + levelName(level, s) + ": it needs " + ByteCount(needed) +
                    " from offset " + number(start) + " and has " + number(remainingAt(start)) +
                    ".");
        }
    }

    void reportTrailing(std::uint64_t end) {
        if (end < size_) {
            add(FindingKind::TrailingBytes, 0,
                ByteCount(size_ - end) + " follow the last level, which ends at offset " +
                    number(end) + ".");
        }
    }

    void reportColours(const ColourScan& scan, int level, LevelSides s) {
        if (scan.disagreeing == 0) {
            return;
        }
        const std::string counted =
            number(scan.disagreeing) + " of its " + number(scan.blocks) + " colour blocks";
        if (scan.layout == PixelFormat::Dxt1) {
            add(FindingKind::TransparentTexels, level,
                levelName(level, s) + ": " + counted +
                    " with c0 \u2264 c1 use index 3, which standard DXT1 decoders show as "
                    "transparent black and this program as the middle colour.");
        } else {
            add(FindingKind::ThreeColourBlocks, level,
                levelName(level, s) + ": " + counted +
                    " with c0 < c1 use the middle colours, which this program decodes in "
                    "three-colour mode and standard decoders in four-colour mode.");
        }
    }

    // Scans the whole blocks among `count` bytes at `offset`, a chunk at a time.
    void scanStored(ColourScan& scan, std::uint64_t offset, std::uint64_t count) {
        const std::size_t chunk = 4096 * FormatInfo(scan.layout).blockBytes;
        count = std::min(count, remainingAt(offset));
        count -= count % FormatInfo(scan.layout).blockBytes;
        while (count > 0) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk));
            const std::vector<std::uint8_t> bytes = readAt(offset, take);
            scan.add(bytes);
            if (bytes.size() < take) {
                return;
            }
            offset += take;
            count -= take;
        }
    }

    // ---- PTX ----

    void checkPtx() {
        if (size_ < ptx::kHeaderBytes) {
            add(FindingKind::HeaderTruncated, 0,
                "The file has " + ByteCount(size_) +
                    "; a PTX header and its first level record take 24.");
            return;
        }
        const PtxHeader header = ParsePtxHeader(readAt(0, ptx::kTextureHeaderBytes));
        const std::uint8_t type = header.type;
        const std::uint8_t depth = header.depth;
        bool known = true;
        if (type != ptx::kUncompressed && type != ptx::kBlockCompressed) {
            add(FindingKind::PtxBadType, 0,
                "The type byte is " + number(type) +
                    "; a PTX texture has 0 (uncompressed) or 1 (DXT blocks).");
            known = false;
        }
        if (depth != ptx::kDepthOpaque && depth != ptx::kDepthWithAlpha) {
            add(FindingKind::PtxBadDepth, 0,
                "The depth byte is " + number(depth) + "; a PTX texture has 24 or 32.");
            known = false;
        }
        if (!known) {
            return;
        }
        if (header.reserved[0] != 0 || header.reserved[1] != 0) {
            add(FindingKind::PtxReservedNotZero, 0,
                "The reserved bytes 2 and 3 hold " + number(header.reserved[0]) + " and " +
                    number(header.reserved[1]) + "; writers store 0.");
        }
        if (!checkSides(header.width, header.height)) {
            return;
        }
        chain_.format = header.format();
        takeLevelCount(header.levelCount,
                       "The header states 0 levels; the file holds at least the first.");

        const LevelWalk walk = WalkPtxLevels(file_, chain_, kPackedLimit);
        for (const LevelSpan& span : walk.levels) {
            checkPtxLevel(span);
        }
        if (walk.complete(chain_)) {
            reportTrailing(walk.end);
        }
    }

    void checkPtxLevel(const LevelSpan& span) {
        const int level = span.index + 1;
        const LevelSides s = sidesOf(level);
        const std::uint64_t expected = span.size;
        if (span.end == LevelEnd::RecordCut) {
            reportEnd(level, s, span.recordAt, ptx::kLevelRecordBytes + expected);
            return;
        }
        const std::uint32_t stated = span.record.payloadSize;
        const std::int32_t packed = span.record.packedSize;
        const bool blocks = IsBlockFormat(chain_.format);

        const bool areaSized =
            stated != expected && IsAreaSized(chain_.format, s.width, s.height, stated);
        if (areaSized) {
            add(FindingKind::SmallLevelAreaSize, level,
                levelName(level, s) + " states " + ByteCount(stated) +
                    ", sized by its area; one block per started 4 \u00d7 4 area takes " +
                    number(expected) + ".");
            // The readers decode level 1 and need its whole block.
            if (level == 1) {
                findings_.back().severity = Severity::Error;
            }
        } else if (stated != expected) {
            add(FindingKind::LevelSizeMismatch, level,
                levelName(level, s) + " states " + ByteCount(stated) + "; its " +
                    (blocks ? "blocks" : "pixels") + " need " + number(expected) + ".");
        }

        ColourScan scan(chain_.format);
        const bool scanBlocks = blocks && !areaSized;
        if (packed != 0) {
            if (!blocks) {
                add(FindingKind::PackedUncompressedLevel, level,
                    levelName(level, s) +
                        " is uncompressed and packed; readers that take its rows from the "
                        "file rather than from the unpacked data show other pixels.");
            }
            switch (span.end) {
                case LevelEnd::PackedSizeNegative:
                    add(FindingKind::PackedSizeNegative, level,
                        levelName(level, s) + " gives a packed size of " + std::to_string(packed) +
                            ".");
                    return;
                case LevelEnd::PackedSizeOverLimit:
                    add(FindingKind::PackedSizeOverLimit, level,
                        levelName(level, s) + " gives a packed size of " + number(span.stored) +
                            "; the readers take at most " + number(kPackedLimit) + ".");
                    return;
                case LevelEnd::PackedSizeBeyondFile:
                    add(FindingKind::PackedSizeBeyondFile, level,
                        levelName(level, s) + " gives a packed size of " + number(span.stored) +
                            "; the file has " + number(remainingAt(span.dataAt)) +
                            " after its record.");
                    return;
                default:
                    break;
            }
            // An area-sized level is judged by the size it states.
            checkPacked(level, s, span, areaSized ? stated : expected,
                        scanBlocks ? &scan : nullptr);
        } else if (span.end == LevelEnd::DataCut) {
            reportEnd(level, s, span.dataAt, span.stored);
            if (scanBlocks) {
                scanStored(scan, span.dataAt, expected);
                reportColours(scan, level, s);
            }
            return;
        } else if (scanBlocks) {
            scanStored(scan, span.dataAt, std::min(span.stored, expected));
        }
        reportColours(scan, level, s);
    }

    void checkPacked(int level, LevelSides s, const LevelSpan& span, std::uint64_t expected,
                     ColourScan* scan) {
        const std::vector<std::uint8_t> stream =
            readAt(span.dataAt, static_cast<std::size_t>(span.stored));
        const LzssShape shape = MeasureLzss(stream);
        if (shape.leftover != 0) {
            add(FindingKind::PackedLeftover, level,
                levelName(level, s) + ": the packed stream ends with " + ByteCount(shape.leftover) +
                    " outside any whole token.");
        }
        if (shape.produced < expected) {
            add(FindingKind::UnpacksShort, level,
                levelName(level, s) + ": the packed stream unpacks to " +
                    ByteCount(shape.produced) + "; the level needs " + number(expected) + ".");
        } else if (shape.produced > expected) {
            add(FindingKind::UnpacksLong, level,
                levelName(level, s) + ": the packed stream unpacks to " +
                    ByteCount(shape.produced) + ", " + number(shape.produced - expected) +
                    " more than the level's " + number(expected) +
                    "; readers stop at the level's end.");
        }
        if (scan != nullptr) {
            // Never more than the level, which is at most 16 MiB for sides up to 2048.
            std::vector<std::uint8_t> payload(
                static_cast<std::size_t>(std::min(expected, shape.produced)));
            payload.resize(UnpackLzss(stream, payload));
            scan->add(payload);
        }
    }

    // ---- DDS ----

    void checkDds() {
        const DdsDescription described = DescribeDds(file_);
        if (described.headerBytes < dds::kHeaderBytes) {
            add(FindingKind::HeaderTruncated, 0,
                "The file has " + ByteCount(size_) + "; a DDS magic and header take 128.");
            return;
        }
        const DdsHeader& header = described.header;
        if (!header.magic) {
            add(FindingKind::DdsBadMagic, 0,
                "The file starts with \"" + PrintableCode(readAt(0, 4)) +
                    "\" where a DDS file has \"DDS \".");
        }
        if (header.headerSize != dds::kHeaderSizeValue) {
            add(FindingKind::DdsBadHeaderSize, 0,
                "The header size field holds " + number(header.headerSize) +
                    " where it must be 124.");
        }
        const std::uint32_t flags = header.flags;
        if ((flags & dds::kRequiredFlags) != dds::kRequiredFlags) {
            add(FindingKind::DdsMissingFlags, 0,
                "The header flags are " + hex(flags) + "; caps, height, width and pixel format (" +
                    hex(dds::kRequiredFlags) + ") should all be set.");
        }
        if (header.pixelFormatSize != dds::kPixelFormatSizeValue) {
            add(FindingKind::DdsBadPixelFormatSize, 0,
                "The pixel format size field holds " + number(header.pixelFormatSize) +
                    " where it must be 32.");
        }
        const std::uint32_t formatFlags = header.pixelFormatFlags;
        const bool fourCcFlag = (formatFlags & dds::kFourCcFlag) != 0;
        const std::string code(header.code.begin(), header.code.end());
        if (!described.layout) {
            add(FindingKind::DdsUnsupportedFormat, 0,
                (fourCcFlag ? "The four-character code is \"" + PrintableCode(header.code) + "\": "
                            : "The pixel format flags are " + hex(formatFlags) + ": ") +
                    described.refusal);
            return;
        }
        // The kinds beyond the games' codes (the DX10 extension, BC4/BC5/BC7,
        // plain pixels by their masks) carry their own marks.
        const bool beyond = !described.gamesCode;
        if (!fourCcFlag && !beyond) {
            add(FindingKind::DdsNoFourCcFlag, 0,
                "The pixel format flags are " + hex(formatFlags) + " without the " +
                    "four-character-code flag (0x4); readers that honour them ignore \"" + code +
                    "\" and take the file for uncompressed pixels.");
        }
        chain_.format = described.layout->format;
        chain_.masks = described.layout->masks;
        // The DXT layouts, BC1-BC3 under the DX10 extension too, have their
        // colour blocks scanned.
        const bool scanColours = chain_.format == PixelFormat::Dxt1 ||
                                 chain_.format == PixelFormat::Dxt3 ||
                                 chain_.format == PixelFormat::Dxt5;
        if (!checkSides(header.width, header.height)) {
            return;
        }
        const std::uint32_t mipCount = header.mipMapCount;
        const bool mipFlag = (flags & dds::kMipMapCountFlag) != 0;
        if (mipFlag && mipCount == 0) {
            add(FindingKind::DdsMipCountFlag, 0,
                "The mip-map count flag is set but the count is 0; readers take one level.");
        } else if (!mipFlag && mipCount > 1) {
            add(FindingKind::DdsMipCountFlag, 0,
                "The mip-map count is " + number(mipCount) +
                    " but its flag is not set; readers that honour the flag read one level.");
        }
        takeLevelCount(mipCount, nullptr);

        const LevelWalk walk = WalkDdsLevels(size_, described.layout->dataOffset, chain_);
        for (const LevelSpan& span : walk.levels) {
            const int level = span.index + 1;
            const LevelSides s = sidesOf(level);
            ColourScan scan(chain_.format);
            if (scanColours) {
                scanStored(scan, span.dataAt, span.size);
            }
            if (span.end == LevelEnd::DataCut) {
                reportEnd(level, s, span.dataAt, span.size);
            }
            reportColours(scan, level, s);
        }
        if (walk.complete(chain_)) {
            reportTrailing(walk.end);
        }
    }

    ByteSource& file_;
    const std::uint64_t size_;
    std::vector<Finding> findings_;
    // The levels the header announces: sides as the readers take them, the
    // format and so each level's size, the count to walk.
    LevelChain chain_;
};

struct KindInfo {
    const char* name;
    Severity severity;
};

KindInfo info(FindingKind kind) {
    using enum FindingKind;
    constexpr Severity E = Severity::Error;
    constexpr Severity W = Severity::Warning;
    switch (kind) {
        case HeaderTruncated:
            return {"header-truncated", E};
        case UnknownFormat:
            return {"unknown-format", E};
        case SideHighBytes:
            return {"side-high-bytes", E};
        case ZeroSide:
            return {"zero-side", E};
        case SideTooLarge:
            return {"side-too-large", E};
        case SideNotPowerOfTwo:
            return {"side-not-power-of-two", W};
        case LevelCountZero:
            return {"level-count-zero", E};
        case LevelCountImpossible:
            return {"level-count-impossible", E};
        case LevelSizeMismatch:
            return {"level-size-mismatch", E};
        case SmallLevelAreaSize:
            return {"small-level-area-size", W};
        case FileEndsEarly:
            return {"file-ends-early", E};
        case TrailingBytes:
            return {"trailing-bytes", W};
        case ThreeColourBlocks:
            return {"three-colour-blocks", W};
        case TransparentTexels:
            return {"transparent-texels", W};
        case PtxBadType:
            return {"ptx-bad-type", E};
        case PtxBadDepth:
            return {"ptx-bad-depth", E};
        case PtxReservedNotZero:
            return {"ptx-reserved-not-zero", W};
        case PtxOpensAsDds:
            return {"ptx-opens-as-dds", E};
        case PackedSizeNegative:
            return {"packed-size-negative", E};
        case PackedSizeOverLimit:
            return {"packed-size-over-limit", E};
        case PackedSizeBeyondFile:
            return {"packed-size-beyond-file", E};
        case UnpacksShort:
            return {"unpacks-short", E};
        case UnpacksLong:
            return {"unpacks-long", W};
        case PackedLeftover:
            return {"packed-leftover", W};
        case PackedUncompressedLevel:
            return {"packed-uncompressed-level", W};
        case DdsBadMagic:
            return {"dds-bad-magic", E};
        case DdsBadHeaderSize:
            return {"dds-bad-header-size", E};
        case DdsMissingFlags:
            return {"dds-missing-flags", W};
        case DdsBadPixelFormatSize:
            return {"dds-bad-pixel-format-size", E};
        case DdsNoFourCcFlag:
            return {"dds-no-fourcc-flag", E};
        case DdsUnsupportedFormat:
            return {"dds-unsupported-format", E};
        case DdsMipCountFlag:
            return {"dds-mip-count-flag", W};
    }
    return {"unknown", E};
}

}  // namespace

const char* FindingName(FindingKind kind) {
    return info(kind).name;
}

Severity DefaultSeverity(FindingKind kind) {
    return info(kind).severity;
}

const char* SeverityName(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

std::vector<Finding> CheckTexture(ByteSource& file, NamedAs named) {
    return Checker(file).run(named);
}

bool HasError(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

}  // namespace texmill
