// Where a TIFF marks unassociated alpha: found in either byte order for RGB
// with one alpha sample of 8 or 16 bits, and for nothing else; every byte of
// a small file mutated never reads outside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/formats/TiffLayout.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;  // a SHORT sits in the first two bytes
};

// A header and one directory; no strips, which the mark never reads.
Bytes tiff(bool bigEndian, const std::vector<Entry>& entries) {
    Bytes out;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    out = {static_cast<std::uint8_t>(bigEndian ? 'M' : 'I'),
           static_cast<std::uint8_t>(bigEndian ? 'M' : 'I')};
    put(42, 2);
    put(8, 4);
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        if (e.type == 3 && e.count <= 2) {
            put(e.value, 2);
            put(0, 2);
        } else {
            put(e.value, 4);
        }
    }
    put(0, 4);
    return out;
}

std::vector<Entry> rgba(std::uint32_t bits, std::uint32_t extra, std::uint32_t photometric = 2,
                        std::uint32_t samples = 4) {
    return {{258, 3, 1, bits},
            {262, 3, 1, photometric},
            {277, 3, 1, samples},
            {284, 3, 1, 1},
            {338, 3, 1, extra}};
}

TEST(TiffLayout, TheMarkIsFoundOnlyForRgbWithUnassociatedAlpha) {
    // The ExtraSamples entry is the fifth: 8 + 2 + 4 x 12 bytes, then its
    // value 8 bytes in.
    constexpr std::size_t kExtraValue = 8 + 2 + 4 * 12 + 8;
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, rgba(8, 2))), kExtraValue);
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, rgba(16, 2))), kExtraValue);
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, rgba(8, 1))), std::nullopt) << "associated";
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, rgba(8, 0))), std::nullopt) << "unspecified";
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, rgba(4, 2))), std::nullopt) << "4 bits";
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, rgba(8, 2, 1, 2))), std::nullopt) << "grey";
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, rgba(8, 2, 2, 5))), std::nullopt) << "5 samples";
        std::vector<Entry> planar = rgba(8, 2);
        planar[3].value = 2;
        EXPECT_EQ(UnassociatedAlphaMark(tiff(big, planar)), std::nullopt) << "planes";
    }
    EXPECT_EQ(UnassociatedAlphaMark(Bytes{'I', 'I', 42}), std::nullopt);
    EXPECT_EQ(UnassociatedAlphaMark(Bytes{}), std::nullopt);
}

TEST(TiffLayout, MutatedFilesNeverReadOutsideThemselves) {
    const Bytes file = tiff(false, rgba(8, 2));
    for (std::size_t at = 0; at < file.size(); ++at) {
        for (const std::uint8_t value :
             {std::uint8_t(0), std::uint8_t(0xFF), static_cast<std::uint8_t>(~file[at])}) {
            Bytes mutated = file;
            mutated[at] = value;
            const auto mark = UnassociatedAlphaMark(mutated);
            if (mark) {
                EXPECT_LE(*mark + 2, mutated.size()) << at;
            }
            EXPECT_EQ(UnassociatedAlphaMark(std::span(mutated).first(at)).has_value() &&
                          *UnassociatedAlphaMark(std::span(mutated).first(at)) + 2 > at,
                      false)
                << at;
        }
    }
}

}  // namespace
}  // namespace texmill
