/*
 * Both walks share one loop that starts at an offset, asks a per-format callback for the span
 * there, and steps on by that span's stored size. For DDS the callback is arithmetic on the file
 * size. For PTX it reads a record through the byte source and, for a plain level, may look at the
 * following record before settling the level's length. Faults travel in each span's `end`, which
 * also stops the loop.
 */
#include "codecs/formats/LevelWalk.h"

#include <algorithm>
#include <array>
#include <optional>

#include "image/ImageSides.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

// Clamped because the subtraction is unsigned: past the end it would wrap to a huge value and any
// size would seem to fit.
std::uint64_t bytesFrom(std::uint64_t offset, std::uint64_t fileSize) {
    return offset < fileSize ? fileSize - offset : 0;
}

// The levels one after another from `start`, each span found by `spanAt`
// (index, offset), up to the first that is not whole; an untrusted count
// ends quietly where the file does.
template <typename SpanAt>
LevelWalk walkChain(const LevelChain& chain, std::uint64_t fileSize, std::uint64_t start,
                    SpanAt spanAt) {
    LevelWalk walk;
    std::uint64_t offset = start;
    for (int index = 0; index < chain.levels; ++index) {
        // Level 0 is always tried, so a file without any level data still reports a cut. The
        // offset must equal the file size exactly; a few stray bytes go to `spanAt` and count as a
        // fault.
        if (index > 0 && !chain.countTrusted && offset == fileSize) {
            walk.endedAtFileEnd = true;
            break;
        }
        const LevelSpan span = spanAt(index, offset);
        walk.levels.push_back(span);
        if (span.end != LevelEnd::Whole) {
            break;
        }
        offset = span.dataAt + span.stored;
    }
    // A level that is not whole does not move `offset`, so the end is then where that level
    // starts.
    walk.end = offset;
    return walk;
}

// Holds references to the source and the chain, so both must outlive it. Each record read seeks
// first, so looking ahead cannot disturb the walk.
class PtxWalker {
public:
    PtxWalker(ByteSource& file, const LevelChain& chain, std::uint64_t packedLimit)
        : file_(file), size_(file.size()), chain_(chain), packedLimit_(packedLimit) {}

    LevelWalk run() {
        return walkChain(chain_, size_, ptx::kTextureHeaderBytes,
                         [this](int index, std::uint64_t offset) { return level(index, offset); });
    }

private:
    std::uint64_t remainingAt(std::uint64_t offset) const { return bytesFrom(offset, size_); }

    std::optional<PtxRecord> recordAt(std::uint64_t offset) {
        if (remainingAt(offset) < ptx::kLevelRecordBytes) {
            return std::nullopt;
        }
        std::array<std::uint8_t, ptx::kLevelRecordBytes> bytes{};
        file_.seek(offset);
        // The source may deliver less than its size promised; that counts as a cut record too.
        if (ReadAvailable(file_, bytes) < bytes.size()) {
            return std::nullopt;
        }
        return ParsePtxRecord(bytes);
    }

    LevelSpan level(int index, std::uint64_t offset) {
        LevelSpan span;
        span.index = index;
        span.recordAt = offset;
        span.dataAt = offset + ptx::kLevelRecordBytes;
        span.size = chain_.levelBytes(index);
        const std::optional<PtxRecord> record = recordAt(offset);
        if (!record) {
            span.end = LevelEnd::RecordCut;
            return span;
        }
        span.record = *record;
        const std::uint64_t rest = remainingAt(span.dataAt);
        const std::int32_t packed = record->packedSize;
        if (packed < 0) {
            span.end = LevelEnd::PackedSizeNegative;
        } else if (packed > 0) {
            span.stored = static_cast<std::uint64_t>(packed);
            // The limit is tested first, so a size that breaks both rules is reported as over the
            // limit.
            if (span.stored > packedLimit_) {
                span.end = LevelEnd::PackedSizeOverLimit;
            } else if (span.stored > rest) {
                span.end = LevelEnd::PackedSizeBeyondFile;
            }
        } else {
            span.stored = storedSize(index, span.dataAt, record->payloadSize, span.size);
            if (span.stored > rest) {
                span.end = LevelEnd::DataCut;
            }
        }
        return span;
    }

