// The findings of one check, collected in the order they are found and
// worded in one place: the checks of each container say what they found
// with its numbers, and every sentence is written here. Each kind takes its
// usual severity (Finding.h), the area-sized first level being the one
// exception.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <optional>
#include "codecs/check/ColourScan.h"

#include "codecs/check/Finding.h"
#include "image/ImageSides.h"

namespace texmill {

// A level as findings name it: counted from 0, the largest, as every
// command counts levels, with its sides.
struct CheckedLevel {
    int number = 0;
    LevelSides sides;
};

class CheckFindings {
public:
    std::vector<Finding> take() { return std::move(findings_); }

    // ---- The file as a whole ----
    void unknownFormat(std::uint64_t fileSize, std::span<const std::uint8_t> head);
    // `head` spells one of the games' DDS codes at 84.
    void ptxOpensAsDds(std::span<const std::uint8_t> head);
    // The name's extension names the other container than the content.
    void nameMisleads(bool holdsPtx);
    void ptxHeaderTruncated(std::uint64_t fileSize);
    void ddsHeaderTruncated(std::uint64_t fileSize);

    // ---- Sides and level count, either container ----
    // `field` is "width" or "height".
    void sideHighBytes(const char* field, std::uint32_t value);
    void zeroSide(int width, int height);
    void sideTooLarge(int width, int height);
    void sideNotPowerOfTwo(int width, int height);
    void levelCountZero();
    void levelCountImpossible(std::uint64_t stated, int width, int height, int chainLength);

    // ---- Levels, either container ----
    // The file does not hold `needed` bytes from `start`: `level` is missing
    // after a whole level, or cut inside its record or data.
    void fileEndsEarly(CheckedLevel level, int levels, std::uint64_t start, std::uint64_t needed,
                       std::uint64_t fileSize);
    void trailingBytes(std::uint64_t count, std::uint64_t end);
    // Nothing when every block of the scan agrees.
    void colourBlocks(CheckedLevel level, const ColourScan& scan);

    // ---- PTX ----
    void ptxBadType(std::uint8_t type);
    void ptxBadDepth(std::uint8_t depth);
    void ptxReservedNotZero(std::uint8_t second, std::uint8_t third);
    void levelAreaSized(CheckedLevel level, std::uint32_t stated, std::uint64_t expected);
    void levelSizeMismatch(CheckedLevel level, std::uint32_t stated, bool blocks,
                           std::uint64_t expected);
    void packedUncompressedLevel(CheckedLevel level);
    void packedSizeNegative(CheckedLevel level, std::int32_t packed);
    void packedSizeOverLimit(CheckedLevel level, std::uint64_t packed, std::uint64_t limit);
    void packedSizeBeyondFile(CheckedLevel level, std::uint64_t packed, std::uint64_t remaining);
    void packedLeftover(CheckedLevel level, std::size_t leftover);
    // The stream unpacks to fewer or more than the level's `expected` bytes.
    void unpacksShort(CheckedLevel level, std::uint64_t produced, std::uint64_t expected);
    void unpacksLong(CheckedLevel level, std::uint64_t produced, std::uint64_t expected);
    // A note: the level's `packed` stream against its `payload` bytes.
    void packedLevel(CheckedLevel level, std::uint64_t packed, std::uint64_t payload);

    // ---- DDS ----
    void ddsBadMagic(std::span<const std::uint8_t> firstFour);
    void ddsBadHeaderSize(std::uint32_t headerSize);
    void ddsMissingFlags(std::uint32_t flags);
    void ddsBadPixelFormatSize(std::uint32_t pixelFormatSize);
    // Named by the code when the four-character-code flag is set, else by
    // the pixel format flags; `refusal` says why the format is not read.
    void ddsUnsupportedFormat(bool fourCcFlag, std::span<const std::uint8_t> code,
                              std::uint32_t formatFlags, const std::string& refusal);
    void ddsNoFourCcFlag(std::uint32_t formatFlags, const std::string& code);
    void ddsMipCountFlagWithoutCount();
    void ddsMipCountWithoutFlag(std::uint32_t mipCount);

private:
    void add(FindingKind kind, std::optional<int> level, std::string text);

    std::vector<Finding> findings_;
};

}  // namespace texmill
