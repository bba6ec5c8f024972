// The PNG chunk walk that refuses decompression bombs: image data within
// what the sides can need passes, far more is refused with the numbers, the
// raw size follows the colour type and depth, and no mutated byte of a
// valid file crashes the walk.
#include <gtest/gtest.h>

#include <vector>

#include "CodecTestSupport.h"
#include "codecs/formats/PngStructure.h"
#include "util/DecodeError.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

void putBig(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A PNG of `width` x `height` RGBA pixels whose image data is `dataBytes`
// bytes split over `chunks` IDAT chunks (the checksums are not checked by
// the walk).
Bytes png(std::uint32_t width, std::uint32_t height, std::size_t dataBytes, int chunks = 1) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&](const char* type, const Bytes& data) {
        putBig(file, static_cast<std::uint32_t>(data.size()));
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        putBig(file, 0);
    };
    Bytes header;
    putBig(header, width);
    putBig(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    for (int i = 0; i < chunks; ++i) {
        chunk("IDAT", Bytes(dataBytes / static_cast<std::size_t>(chunks), 0x55));
    }
    chunk("IEND", {});
    return file;
}

TEST(PngStructureTest, ImageDataFarBeyondWhatTheSidesNeedIsRefused) {
    // 8 x 8 RGBA: 8 rows of a filter byte and 32 bytes, and room for the
    // interlace passes' filter bytes.
    const std::uint64_t raw = PngRawBytes(8, 8, 8, 6);
    EXPECT_EQ(raw, 8u * 33 + 7 * 9 * 2);
    EXPECT_NO_THROW(CheckPngInflation(png(8, 8, 300)));
    EXPECT_NO_THROW(CheckPngInflation(png(8, 8, raw * 2 + 4096)));
    for (int chunks : {1, 50}) {
        const auto refusal = test::RefusalOf([&] { CheckPngInflation(png(8, 8, 200000, chunks)); });
        ASSERT_TRUE(refusal.has_value()) << chunks;
        EXPECT_EQ(refusal->reason(), Refusal::Damaged);
        EXPECT_EQ(std::string(refusal->what()),
                  "The PNG's image data holds 200000 bytes for 8 \u00d7 8 pixels, which "
                  "need at most 390 bytes: the file is damaged or made to exhaust memory, and is "
                  "not read.");
    }
    // Not a PNG, or chunks cut short: the decoder judges those.
    EXPECT_NO_THROW(CheckPngInflation(Bytes{'B', 'M', 0, 0}));
    const Bytes bomb = png(8, 8, 200000);
    EXPECT_NO_THROW(CheckPngInflation(Bytes(bomb.begin(), bomb.begin() + 1000)));
}

TEST(PngStructureTest, RawSizeFollowsColourTypeAndDepth) {
    struct Case {
        int depth, colourType;
        std::uint64_t rowBytes;  // filter byte included
    };
    const Case cases[] = {{1, 0, 1 + 2},  {8, 0, 1 + 10}, {16, 2, 1 + 60},
                          {8, 3, 1 + 10}, {8, 4, 1 + 20}, {16, 6, 1 + 80}};
    for (const Case& c : cases) {
        EXPECT_EQ(PngRawBytes(10, 3, c.depth, c.colourType), c.rowBytes * 3 + 7 * 4 * 2)
            << c.depth << "-bit type " << c.colourType;
    }
}

TEST(PngStructureTest, EveryByteMutatedEndsInAPassOrACleanRefusal) {
    for (const Bytes& mutant : test::MutationsOf(png(8, 8, 64, 2))) {
        try {
            CheckPngInflation(mutant);
        } catch (const DecodeError&) {
        }
    }
}

}  // namespace
}  // namespace texmill
