/*
 * Walks the header and first directory of a TIFF held in memory and returns the file offset of a
 * single value, or nullopt. UnassociatedAlphaMark settles the byte order from the first two bytes,
 * then takes every number through Fields, which yields nullopt for a read past the end. The
 * directory's entries are gathered in Samples and judged together after the loop, so the order of
 * the tags does not matter. The file's bytes are only read here.
 */
#include "codecs/formats/TiffLayout.h"

namespace texmill {

namespace {

namespace tiff {
enum Header : std::size_t { kByteOrder = 0, kMagic = 2, kFirstDirectory = 4, kHeaderBytes = 8 };
enum Entry : std::size_t { kTag = 0, kType = 2, kCount = 4, kValue = 8, kEntryBytes = 12 };
enum Tag : std::uint32_t {
    kBitsPerSample = 258,
    kPhotometric = 262,
    kSamplesPerPixel = 277,
    kPlanarConfiguration = 284,
    kExtraSamples = 338,
};
constexpr std::uint32_t kShort = 3;
constexpr std::uint32_t kPhotometricRgb = 2;
constexpr std::uint32_t kUnassociatedAlpha = 2;
constexpr std::uint32_t kContiguous = 1;
}  // namespace tiff

// Reads fields in the file's byte order, with every offset checked.
class Fields {
public:
    Fields(std::span<const std::uint8_t> bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian) {}

    std::optional<std::uint32_t> u16(std::size_t offset) const { return read(offset, 2); }
    std::optional<std::uint32_t> u32(std::size_t offset) const { return read(offset, 4); }

private:
    std::optional<std::uint32_t> read(std::size_t offset, std::size_t count) const {
        // Subtracting after the first test cannot wrap, whereas offset + count could for a huge
        // offset. With 10 bytes, a 2-byte read at 9 is refused because 10 - 9 is less than 2.
        if (offset > bytes_.size() || bytes_.size() - offset < count) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Picks the most significant byte first in either order: little-endian 2A 00 is read
            // from offset + 1, then offset, and gives 0x002A = 42.
            const std::size_t at = bigEndian_ ? offset + i : offset + count - 1 - i;
            value = (value << 8) | bytes_[at];
        }
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

// What the first directory says about the samples; a field left out keeps
// TIFF's default.
struct Samples {
    // 0xFFFF equals neither value tested at the end, so a file without a photometric or
    // ExtraSamples entry gets nullopt.
    std::uint32_t photometric = 0xFFFF;
    std::uint32_t perPixel = 1;
    std::uint32_t bits = 1;
    std::uint32_t planar = tiff::kContiguous;
    std::uint32_t firstExtra = 0xFFFF;
    std::uint32_t extraCount = 0;
    std::size_t firstExtraOffset = 0;
};

}  // namespace

std::optional<std::size_t> UnassociatedAlphaMark(std::span<const std::uint8_t> file) {
    if (file.size() < tiff::kHeaderBytes) {
        return std::nullopt;
    }
    const bool little = file[0] == 'I' && file[1] == 'I';
    const bool big = file[0] == 'M' && file[1] == 'M';
    const Fields fields(file, big);
    if ((!little && !big) || fields.u16(tiff::kMagic) != 42u) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> directory = fields.u32(tiff::kFirstDirectory);
    const std::optional<std::uint32_t> entries = directory ? fields.u16(*directory) : std::nullopt;
    if (!entries) {
        return std::nullopt;
    }
    Samples samples;
    for (std::uint32_t e = 0; e < *entries; ++e) {
        // A 2-byte entry count precedes the entries: with the directory at 8, entry 1 starts at 8
        // + 2 + 12 = 22.
        const std::size_t entry = *directory + 2 + std::size_t{e} * tiff::kEntryBytes;
        const std::optional<std::uint32_t> tag = fields.u16(entry + tiff::kTag);
        const std::optional<std::uint32_t> type = fields.u16(entry + tiff::kType);
        const std::optional<std::uint32_t> count = fields.u32(entry + tiff::kCount);
        // Every field looked at is a SHORT; BitsPerSample may hold one
        // per sample, all equal in the files that matter here, and the
        // first ExtraSamples value lies in the entry itself for one or
        // two values.
        const std::optional<std::uint32_t> value = fields.u16(entry + tiff::kValue);
        // One entry that runs past the end refuses the whole file, even when the needed tags were
        // already read. This also ends the loop early when the entry count is larger than the file
        // can hold.
        if (!tag || !type || !count || !value) {
            return std::nullopt;
        }
        if (*type != tiff::kShort) {
            continue;
        }
        switch (*tag) {
            case tiff::kPhotometric:
                samples.photometric = *value;
                break;
            case tiff::kSamplesPerPixel:
                samples.perPixel = *value;
                break;
            case tiff::kBitsPerSample:
                // The 4-byte value field holds up to two SHORTs; from three on it holds the offset
                // of the list instead. Four samples of 8 bits therefore take the second branch,
                // which reads the first of them. An offset outside the file gives 0 bits, which
                // fails the test for 8 or 16 below.
                if (*count <= 2) {
                    samples.bits = *value;
                } else if (const std::optional<std::uint32_t> at =
                               fields.u32(entry + tiff::kValue)) {
                    samples.bits = fields.u16(*at).value_or(0);
                }
                break;
            case tiff::kPlanarConfiguration:
                samples.planar = *value;
                break;
            case tiff::kExtraSamples:
                // With more than two values the field is an offset, so the entry is passed over
                // and extraCount stays 0, which ends in nullopt.
                if (*count <= 2) {
                    samples.extraCount = *count;
                    samples.firstExtra = *value;
                    samples.firstExtraOffset = entry + tiff::kValue;
                }
                break;
            default:
                break;
        }
    }
    // RGBA passes as 4 = 3 + 1; five samples with two extras satisfy the sum but fail the test for
    // exactly one extra.
    const bool rgbWithAlpha = samples.photometric == tiff::kPhotometricRgb &&
                              samples.perPixel == 3 + samples.extraCount && samples.extraCount == 1;
    const bool plainSamples =
        (samples.bits == 8 || samples.bits == 16) && samples.planar == tiff::kContiguous;
    if (rgbWithAlpha && plainSamples && samples.firstExtra == tiff::kUnassociatedAlpha) {
        return samples.firstExtraOffset;
    }
    return std::nullopt;
}

}  // namespace texmill
