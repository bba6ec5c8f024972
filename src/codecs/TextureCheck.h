// The strict check of a PTX or DDS file behind `texmill-cli check`. The
// readers are lenient on purpose (first level only, 16-bit sides, the
// level-count byte never used); the check walks the whole file instead and
// names everything a game or another reader could take differently: header
// fields, every level's record, size and packed stream, the chain's length,
// bytes after the last level, and colour blocks that decoders disagree on.
// It reads the headers through the containers' one parser each, a DDS
// file's format through the strict description (DescribeDds), and where
// each level lies from the walk the readers use (LevelWalk.h); what it adds
// is the judging.
//
// Each finding is a stable kind with a kebab-case name, a severity and a
// sentence with the numbers. An error means some reader refuses or misreads
// the file (this program's or the games'); a warning means it reads but
// something is off. Reading goes through ByteSource with every length checked
// against the file first; nothing is allocated beyond one packed stream and
// its unpacked level, both capped at the 16 MiB the readers allow.
#pragma once

#include <string>
#include <vector>

#include "util/ByteSource.h"

namespace texmill {

enum class Severity { Warning, Error };

enum class FindingKind {
    // Either format.
    HeaderTruncated,
    UnknownFormat,
    SideHighBytes,
    ZeroSide,
    SideTooLarge,
    SideNotPowerOfTwo,
    LevelCountZero,
    LevelCountImpossible,
    LevelSizeMismatch,
    SmallLevelAreaSize,
    FileEndsEarly,
    TrailingBytes,
    ThreeColourBlocks,
    TransparentTexels,
    // PTX only.
    PtxBadType,
    PtxBadDepth,
    PtxReservedNotZero,
    PtxOpensAsDds,
    PackedSizeNegative,
    PackedSizeOverLimit,
    PackedSizeBeyondFile,
    UnpacksShort,
    UnpacksLong,
    PackedLeftover,
    PackedUncompressedLevel,
    // DDS only.
    DdsBadMagic,
    DdsBadHeaderSize,
    DdsMissingFlags,
    DdsBadPixelFormatSize,
    DdsNoFourCcFlag,
    DdsUnsupportedFormat,
    DdsMipCountFlag,
};

// "level-size-mismatch" and so on; never changes once published.
const char* FindingName(FindingKind kind);
// The usual severity of a kind. A block level below 4 × 4 stored by its
// area is the one exception: an error on level 1, which the readers decode.
Severity DefaultSeverity(FindingKind kind);
// "error" or "warning".
const char* SeverityName(Severity severity);

struct Finding {
    FindingKind kind;
    Severity severity;
    // 1 for the first (largest) level; 0 for the file as a whole.
    int level = 0;
    // One sentence with the numbers, ending with a full stop.
    std::string text;
};

// What the file's name says it is; the content decides when it says nothing.
enum class NamedAs { Unknown, Ptx, Dds };

// Checks the whole file from offset 0. Never throws for anything the bytes
// hold; only a failing source (an I/O error) escapes.
std::vector<Finding> CheckTexture(ByteSource& file, NamedAs named = NamedAs::Unknown);

bool HasError(const std::vector<Finding>& findings);

}  // namespace texmill
