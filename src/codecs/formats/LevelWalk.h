// Where a file's levels lie, found once for every reading: the walk over a
// PTX file's level records, and over a DDS file's levels back to back. The
// walk refuses nothing and reads no level data; it notes where each level's
// record and data lie and where and why it stops, and each policy judges
// that: the readers refuse at the first fault, the check names them all.
//
// Choices made where the formats leave room:
// - A count of 0 (in PTX, where it means a missing count) or one beyond the
//   chain down to 1 x 1 is not trusted: the chain is walked only as far as
//   the file goes, and a clean end of the file after a whole level ends the
//   walk quietly.
// - When a plain PTX level's stated size and the size its sides take
//   differ, the next record is looked for after whichever of the two leads
//   to a believable record for the next level (or to the end of the file
//   after the last level), so one bad field does not turn every later level
//   into noise.
// - A block level with a side below 4 may state its area (w·h, w·h/2) or
//   the older whole-block count ((w·h div 16) blocks) where one block per
//   started 4 x 4 area is stored; such a record is still believable.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/formats/PixelFormat.h"
#include "codecs/formats/PixelMasks.h"
#include "codecs/formats/PtxHeader.h"
#include "util/ByteSource.h"

namespace texmill {

// The levels a header announces.
struct LevelChain {
    PixelFormat format = PixelFormat::Dxt1;
    // For PixelFormat::Masked: what each channel's bits are.
    PixelMasks masks;
    int width = 0;
    int height = 0;
    // How many levels to walk, and whether the header's count said so.
    int levels = 1;
    bool countTrusted = true;

    // Level `index` (0 the largest): its sides, and the bytes it takes.
    int levelWidth(int index) const;
    int levelHeight(int index) const;
    std::uint64_t levelBytes(int index) const;
};

// What a stated level count means to the strict reading: the count when
// the chain has that many levels; the whole chain, untrusted, for a count
// beyond it or, where 0 means a missing count, for 0; otherwise one level.
enum class CountFault { None, Zero, BeyondChain };
struct StrictCount {
    int levels = 1;
    bool trusted = true;
    CountFault fault = CountFault::None;
};
StrictCount StrictLevelCount(std::uint64_t stated, int chainLength, bool zeroIsMissing);

// Whether a block level with a side below 4 states a size by its area.
bool IsAreaSized(PixelFormat format, int width, int height, std::uint64_t stated);

enum class LevelEnd {
    // The level's data is all in the file.
    Whole,
    // Fewer than the 8 bytes of a PTX record are left.
    RecordCut,
    // A PTX record's packed size below 0, above the limit, or beyond the
    // file's end.
    PackedSizeNegative,
    PackedSizeOverLimit,
    PackedSizeBeyondFile,
    // The file ends inside the level's data.
    DataCut,
};

struct LevelSpan {
    // 0 for the largest level.
    int index = 0;
    // Where the level's PTX record starts, and what it states; a DDS level
    // has no record (recordAt is dataAt).
    std::uint64_t recordAt = 0;
    PtxRecord record;
    std::uint64_t dataAt = 0;
    // The bytes the level's sides and format take.
    std::uint64_t size = 0;
    // The bytes its data spans in the file: the packed size of a packed
    // level; of a plain PTX level, the stated or the expected size, as the
    // walk went on; of a DDS level, its size.
    std::uint64_t stored = 0;
    LevelEnd end = LevelEnd::Whole;
};

struct LevelWalk {
    // The levels walked, up to and with the first whose end is not Whole.
    std::vector<LevelSpan> levels;
    // An untrusted count met the end of the file after a whole level.
    bool endedAtFileEnd = false;
    // Where the last level walked ends.
    std::uint64_t end = 0;

    // Every level the count asks for is whole.
    bool complete(const LevelChain& chain) const;
};

// Walks the records from offset 16, after the texture header; a packed size
// above `packedLimit` ends the walk. Only a failing source throws.
LevelWalk WalkPtxLevels(ByteSource& file, const LevelChain& chain, std::uint64_t packedLimit);
// Lays the levels back to back from `dataOffset` in a file of `fileSize`
// bytes.
LevelWalk WalkDdsLevels(std::uint64_t fileSize, std::uint64_t dataOffset, const LevelChain& chain);

}  // namespace texmill
