// The uncompressed PTX writer: the exact bytes of known files, the level
// count for every size and setting, the 2 x 2 means (also where a level is
// one cell wide or high), alpha 0 without alpha, and the round trip through
// the reader, and the chain in linear light. A test-side walker checks that
// every level record states the bytes that follow it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "CodecTestSupport.h"
#include "codecs/PtxWriter.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"
#include "util/LittleEndian.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A store holding a width x height image whose cells follow `pixel`.
template <typename Pixel>
std::unique_ptr<ImageStore> storeWith(int width, int height, bool alpha, Pixel&& pixel) {
    auto store = std::make_unique<ImageStore>();
    ImageProperties p;
    p.ImageWidth = width;
    p.ImageHeight = height;
    p.HasAlpha = alpha;
    store->commit(p);
    // Rows and columns count from 1 here, and `pixel` receives the same numbers as the grid, so
    // the lambdas passed in can be read as statements about grid positions.
    for (int r = 1; r <= height; ++r) {
        for (int c = 1; c <= width; ++c) {
            const std::array<std::uint8_t, 4> rgba = pixel(r, c);
            std::copy(rgba.begin(), rgba.end(), store->PixelGrid.cell(r, c).begin());
        }
    }
    return store;
}

// Each channel follows a different formula and wraps modulo 256 through the cast. Cell (1, 1) is
// 8, 8, 0, 2 in red, green, blue, alpha order, which the file stores as 0, 8, 8, 2.
std::array<std::uint8_t, 4> patterned(int r, int c) {
    return {static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r * 3 + c * 5),
            static_cast<std::uint8_t>(r ^ c), static_cast<std::uint8_t>(r * c + 1)};
}

// A setting of 0 leaves the level count uncapped, so tests that pass no setting get the full chain
// for their size.
Bytes write(ImageStore& store, int mipSetting = 0, FadeColour fade = {}) {
    MemorySink sink;
    WriteUncompressedPTX(store, {mipSetting, fade}, sink);
    return sink.bytes();
}

// `payloadOffset` points at the first pixel byte, past the level's 8-byte record, so tests can
// index pixels from it directly.
struct LevelSeen {
    int width;
    int height;
    std::uint32_t payloadSize;
    std::size_t payloadOffset;
};

