// What the strict check reports: a stable kind with a kebab-case name, a
// severity and a sentence with the numbers. An error means some reader
// refuses or misreads the file (this program's or the games'); a warning
// means it reads but something is off; a note tells what the file holds
// (how far a level is packed) and is no fault. Names never change once published,
// since scripts read them from `texmill-cli check --json`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace texmill {

enum class Severity { Note, Warning, Error };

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
    NameMisleads,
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
    PackedLevel,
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
// area is the one exception: an error on level 0, which the readers decode.
Severity DefaultSeverity(FindingKind kind);
// "error", "warning" or "note".
const char* SeverityName(Severity severity);

struct Finding {
    FindingKind kind;
    Severity severity;
    // 0 for the first (largest) level, as every command counts levels;
    // none for the file as a whole.
    std::optional<int> level;
    // One sentence with the numbers, ending with a full stop.
    std::string text;
};

bool HasError(const std::vector<Finding>& findings);
// An error or a warning: anything but notes.
bool HasFault(const std::vector<Finding>& findings);

}  // namespace texmill
