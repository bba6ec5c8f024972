// Every sentence of the check. Numbers are written in decimal except the
// DDS flag words, which read as bits and so are written in hexadecimal;
// sides as "W × H" and counts of bytes through ByteCount, as the other
// messages of the program write them.
#include "codecs/check/CheckFindings.h"

#include <utility>

#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/LzssPack.h"
#include "util/DecodeError.h"

namespace texmill {

namespace {

// Takes unsigned values only: a negative argument would wrap to a huge number, so signed fields
// that may be negative go to std::to_string directly.
std::string number(std::uint64_t value) {
    return std::to_string(value);
}

// Upper-case digits, as many as the value needs.
std::string hex(std::uint32_t value) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    // The body runs once even for 0, which therefore reads "0x0" and not a bare "0x".
    do {
        // Digits come out lowest first, so each goes in front: 0x1007 yields 7, 0, 0, 1.
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

// Gives for example "level 2 (16 × 8)", with the sides of that level, not of the image.
std::string levelName(CheckedLevel level) {
    return "level " + number(level.number) + " (" +
           SidesText(level.sides.width, level.sides.height) + ")";
}

}  // namespace

// Every finding enters here, at the end of the list, with the severity its kind has by default. A
// level of nullopt marks a finding about the file as a whole. levelAreaSized relies on the new
// entry being last.
void CheckFindings::add(FindingKind kind, std::optional<int> level, std::string text) {
    findings_.push_back({kind, DefaultSeverity(kind), level, std::move(text)});
}

// ---- The file as a whole ----

void CheckFindings::unknownFormat(std::uint64_t fileSize, std::span<const std::uint8_t> head) {
    // The head is read only when the file has two bytes or more; the caller must then pass at
    // least those two.
    add(FindingKind::UnknownFormat, std::nullopt,
        fileSize < 2 ? "The file has " + ByteCount(fileSize) + "; it is neither PTX nor DDS."
                     : "The file starts with " + number(head[0]) + ", " + number(head[1]) +
                           " and has no DDS magic; it is neither PTX nor DDS.");
}

void CheckFindings::ptxOpensAsDds(std::span<const std::uint8_t> head) {
    add(FindingKind::PtxOpensAsDds, std::nullopt,
        "Bytes 84 to 87 spell \"" + DdsCode(head) +
            "\", so this program opens the file as a DDS image, not as PTX.");
}

// The flag tells what the content is, and the name is taken to claim the opposite. Call this only
// when the two disagree.
void CheckFindings::nameMisleads(bool holdsPtx) {
    add(FindingKind::NameMisleads, std::nullopt,
        holdsPtx ? std::string("The name ends in .dds, but the file holds a PTX texture; it is "
                               "read and checked as one.")
                 : std::string("The name ends in .ptx, but the file holds a DDS image; it is "
                               "read and checked as one."));
}

// Has the same kind as ddsHeaderTruncated; the sentence alone tells the containers apart.
void CheckFindings::ptxHeaderTruncated(std::uint64_t fileSize) {
    add(FindingKind::HeaderTruncated, std::nullopt,
        "The file has " + ByteCount(fileSize) +
            "; a PTX header and its first level record take 24.");
}

// The 128 bytes are the 4 of the magic and the 124 that ddsBadHeaderSize expects in the size
// field.
void CheckFindings::ddsHeaderTruncated(std::uint64_t fileSize) {
    add(FindingKind::HeaderTruncated, std::nullopt,
        "The file has " + ByteCount(fileSize) + "; a DDS magic and header take 128.");
}

// ---- Sides and level count ----

void CheckFindings::sideHighBytes(const char* field, std::uint32_t value) {
    // A field of 70000 is reported as read as 4464. TakeSides calls this for values above 0xFFFF,
    // so the two numbers in the sentence differ.
    add(FindingKind::SideHighBytes, std::nullopt,
        std::string("The ") + field + " field holds " + number(value) +
            "; this program reads its low 16 bits, " + number(value & 0xFFFF) +
            ", while a reader of the whole field sees " + number(value) + ".");
}

// The sides are the masked ones: a width field of 65536 arrives as 0, after sideHighBytes has
// reported the field itself. TakeSides gives up on the levels after this.
void CheckFindings::zeroSide(int width, int height) {
    add(FindingKind::ZeroSide, std::nullopt,
        "The image is " + SidesText(width, height) + ": it has no pixels.");
}

// Also ends the judging of levels in TakeSides; a side equal to kLargestSide is still accepted
// there.
void CheckFindings::sideTooLarge(int width, int height) {
    add(FindingKind::SideTooLarge, std::nullopt,
        "The image is " + SidesText(width, height) + "; sides above " + number(kLargestSide) +
            " are refused.");
}

// Unlike the two findings before it, this one lets TakeSides carry on, so the levels of a 256 ×
// 100 image are still checked.
void CheckFindings::sideNotPowerOfTwo(int width, int height) {
    add(FindingKind::SideNotPowerOfTwo, std::nullopt,
        "The image is " + SidesText(width, height) +
            "; the games need sides that are powers of two.");
}

// TakeLevelCount calls this when StrictLevelCount faults the count as zero, and then still takes a
// level count from that result.
void CheckFindings::levelCountZero() {
    add(FindingKind::LevelCountZero, std::nullopt,
        "The header states 0 levels; the file holds at least the first.");
}

// chainLength is the full chain for these sides: 256 × 256 halves down to 1 × 1 in 9 levels, so a
// stated 10 is one too many. The stated count is kept in 64 bits so that it is printed as the
// header has it.
void CheckFindings::levelCountImpossible(std::uint64_t stated, int width, int height,
                                         int chainLength) {
    add(FindingKind::LevelCountImpossible, std::nullopt,
        "The header states " + number(stated) + " levels; a " + SidesText(width, height) +
            " image has at most " + number(chainLength) + ".");
}

// ---- Levels ----

void CheckFindings::fileEndsEarly(CheckedLevel level, int levels, std::uint64_t start,
                                  std::uint64_t needed, std::uint64_t fileSize) {
    // Nothing of the level is there, so it is called missing and the last level before it is
    // named: at level 3 of 5 the text says the file ends after level 2, of 0 to 4. Level 0 has
    // none before it and takes the sentence below instead.
    if (start >= fileSize && level.number > 0) {
        add(FindingKind::FileEndsEarly, level.number,
            "The file ends after level " + number(level.number - 1) + " of the " + number(levels) +
                " levels stated (0 to " + number(levels - 1) + "); " + levelName(level) +
                " is missing.");
        return;
    }
    // Guards the unsigned subtraction: level 0 can still get here with its start at or past the
    // end of the file, where the difference would wrap instead of reading 0.
    const std::uint64_t remaining = start < fileSize ? fileSize - start : 0;
    add(FindingKind::FileEndsEarly, level.number,
        "The file ends inside " + levelName(level) + ": it needs " + ByteCount(needed) +
            " from offset " + number(start) + " and has " + number(remaining) + ".");
}

// The count and the end offset add up to the file size. CheckTrailing calls this only for a
// complete chain, as otherwise the last level has no known end.
void CheckFindings::trailingBytes(std::uint64_t count, std::uint64_t end) {
    add(FindingKind::TrailingBytes, std::nullopt,
        ByteCount(count) + " follow the last level, which ends at offset " + number(end) + ".");
}

// May be called with any scan: one without disagreeing blocks adds nothing.
void CheckFindings::colourBlocks(CheckedLevel level, const ColourScan& scan) {
    if (scan.disagreeing == 0) {
        return;
    }
    const std::string counted =
        number(scan.disagreeing) + " of its " + number(scan.blocks) + " colour blocks";
    // DXT1 differs over index 3, which matters for equal endpoints too. In the other layouts the
    // dispute is how the middle colours are blended, and equal endpoints blend to the same colour
    // either way, hence the strict c0 < c1 in that sentence.
    if (scan.layout == PixelFormat::Dxt1) {
        add(FindingKind::TransparentTexels, level.number,
            levelName(level) + ": " + counted +
                " with c0 \u2264 c1 use index 3, which standard DXT1 decoders show as "
                "transparent black and this program as the middle colour.");
    } else {
        add(FindingKind::ThreeColourBlocks, level.number,
            levelName(level) + ": " + counted +
                " with c0 < c1 use the middle colours, which this program decodes in "
                "three-colour mode and standard decoders in four-colour mode.");
    }
}

// ---- PTX ----

void CheckFindings::ptxBadType(std::uint8_t type) {
    add(FindingKind::PtxBadType, std::nullopt,
        "The type byte is " + number(type) +
            "; a PTX texture has 0 (uncompressed) or 1 (DXT blocks).");
}

void CheckFindings::ptxBadDepth(std::uint8_t depth) {
    add(FindingKind::PtxBadDepth, std::nullopt,
        "The depth byte is " + number(depth) + "; a PTX texture has 24 or 32.");
}

// Both bytes are printed even when just one of them is not zero.
void CheckFindings::ptxReservedNotZero(std::uint8_t second, std::uint8_t third) {
    add(FindingKind::PtxReservedNotZero, std::nullopt,
        "The reserved bytes 2 and 3 hold " + number(second) + " and " + number(third) +
            "; writers store 0.");
}

// A 2 × 2 DXT1 level has an area worth 2 bytes, yet its one started block takes 8. The caller
// decides that the stated size fits this pattern; other wrong sizes have levelSizeMismatch.
void CheckFindings::levelAreaSized(CheckedLevel level, std::uint32_t stated,
                                   std::uint64_t expected) {
    add(FindingKind::SmallLevelAreaSize, level.number,
        levelName(level) + " states " + ByteCount(stated) +
            ", sized by its area; one block per started 4 \u00d7 4 area takes " + number(expected) +
            ".");
    // The readers decode level 0 and need its whole block.
    if (level.number == 0) {
        // Changes the finding just added, so nothing may be added between that call and this line.
        findings_.back().severity = Severity::Error;
    }
}

// The flag only chooses the noun; expected must already be computed for the matching kind of data.
void CheckFindings::levelSizeMismatch(CheckedLevel level, std::uint32_t stated, bool blocks,
                                      std::uint64_t expected) {
    add(FindingKind::LevelSizeMismatch, level.number,
        levelName(level) + " states " + ByteCount(stated) + "; its " +
            (blocks ? "blocks" : "pixels") + " need " + number(expected) + ".");
}

void CheckFindings::packedUncompressedLevel(CheckedLevel level) {
    add(FindingKind::PackedUncompressedLevel, level.number,
        levelName(level) +
            " is uncompressed and packed; readers that take its rows from the "
            "file rather than from the unpacked data show other pixels.");
}

// The value is signed and printed with std::to_string, since number would turn -1 into
// 18446744073709551615.
void CheckFindings::packedSizeNegative(CheckedLevel level, std::int32_t packed) {
    add(FindingKind::PackedSizeNegative, level.number,
        levelName(level) + " gives a packed size of " + std::to_string(packed) + ".");
}

// The limit comes from the caller, so the sentence follows whatever the readers are held to.
void CheckFindings::packedSizeOverLimit(CheckedLevel level, std::uint64_t packed,
                                        std::uint64_t limit) {
    add(FindingKind::PackedSizeOverLimit, level.number,
        levelName(level) + " gives a packed size of " + number(packed) +
            "; the readers take at most " + number(limit) + ".");
}

// remaining counts from the end of the level's record, not from the start of the file.
void CheckFindings::packedSizeBeyondFile(CheckedLevel level, std::uint64_t packed,
                                         std::uint64_t remaining) {
    add(FindingKind::PackedSizeBeyondFile, level.number,
        levelName(level) + " gives a packed size of " + number(packed) + "; the file has " +
            number(remaining) + " after its record.");
}

// leftover is a number of bytes at the end of the stream, not an offset into it.
void CheckFindings::packedLeftover(CheckedLevel level, std::size_t leftover) {
    add(FindingKind::PackedLeftover, level.number,
        levelName(level) + ": the packed stream ends with " + ByteCount(leftover) +
            " outside any whole token.");
}

// Counterpart of unpacksLong, with a kind of its own because here part of the level has no data.
void CheckFindings::unpacksShort(CheckedLevel level, std::uint64_t produced,
                                 std::uint64_t expected) {
    add(FindingKind::UnpacksShort, level.number,
        levelName(level) + ": the packed stream unpacks to " + ByteCount(produced) +
            "; the level needs " + number(expected) + ".");
}

// Prints the ratio and then both sizes behind it, such as 120 of 480; the unit comes from
// ByteCount, as number gives a bare figure.
void CheckFindings::packedLevel(CheckedLevel level, std::uint64_t packed, std::uint64_t payload) {
    add(FindingKind::PackedLevel, level.number,
        levelName(level) + " is packed to " + PackedRatioText(packed, payload) + " (" +
            number(packed) + " of " + ByteCount(payload) + ").");
}

// Requires produced to be greater than expected, or the unsigned difference wraps: 70 bytes
// against 64 are reported as 6 more.
void CheckFindings::unpacksLong(CheckedLevel level, std::uint64_t produced,
                                std::uint64_t expected) {
    add(FindingKind::UnpacksLong, level.number,
        levelName(level) + ": the packed stream unpacks to " + ByteCount(produced) + ", " +
            number(produced - expected) + " more than the level's " + number(expected) +
            "; readers stop at the level's end.");
}

// ---- DDS ----

void CheckFindings::ddsBadMagic(std::span<const std::uint8_t> firstFour) {
    // The bytes come straight from the file and may be anything, so they pass through
    // PrintableCode before being quoted.
    add(FindingKind::DdsBadMagic, std::nullopt,
        "The file starts with \"" + PrintableCode(firstFour) + "\" where a DDS file has \"DDS \".");
}

void CheckFindings::ddsBadHeaderSize(std::uint32_t headerSize) {
    add(FindingKind::DdsBadHeaderSize, std::nullopt,
        "The header size field holds " + number(headerSize) + " where it must be 124.");
}

// The hexadecimal mask follows dds::kRequiredFlags, but the four names are plain text: a change to
// the constant needs the sentence changed with it.
void CheckFindings::ddsMissingFlags(std::uint32_t flags) {
    add(FindingKind::DdsMissingFlags, std::nullopt,
        "The header flags are " + hex(flags) + "; caps, height, width and pixel format (" +
            hex(dds::kRequiredFlags) + ") should all be set.");
}

void CheckFindings::ddsBadPixelFormatSize(std::uint32_t pixelFormatSize) {
    add(FindingKind::DdsBadPixelFormatSize, std::nullopt,
        "The pixel format size field holds " + number(pixelFormatSize) + " where it must be 32.");
}

// The flag decides which field is blamed: with it the code is quoted and formatFlags goes unused,
// without it the reverse. refusal completes the sentence and must bring its own full stop.
void CheckFindings::ddsUnsupportedFormat(bool fourCcFlag, std::span<const std::uint8_t> code,
                                         std::uint32_t formatFlags, const std::string& refusal) {
    add(FindingKind::DdsUnsupportedFormat, std::nullopt,
        (fourCcFlag ? "The four-character code is \"" + PrintableCode(code) + "\": "
                    : "The pixel format flags are " + hex(formatFlags) + ": ") +
            refusal);
}

// The code is quoted as it stands, so the caller passes text that is fit to print.
void CheckFindings::ddsNoFourCcFlag(std::uint32_t formatFlags, const std::string& code) {
    add(FindingKind::DdsNoFourCcFlag, std::nullopt,
        "The pixel format flags are " + hex(formatFlags) + " without the " +
            "four-character-code flag (0x4); readers that honour them ignore \"" + code +
            "\" and take the file for uncompressed pixels.");
}

// Shares its kind with ddsMipCountWithoutFlag, the opposite contradiction between flag and count.
void CheckFindings::ddsMipCountFlagWithoutCount() {
    add(FindingKind::DdsMipCountFlag, std::nullopt,
        "The mip-map count flag is set but the count is 0; readers take one level.");
}

// Meant for a count other than 0, since flag and count agree when both are absent.
void CheckFindings::ddsMipCountWithoutFlag(std::uint32_t mipCount) {
    add(FindingKind::DdsMipCountFlag, std::nullopt,
        "The mip-map count is " + number(mipCount) +
            " but its flag is not set; readers that honour the flag read one level.");
}

}  // namespace texmill