// Walks the file level by level, checking every record against the bytes
// that follow it, and fails the test when the file does not end exactly
// after the last level.
std::vector<LevelSeen> walkLevels(const Bytes& file) {
    // The sides come from the file's own header, so a caller that cares about the true size has to
    // compare the returned levels with what it expects, as the level count test does.
    std::vector<LevelSeen> levels;
    int width = readI32(file, 4);
    int height = readI32(file, 8);
    std::size_t at = 16;
    for (int l = 0; l < file[12]; ++l) {
        const auto payload = static_cast<std::uint32_t>(readI32(file, at));
        EXPECT_EQ(readI32(file, at + 4), 0) << "level " << l + 1 << " is packed";
        // This expectation does not stop the walk. The step to the next level uses the stated
        // payload, not the computed one, so a wrong record also shifts every later read.
        EXPECT_EQ(payload, static_cast<std::uint32_t>(width * height * 4)) << "level " << l + 1;
        levels.push_back({width, height, payload, at + 8});
        at += 8 + payload;
        // Sides halve rounding down and stop at 1, so 100 x 7 goes to 50 x 3, 25 x 1 and 12 x 1.
        // Without the floor of 1 the expected payload of a thin level would become 0.
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    EXPECT_EQ(at, file.size()) << "the file does not end after its last level";
    return levels;
}

// In the expected bytes 0x20 is the depth of 32, then come the sides 256 and 128 in little-endian
// order, 7 levels, and the fade colour 10, 20, 30 stored in reverse as 30, 20, 10. The level
// record follows: 256 * 128 * 4 = 131072 = 0x00020000, then a zero word.
TEST(PtxWriter, WritesTheKnownHeaderOfA256By128TextureWithAlpha) {
    auto store = storeWith(256, 128, true, patterned);
    const Bytes file = write(*store, 0, FadeColour{10, 20, 30});
    const Bytes expected = {0x00, 0x20, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
                            0x07, 0x1E, 0x14, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
    // This has to be fatal, because the iterators below reach 28 bytes into the file: 16 of
    // header, 8 of record and 4 of the first pixel.
    ASSERT_GE(file.size(), 28u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 24), expected);
    const auto first = patterned(1, 1);
    EXPECT_EQ(Bytes(file.begin() + 24, file.begin() + 28),
              (Bytes{first[2], first[1], first[0], first[3]}))
        << "pixels are stored blue, green, red, alpha";
}

// In the uncapped cases the chain ends at the first level whose longer side is 4 or less: 6 x 3
// still gets a 3 x 1 level, while 2 x 2 stops at once. A setting can shorten the chain but not
// lengthen it, so 50 gives the same 7 levels as 0 for 256 x 256.
TEST(PtxWriter, LevelCountsSizesAndTheSetting) {
    struct Case {
        const char* name;
        int width, height, setting;
        std::vector<std::pair<int, int>> levels;
        // A 0 means that no literal size is given for the case. The literal 349576 is 16 header
        // bytes, 7 records of 8 and 87376 pixels of 4.
        std::uint64_t fileSize;
    };
    const std::vector<Case> cases = {
        {"256 x 256, default",
         256,
         256,
         0,
         {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}},
         349576},
        {"256 x 256, setting 3", 256, 256, 3, {{256, 256}, {128, 128}, {64, 64}}, 0},
        {"256 x 256, setting 50",
         256,
         256,
         50,
         {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}},
         349576},
        {"512 x 128",
         512,
         128,
         0,
         {{512, 128}, {256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}},
         0},
        {"8 x 8", 8, 8, 0, {{8, 8}, {4, 4}}, 0},
        {"side 2", 2, 2, 0, {{2, 2}}, 0},
        {"side 6", 6, 3, 0, {{6, 3}, {3, 1}}, 0},
        {"side 100", 100, 7, 0, {{100, 7}, {50, 3}, {25, 1}, {12, 1}, {6, 1}, {3, 1}}, 0},
        {"1 x 1", 1, 1, 0, {{1, 1}}, 0},
    };
    for (const Case& c : cases) {
        auto store = storeWith(c.width, c.height, true, patterned);
        const Bytes file = write(*store, c.setting);
        EXPECT_EQ(file[12], c.levels.size()) << c.name;
        const auto seen = walkLevels(file);
        // The counts must match before the loop, which indexes the expected levels by the number
        // of levels seen.
        ASSERT_EQ(seen.size(), c.levels.size()) << c.name;
        for (std::size_t l = 0; l < seen.size(); ++l) {
            EXPECT_EQ(std::make_pair(seen[l].width, seen[l].height), c.levels[l])
                << c.name << ", level " << l + 1;
        }
        if (c.fileSize != 0) {
            EXPECT_EQ(file.size(), c.fileSize) << c.name;
        }
        // The size function is given the expected level count rather than the one in the file, so
        // its prediction does not depend on the writer's output.
        EXPECT_EQ(UncompressedPtxSize(c.width, c.height, static_cast<int>(c.levels.size())),
                  file.size())
            << c.name;
    }
    // Halving 2048 down to 4 takes nine steps, hence ten levels. The next line shows that the
    // longer side decides and that a setting of 11 does not add a level.
    EXPECT_EQ(UncompressedLevelCount(2048, 2048, 0), 10);
    EXPECT_EQ(UncompressedLevelCount(2048, 16, 11), 10);
    EXPECT_EQ(UncompressedLevelCount(16, 2048, 1), 1);
}

// The cases separate rounding down from rounding to nearest: 3 / 4 must give 0 and 10 / 4 must
// give 2. Four times 255 sums to 1020, which would give a wrong mean if the sum were held in one
// byte.
TEST(PtxWriter, MeansRoundDownOverAllFourPlanes) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> cells;
        std::uint8_t mean;
    };
    const std::vector<Case> cases = {
        {"0, 1, 1, 1", {0, 1, 1, 1}, 0},
        {"1, 2, 3, 4", {1, 2, 3, 4}, 2},
        {"four times 255", {255, 255, 255, 255}, 255},
    };
    for (const Case& c : cases) {
        // An 8 x 8 image whose four top-left cells carry the values in every
        // channel; level 2's first pixel is their mean.
        auto store = storeWith(8, 8, true, [&](int r, int col) {
            // The four values are laid out row by row, so row 2, column 1 takes index 2. The
            // surrounding 9s would shift the mean if a neighbouring cell were averaged in.
            const std::uint8_t v = r <= 2 && col <= 2 ? c.cells[(r - 1) * 2 + (col - 1)] : 9;
            return std::array<std::uint8_t, 4>{v, v, v, v};
        });
        const Bytes file = write(*store);
        const auto levels = walkLevels(file);
        ASSERT_EQ(levels.size(), 2u);
        const std::size_t at = levels[1].payloadOffset;
        // The parentheses matter: `Bytes(4, c.mean)` is four copies of the mean, whereas braces
        // would make a two-byte list.
        EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 4), Bytes(4, c.mean)) << c.name;
    }
}

