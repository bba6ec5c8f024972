// The name and usual severity of each kind of finding, one row per kind.
// A switch rather than an array so the compiler names a kind left out.
#include "codecs/check/Finding.h"

#include <algorithm>

namespace texmill {

namespace {

// Gives each kind of finding its name and usual severity, and tells whether a list of findings
// holds errors or faults. FindingName and DefaultSeverity both look the kind up in one switch, so
// a kind's name and severity are set in the same row. The list tests read the severity stored in
// each finding instead, which can differ from the usual one. Nothing here keeps state, so the
// calls need no order.
struct KindInfo {
    const char* name;
    Severity severity;
};

// Adding a default case would silence the compiler's warning about a kind without a row.
KindInfo info(FindingKind kind) {
    using enum FindingKind;
    constexpr Severity E = Severity::Error;
    constexpr Severity W = Severity::Warning;
    constexpr Severity N = Severity::Note;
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
        // The lookup sees the kind but not the level, so the error for level 0 has to be set where
        // the finding is built.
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
        case NameMisleads:
            return {"name-misleads", W};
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
        // Too few bytes leave part of the level unfilled, while too many still fill it: for a
        // 64-byte level, 60 unpacked bytes are an error and 70 a warning.
        case UnpacksShort:
            return {"unpacks-short", E};
        case UnpacksLong:
            return {"unpacks-long", W};
        case PackedLeftover:
            return {"packed-leftover", W};
        case PackedUncompressedLevel:
            return {"packed-uncompressed-level", W};
        // The only note among the rows.
        case PackedLevel:
            return {"packed-level", N};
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
    // Reached only by a value outside the enumerators, such as a cast integer; running off the end
    // here would be undefined behaviour.
    return {"unknown", E};
}

}  // namespace

// The pointer outlives the temporary KindInfo because every name is a string literal.
const char* FindingName(FindingKind kind) {
    return info(kind).name;
}

Severity DefaultSeverity(FindingKind kind) {
    return info(kind).severity;
}

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        // Leaves the switch, so the return below also covers a value outside the enum.
        case Severity::Note:
            break;
    }
    return "note";
}

bool HasError(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

// False for an empty list. With one packed-level note and one trailing-bytes warning at their
// usual severities, this is true while HasError is false.
bool HasFault(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity != Severity::Note; });
}

}  // namespace texmill
