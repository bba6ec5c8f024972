// Choices made where the format leaves room:
// - Where the levels lie is the walk's (LevelWalk.h): a count of 0 or
//   beyond the chain is reported, and the levels that are there are walked
//   up to the chain's end, a clean end of the file being no finding; a plain
//   level whose stated size is off is passed by the size after which the
//   file goes on.
// - A level's size is one block per started 4 x 4 area (as DDS files and our
//   writer store it) or four bytes a pixel. A block level with a side below
//   4 that states its area size (w·h, w·h/2) or the older whole-block count
//   ((w·h div 16) blocks) is its own kind of finding, and its blocks are not
//   scanned.
// - A packed level is unpacked to scan its blocks, never past the level's
//   size.
#include "codecs/check/PtxCheck.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codecs/check/ChainCheck.h"
#include "codecs/check/ColourScan.h"
#include "codecs/formats/LevelWalk.h"
#include "codecs/formats/Lzss.h"
#include "codecs/formats/PtxHeader.h"
#include "image/ByteBuffer.h"

namespace texmill {

namespace {

// The largest packed stream the readers take: their packed work buffer.
constexpr std::uint64_t kPackedLimit = ByteBuffer::kWorkspaceSize;

class PtxCheck {
public:
    PtxCheck(CheckedFile& file, CheckFindings& findings) : file_(file), findings_(findings) {}

    void run() {
        if (file_.size() < ptx::kHeaderBytes) {
            findings_.ptxHeaderTruncated(file_.size());
            return;
        }
        const PtxHeader header = ParsePtxHeader(file_.readAt(0, ptx::kTextureHeaderBytes));
        if (!knownTypeAndDepth(header)) {
            return;
        }
        if (header.reserved[0] != 0 || header.reserved[1] != 0) {
            findings_.ptxReservedNotZero(header.reserved[0], header.reserved[1]);
        }
        if (!TakeSides(header.width, header.height, chain_, findings_)) {
            return;
        }
        chain_.format = header.format();
        // A PTX writer that leaves the count out stores 0.
        TakeLevelCount(header.levelCount, /*zeroIsMissing=*/true, chain_, findings_);

        const LevelWalk walk = WalkPtxLevels(file_.source(), chain_, kPackedLimit);
        for (const LevelSpan& span : walk.levels) {
            checkLevel(span);
        }
        CheckTrailing(walk, chain_, file_.size(), findings_);
    }

private:
    // Both bytes are reported before the check stops.
    bool knownTypeAndDepth(const PtxHeader& header) {
        bool known = true;
        if (header.type != ptx::kUncompressed && header.type != ptx::kBlockCompressed) {
            findings_.ptxBadType(header.type);
            known = false;
        }
        if (header.depth != ptx::kDepthOpaque && header.depth != ptx::kDepthWithAlpha) {
            findings_.ptxBadDepth(header.depth);
            known = false;
        }
        return known;
    }

    void checkLevel(const LevelSpan& span) {
        const CheckedLevel level = LevelOf(chain_, span);
        const std::uint64_t expected = span.size;
        if (span.end == LevelEnd::RecordCut) {
            findings_.fileEndsEarly(level, chain_.levels, span.recordAt,
                                    ptx::kLevelRecordBytes + expected, file_.size());
            return;
        }
        const std::uint32_t stated = span.record.payloadSize;
        const bool blocks = IsBlockFormat(chain_.format);

        const bool areaSized = stated != expected && IsAreaSized(chain_.format, level.sides.width,
                                                                 level.sides.height, stated);
        if (areaSized) {
            findings_.levelAreaSized(level, stated, expected);
        } else if (stated != expected) {
            findings_.levelSizeMismatch(level, stated, blocks, expected);
        }

        ColourScan scan(chain_.format);
        const bool scanBlocks = blocks && !areaSized;
        if (span.record.packedSize != 0) {
            if (!blocks) {
                findings_.packedUncompressedLevel(level);
            }
            if (!packedSizeReadable(level, span)) {
                return;
            }
            // An area-sized level is judged by the size it states.
            checkPacked(level, span, areaSized ? stated : expected, scanBlocks ? &scan : nullptr);
        } else if (span.end == LevelEnd::DataCut) {
            findings_.fileEndsEarly(level, chain_.levels, span.dataAt, span.stored, file_.size());
            if (scanBlocks) {
                ScanStoredBlocks(file_, scan, span.dataAt, expected);
                findings_.colourBlocks(level, scan);
            }
            return;
        } else if (scanBlocks) {
            ScanStoredBlocks(file_, scan, span.dataAt, std::min(span.stored, expected));
        }
        findings_.colourBlocks(level, scan);
    }

    // Reports a packed size the walk stopped at; true when the stream can
    // be read.
    bool packedSizeReadable(CheckedLevel level, const LevelSpan& span) {
        switch (span.end) {
            case LevelEnd::PackedSizeNegative:
                findings_.packedSizeNegative(level, span.record.packedSize);
                return false;
            case LevelEnd::PackedSizeOverLimit:
                findings_.packedSizeOverLimit(level, span.stored, kPackedLimit);
                return false;
            case LevelEnd::PackedSizeBeyondFile:
                findings_.packedSizeBeyondFile(level, span.stored, file_.remainingAt(span.dataAt));
                return false;
            default:
                return true;
        }
    }

    void checkPacked(CheckedLevel level, const LevelSpan& span, std::uint64_t expected,
                     ColourScan* scan) {
        const std::vector<std::uint8_t> stream =
            file_.readAt(span.dataAt, static_cast<std::size_t>(span.stored));
        findings_.packedLevel(level, span.stored, expected);
        const LzssShape shape = MeasureLzss(stream);
        if (shape.leftover != 0) {
            findings_.packedLeftover(level, shape.leftover);
        }
        if (shape.produced < expected) {
            findings_.unpacksShort(level, shape.produced, expected);
        } else if (shape.produced > expected) {
            findings_.unpacksLong(level, shape.produced, expected);
        }
        if (scan != nullptr) {
            // Never more than the level, so at most 4 MiB: a 2048 x 2048
            // level of 16-byte blocks.
            std::vector<std::uint8_t> payload(
                static_cast<std::size_t>(std::min(expected, shape.produced)));
            payload.resize(UnpackLzss(stream, payload));
            scan->add(payload);
        }
    }

    CheckedFile& file_;
    CheckFindings& findings_;
    // The levels the header announces: sides as the readers take them, the
    // format and so each level's size, the count to walk.
    LevelChain chain_;
};

}  // namespace

void CheckPtx(CheckedFile& file, CheckFindings& findings) {
    PtxCheck(file, findings).run();
}

}  // namespace texmill