// The pattern's alpha is r * c + 1, at most 129 for this size and so nowhere 0, which means the
// zeros expected here cannot be copied source values. Pixels still take four bytes at depth 24, as
// `walkLevels` checks.
TEST(PtxWriter, WithoutAlphaTheDepthIs24AndEveryAlphaByteIs0) {
    auto store = storeWith(16, 8, false, patterned);
    const Bytes file = write(*store);
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(file[1], 24);
    for (const LevelSeen& level : walkLevels(file)) {
        // Alpha is the fourth byte of each pixel, so the scan starts at offset 3 and steps by 4.
        for (std::size_t a = level.payloadOffset + 3; a < level.payloadOffset + level.payloadSize;
             a += 4) {
            ASSERT_EQ(file[a], 0) << "level " << level.width << " x " << level.height;
        }
    }
}

TEST(PtxWriter, LevelsOneCellWideAverageOnlyCellsOfTheLevelBefore) {
    // 16 x 1: level 2 is 8 x 1, and each pixel is the mean of two cells, not
    // of two cells and whatever lies below them in the planes.
    auto store = storeWith(16, 1, true, [](int, int c) {
        // The largest value is 16 * 10 = 160, so nothing wraps and the expected means can be
        // computed with plain integers.
        const auto v = static_cast<std::uint8_t>(c * 10);
        return std::array<std::uint8_t, 4>{v, v, v, v};
    });
    // Leftovers of an earlier, larger save in row 2 of the planes.
    for (int channel = 0; channel < 4; ++channel) {
        // The planes are filled before the write so that a read of row 2 would show: the first
        // mean would be (10 + 20 + 250 + 250) / 4 = 132 instead of 15.
        const auto row2 = store->MipPlanes.row(channel, 2, 1, 16);
        std::fill(row2.begin(), row2.end(), std::uint8_t{250});
    }
    const Bytes file = write(*store);
    const auto levels = walkLevels(file);
    ASSERT_GE(levels.size(), 2u);
    for (int c = 1; c <= levels[1].width; ++c) {
        // Pixel c of level 2 covers columns 2c - 1 and 2c of level 1, so c = 1 expects (10 + 20) /
        // 2 = 15 and c = 8 expects 155. One byte per pixel is enough to compare, since all four
        // channels are equal.
        const std::uint8_t expected =
            static_cast<std::uint8_t>(((2 * c - 1) * 10 + 2 * c * 10) / 2);
        EXPECT_EQ(file[levels[1].payloadOffset + static_cast<std::size_t>(c - 1) * 4], expected)
            << "column " << c;
    }
}