    // Of the stated and the expected size, the one after which the file
    // goes on as a PTX file should.
    std::uint64_t storedSize(int index, std::uint64_t dataAt, std::uint64_t stated,
                             std::uint64_t expected) {
        const std::uint64_t rest = remainingAt(dataAt);
        const bool last = index == chain_.levels - 1;
        // The stated size is tried first and wins when both fit. For an 8 x 8 DXT1 level stating
        // 40 bytes instead of 32, 40 is kept if a believable 4 x 4 record follows it; otherwise 32
        // is tried.
        for (const std::uint64_t candidate : {stated, expected}) {
            if (candidate > rest) {
                continue;
            }
            const std::uint64_t end = dataAt + candidate;
            if ((last && end == size_) || (!last && believableRecord(end, index + 1)) ||
                (!last && !chain_.countTrusted && end == size_)) {
                return candidate;
            }
        }
        // Neither candidate was confirmed, as when bytes trail the last level. An expected size
        // returned here may exceed the rest, which the caller turns into DataCut.
        return stated <= rest ? stated : expected;
    }

    // True when a record at `offset` could be level `index`'s.
    bool believableRecord(std::uint64_t offset, int index) {
        const std::optional<PtxRecord> record = recordAt(offset);
        if (!record) {
            return false;
        }
        const std::uint32_t stated = record->payloadSize;
        return stated == chain_.levelBytes(index) ||
               IsAreaSized(chain_.format, chain_.levelWidth(index), chain_.levelHeight(index),
                           stated);
    }

    ByteSource& file_;
    const std::uint64_t size_;
    const LevelChain& chain_;
    const std::uint64_t packedLimit_;
};

}  // namespace

int LevelChain::levelWidth(int index) const {
    return LevelSide(width, index);
}

int LevelChain::levelHeight(int index) const {
    return LevelSide(height, index);
}

std::uint64_t LevelChain::levelBytes(int index) const {
    return StoredLevelBytes(format, masks, levelWidth(index), levelHeight(index));
}

StrictCount StrictLevelCount(std::uint64_t stated, int chainLength, bool zeroIsMissing) {
    if (stated == 0 && zeroIsMissing) {
        return {chainLength, false, CountFault::Zero};
    }
    // Compared in 64 bits before narrowing, so a huge count cannot wrap into a plausible one. With
    // a chain of 9, a stated 12 gives 9 untrusted.
    if (stated > static_cast<std::uint64_t>(chainLength)) {
        return {chainLength, false, CountFault::BeyondChain};
    }
    return {static_cast<int>(std::max<std::uint64_t>(stated, 1)), true, CountFault::None};
}

bool IsAreaSized(PixelFormat format, int width, int height, std::uint64_t stated) {
    if (!IsBlockFormat(format) || (width >= 4 && height >= 4)) {
        return false;
    }
    const std::uint64_t area = static_cast<std::uint64_t>(width) * height;
    // Half a byte a texel for 8-byte blocks, one byte for 16-byte blocks.
    const std::uint64_t byArea = area * FormatInfo(format).blockBytes / 16;
    // Dividing first drops partial blocks: a 2 x 12 DXT1 level has area 24, giving 12 by area but
    // 8 here, while its three stored blocks take 24.
    const std::uint64_t byWholeBlocks = area / 16 * FormatInfo(format).blockBytes;
    return stated == byArea || stated == byWholeBlocks;
}

// Checking the last level is enough, since the walk goes on only after whole ones. `back()` needs
// a chain of at least one level.
bool LevelWalk::complete(const LevelChain& chain) const {
    return !endedAtFileEnd && levels.size() == static_cast<std::size_t>(chain.levels) &&
           levels.back().end == LevelEnd::Whole;
}

LevelWalk WalkPtxLevels(ByteSource& file, const LevelChain& chain, std::uint64_t packedLimit) {
    return PtxWalker(file, chain, packedLimit).run();
}

LevelWalk WalkDdsLevels(std::uint64_t fileSize, std::uint64_t dataOffset, const LevelChain& chain) {
    return walkChain(chain, fileSize, dataOffset, [&](int index, std::uint64_t offset) {
        LevelSpan span;
        span.index = index;
        span.recordAt = offset;
        span.dataAt = offset;
        span.size = chain.levelBytes(index);
        span.stored = span.size;
        // A data offset beyond the file leaves 0 bytes, so the first level ends as DataCut.
        if (span.size > bytesFrom(offset, fileSize)) {
            span.end = LevelEnd::DataCut;
        }
        return span;
    });
}

}  // namespace texmill