// The payload is 2048 * 2048 * 4 = 16777216 = 0x01000000, whose one non-zero byte is the highest;
// a size cut to three bytes would read as 0. The setting of 1 keeps a single level, so the file is
// just header, record and payload.
TEST(PtxWriter, A2048By2048FirstLevelStatesItsSizeInAllFourBytes) {
    auto store = storeWith(2048, 2048, true, patterned);
    const Bytes file = write(*store, 1);
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 24), (Bytes{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(file.size(), 16u + 8u + 2048u * 2048u * 4u);
}

TEST(PtxWriter, TheReaderGetsTheSameImageBack) {
    for (const bool alpha : {true, false}) {
        auto store = storeWith(64, 32, alpha, patterned);
        const Bytes file = write(*store, 0, FadeColour{1, 2, 3});
        auto reread = test::StoreWithPreviousImage();
        MemorySource source(file);
        EXPECT_EQ(DecodePTX(source, *reread), (FadeColour{1, 2, 3}));
        EXPECT_EQ(reread->ImageWidth, 64);
        EXPECT_EQ(reread->ImageHeight, 32);
        EXPECT_EQ(reread->HasAlpha, alpha);
        for (int r = 1; r <= 32; ++r) {
            const auto written = store->PixelGrid.cells(r, 1, 64);
            const auto read = reread->PixelGrid.cells(r, 1, 64);
            for (std::size_t i = 0; i < written.size(); ++i) {
                const bool alphaByte = i % 4 == 3;
                // The condition groups as (alphaByte && !alpha) ? 0 : written[i]. Without alpha
                // the writer stores 0 in the fourth byte, so the source's alpha is not expected
                // back, while the colour bytes must match in both runs.
                ASSERT_EQ(read[i], alphaByte && !alpha ? 0 : written[i])
                    << "row " << r << ", byte " << i;
            }
        }
    }
}

// Nothing has been committed to this store. The empty sink matters as much as the exception: the
// refusal has to come before the first header byte goes out.
TEST(PtxWriter, NoImageIsNoFile) {
    ImageStore store;
    MemorySink sink;
    EXPECT_THROW(WriteUncompressedPTX(store, {}, sink), CommandError);
    EXPECT_TRUE(sink.bytes().empty());
}

// In linear light every level stays within half a step, on average, of the
// linear-light mean of the picture's pixels it covers (encoded without
// rounding), for noise, a ramp and one-pixel stripes; alpha keeps the
// stored values' mean, rounded down.
TEST(PtxWriterLinear, EveryLevelIsCloseToALinearBoxOfThePicture) {
    // Both sides are powers of two, so each level down to 4 x 2 divides the picture into equal
    // whole boxes, and no row or column is dropped by halving.
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    unsigned noise = 9;
    std::vector<std::array<std::uint8_t, 4>> picture;
    for (int r = 1; r <= kHeight; ++r) {
        for (int c = 1; c <= kWidth; ++c) {
            // The generator starts from a fixed value and relies on unsigned wraparound, so each
            // run gets the same picture. Bits 16 to 23 are used because the low bits of such a
            // generator repeat after short periods.
            noise = noise * 1103515245u + 12345u;
            // Green runs from 3 to 255 without wrapping. The 0 and 255 stripes in blue tell the
            // two kinds of mean apart: averaged in linear light they encode to about 187.5, while
            // the mean of the stored bytes is 127.
            picture.push_back({static_cast<std::uint8_t>((noise >> 16) & 0xFF),
                               static_cast<std::uint8_t>(c * 4 - 1),
                               static_cast<std::uint8_t>(c % 2 == 0 ? 255 : 0),
                               static_cast<std::uint8_t>(c % 2 == 0 ? 200 : 100)});
        }
    }
    const auto cell = [&](int r, int c) {
        return picture[static_cast<std::size_t>((r - 1) * kWidth + (c - 1))];
    };
    auto store = storeWith(kWidth, kHeight, true, cell);
    MemorySink sink;
    PtxWriteSettings settings;
    settings.mipFilter = MipFilter::Linear;
    WriteUncompressedPTX(*store, settings, sink);
    const Bytes file = sink.bytes();

    std::size_t at = 16;
    int width = kWidth;
    int height = kHeight;
    // The loop is driven by the bytes left rather than by the header's level count, and `level`
    // counts from 0 here, so level 0 is the full picture.
    for (int level = 0; at < file.size(); ++level) {
        at += 8;
        // These are the sides of the box of picture pixels behind one level pixel, for example 4 x
        // 4 when the level is 16 x 8.
        const int across = kWidth / width;
        const int down = kHeight / height;
        double difference = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* bgra = &file[at + 4 * static_cast<std::size_t>(y * width + x)];
                double sum[3] = {0, 0, 0};
                // This sum is compared at level 0 alone, where the box is a single cell and the
                // sum is that cell's own alpha.
                unsigned alpha = 0;
                for (int j = 0; j < down; ++j) {
                    for (int i = 0; i < across; ++i) {
                        // `x` and `y` count from 0 but `cell` counts from 1, hence the + 1: with 4
                        // pixels across, x = 3 covers columns 13 to 16. Reading the picture
                        // itself, not the level before, makes rounding errors that build up along
                        // the chain count in the difference.
                        const auto rgba = cell(y * down + j + 1, x * across + i + 1);
                        for (int ch = 0; ch < 3; ++ch) {
                            sum[ch] += SrgbToLinear(rgba[static_cast<std::size_t>(ch)]);
                        }
                        alpha += rgba[3];
                    }
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const double linear = sum[ch] / (across * down);
                    // This is the sRGB encoding, with its straight segment near black and its
                    // power curve above.
                    const double encoded = linear <= 0.0031308
                                               ? linear * 12.92
                                               : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
                    // The sums are in red, green, blue order and the file in blue, green, red, so
                    // 2 - ch pairs them up.
                    difference += std::abs(encoded * 255 - bgra[2 - ch]);
                }
                // 100 and 200 side by side: 150 from the second level on.
                EXPECT_EQ(bgra[3], level == 0 ? alpha : 150u) << level;
            }
        }
        // The bound applies to the average over all colour values of the level, so a single value
        // may be off by more than half a step.
        EXPECT_LE(difference / (3.0 * width * height), 0.5) << "level " << level;
        at += 4 * static_cast<std::size_t>(width * height);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    EXPECT_EQ(at, file.size());
}

}  // namespace
}  // namespace texmill
