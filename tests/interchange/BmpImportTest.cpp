// BMP import and export through QImage: our files load back equal in Qt,
// image and mask round trips, mask values, palette, 32-bit and run-length
// masks, the rule for HasAlpha, refusals that change nothing, and every file
// of the BMP corpus ending as its README says.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BmpFileBuilder.h"
#include "ImportFixture.h"
#include "codecs/CodecTestSupport.h"
#include "codecs/formats/BmpLayout.h"
#include "interchange/BmpImport.h"
#include "util/ByteSink.h"
#include "util/CommandError.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using test::BmpFields;
using test::BuildBmp;
using test::Bytes;
using test::Rgb;

// Each test gets a new fixture object, so its store_ starts with the previous image again and
// nothing leaks from test to test. Inside one test the store carries over from case to case, so a
// loop whose imports succeed has to put the starting state back itself.
class BmpImportTest : public test::ImportFixture {};

// A store showing a width x height image whose cells follow `cell`.
std::unique_ptr<ImageStore> storeWith(int width, int height, bool hasAlpha,
                                      const std::function<std::vector<int>(int, int)>& cell) {
    auto store = std::make_unique<ImageStore>();
    ImageProperties props;
    props.ImageWidth = width;
    props.ImageHeight = height;
    props.HasAlpha = hasAlpha;
    store->commit(props);
    for (int row = 1; row <= height; ++row) {
        // Rows and columns count from 1 here, as in PixelGrid. `cell` has to return at least four
        // values, since the loop below reads indices 0 to 3 as red, green, blue and alpha.
        for (int column = 1; column <= width; ++column) {
            const auto bytes = cell(row, column);
            const auto c = store->PixelGrid.cell(row, column);
            for (int i = 0; i < 4; ++i) {
                c[i] = static_cast<std::uint8_t>(bytes[i]);
            }
        }
    }
    return store;
}

// Gives every channel its own row and column factors, so swapped axes or channels show up as wrong
// bytes. Cell (1, 1) is {48, 76, 116, 55}, (1, 2) is {59, 147, 119, 84} and (2, 1) is {85, 81,
// 129, 74}. The & 255 keeps each value within a byte, so the expected numbers can be compared
// without a cast.
std::vector<int> pattern(int row, int column) {
    return {(row * 37 + column * 11) & 255, (row * 5 + column * 71) & 255,
            (row * 13 + column * 3 + 100) & 255, (row * 19 + column * 29 + 7) & 255};
}

// Takes the writer as a function pointer, so the image and the mask writer share one path into
// memory. The bytes are returned by value and outlive the local sink.
Bytes written(void (*writer)(const ImageStore&, ByteSink&), const ImageStore& store) {
    MemorySink sink;
    writer(store, sink);
    return sink.bytes();
}

// Naming the format makes Qt use its BMP reader. Data it can't read gives a null image instead of
// an exception, so callers have to check the size before they look at pixels.
QImage loadedByQt(const Bytes& bytes) {
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
}

TEST(BmpWriterInQt, WrittenFilesLoadBackEqual) {
    // The widths cover row padding, because BMP rows are filled up to a multiple of four bytes. In
    // 24-bit colour, 3 pixels take 9 bytes and are padded to 12, 5 pixels take 15 and are padded
    // to 16, and 8 pixels take 24 with no padding. The two sizes that aren't square also reveal
    // swapped sides.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{3, 2}, {8, 8}, {5, 7}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const auto store = storeWith(width, height, true, pattern);
        const QImage image = loadedByQt(written(WriteBmpImage, *store));
        const QImage mask = loadedByQt(written(WriteBmpMask, *store));
        // These are ASSERTs because a failed load has size 0 x 0, and the loops below would then
        // ask for pixels outside the image.
        ASSERT_EQ(image.size(), QSize(width, height));
        ASSERT_EQ(mask.size(), QSize(width, height));
        for (int row = 1; row <= height; ++row) {
            for (int column = 1; column <= width; ++column) {
                const auto c = pattern(row, column);
                // Qt counts pixels from 0 and the store counts cells from 1, hence the - 1 on both
                // coordinates.
                EXPECT_EQ(image.pixel(column - 1, row - 1), qRgb(c[0], c[1], c[2]));
                EXPECT_EQ(mask.pixel(column - 1, row - 1), qRgb(c[3], c[3], c[3]));
            }
        }
    }
}

TEST_F(BmpImportTest, ImageRoundTripSetsColoursAndKeepsAlphaBytes) {
    const auto source = storeWith(16, 8, false, pattern);
    const std::string path = write("image.bmp", written(WriteBmpImage, *source));
    // Has to be taken before the import, because the alpha bytes expected afterwards are those of
    // the earlier image. The fourth byte of the source pattern must not turn up in the store.
    const test::StoreSnapshot before = test::Snapshot(*store_);

    ImportBMP(path, BmpLayer::Image, *store_);

    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 16; ++column) {
            const auto c = pattern(row, column);
            // The snapshot is a flat array with four bytes per cell and kSnapshotSide cells per
            // row, whatever the size of the shown image. Row 2, column 3 therefore has its alpha
            // at (kSnapshotSide + 2) * 4 + 3, not at (16 + 2) * 4 + 3.
            const int previousAlpha =
                before.cells[((row - 1) * test::kSnapshotSide + column - 1) * 4 + 3];
            EXPECT_EQ(test::CellBytes(*store_, row, column),
                      (std::vector<int>{c[0], c[1], c[2], previousAlpha}));
        }
    }
    // Starting from the old properties and changing only three of them also checks that the import
    // leaves the others alone.
    ImageProperties expected = before.properties;
    expected.ImageWidth = 16;
    expected.ImageHeight = 8;
    expected.HasAlpha = false;
    EXPECT_EQ(store_->properties(), expected);
}

TEST_F(BmpImportTest, MaskRoundTripSetsAlphaOnly) {
    // The mask is 64 x 64 because the previous image has those sides, and a mask of another size
    // is refused.
    const auto source = storeWith(64, 64, true, pattern);
    const std::string path = write("mask.bmp", written(WriteBmpMask, *source));
    const test::StoreSnapshot before = test::Snapshot(*store_);

    ImportBMP(path, BmpLayer::Mask, *store_);

    for (int row = 1; row <= 64; ++row) {
        for (int column = 1; column <= 64; ++column) {
            const std::size_t at = ((row - 1) * test::kSnapshotSide + column - 1) * 4;
            // Colours come from the snapshot and only the fourth byte from the pattern. The mask
            // file stores alpha as grey, and the mean of three equal values is that value, so the
            // round trip loses nothing.
            EXPECT_EQ(test::CellBytes(*store_, row, column),
                      (std::vector<int>{before.cells[at], before.cells[at + 1],
                                        before.cells[at + 2], pattern(row, column)[3]}));
        }
    }
    ImageProperties expected = before.properties;
    expected.HasAlpha = true;
    EXPECT_EQ(store_->properties(), expected);
}

TEST_F(BmpImportTest, ImageImportKeepsHasAlphaOnlyWhenTheSidesStay) {
    struct Case {
        std::string name;
        bool hadAlpha;
        int width, height;
        bool hasAlpha;
    };
    // The last two cases change one side each, so a check that compared only the width or only the
    // height would fail one of them.
    const std::vector<Case> cases = {
        {"SameSidesWithAlpha", true, 64, 64, true},
        {"SameSidesWithoutAlpha", false, 64, 64, false},
        {"OtherWidth", true, 32, 64, false},
        {"OtherHeight", true, 64, 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left other sides behind, so the 64 x 64 image is shown again
        // before each case sets its own HasAlpha.
        test::ShowPreviousImage(*store_);
        ImageProperties props = store_->properties();
        props.HasAlpha = c.hadAlpha;
        store_->commit(props);
        // The source is built without alpha in every case, so a true result can only come from the
        // state the store had before the import.
        const auto source = storeWith(c.width, c.height, false, pattern);
        ImportBMP(write(c.name + ".bmp", written(WriteBmpImage, *source)), BmpLayer::Image,
                  *store_);
        EXPECT_EQ(store_->HasAlpha, c.hasAlpha);
        EXPECT_EQ(store_->ImageWidth, c.width);
        EXPECT_EQ(store_->ImageHeight, c.height);
    }
}

// Imports `file` as the mask of an 8 x 8 image and returns the 64 alpha
// bytes, top row first.
std::vector<int> maskOf8x8(const std::string& path, ImageStore& store) {
    ImageProperties props = store.properties();
    props.ImageWidth = 8;
    props.ImageHeight = 8;
    // The 8 x 8 sides have to be committed before the import, or the mask would be refused for not
    // matching the 64 x 64 previous image.
    store.commit(props);
    ImportBMP(path, BmpLayer::Mask, store);
    // Filled row by row, so the callers find pixel (x, y), counted from 0 at the top left, at
    // alpha[8 * y + x].
    std::vector<int> alpha;
    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 8; ++column) {
            alpha.push_back(test::CellBytes(store, row, column)[3]);
        }
    }
    return alpha;
}

TEST_F(BmpImportTest, MaskValueIsTheColoursMeanRoundedDown) {
    struct Case {
        Rgb colour;
        int alpha;
    };
    // The sum is divided by 3 and the remainder dropped: (10, 20, 31) gives 61 / 3 = 20, and (254,
    // 255, 255) gives 764 / 3 = 254 where rounding to nearest would give 255. (3, 0, 0) and (0, 2,
    // 0) show that the three channels are added before the division. There have to be exactly
    // eight cases, one for each column of the first row.
    const std::vector<Case> cases = {
        {{255, 255, 255}, 255}, {{255, 0, 1}, 85},      {{1, 1, 0}, 0}, {{0, 0, 0}, 0},
        {{10, 20, 31}, 20},     {{254, 255, 255}, 254}, {{3, 0, 0}, 1}, {{0, 2, 0}, 0},
    };
    // Row 1 holds the cases; the rest are black.
    const Bytes pixels = test::Rgb24Rows(8, 8, [&](int x, int y) {
        return y == 0 ? cases[static_cast<std::size_t>(x)].colour : Rgb{0, 0, 0};
    });
    const auto alpha = maskOf8x8(write("values.bmp", BuildBmp({}, {}, pixels)), *store_);
    for (std::size_t x = 0; x < cases.size(); ++x) {
        EXPECT_EQ(alpha[x], cases[x].alpha) << "column " << x + 1;
    }
    // The other 56 cells have to be 0, which catches a picture read upside down or values that
    // land in a neighbouring row.
    EXPECT_EQ(std::vector<int>(alpha.begin() + 8, alpha.end()), std::vector<int>(56, 0));
}

// Palette colour i is (i, 255 - i, 3i mod 256); pixel (x, y) shows index 8y + 3x.
TEST_F(BmpImportTest, PaletteMaskTakesItsValuesFromThePaletteColours) {
    std::vector<Rgb> colours;
    for (int i = 0; i < 256; ++i) {
        colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(3 * i)});
    }
    // The indices run from 0 to 8 * 7 + 3 * 7 = 77 and no two pixels share one. In that range 3i
    // doesn't wrap, so the mean is (i + 255 - i + 3i) / 3 = 85 + i: index 10 has to give 95. An
    // import that took the index itself as the mask value would fail at every pixel.
    const auto index = [](int x, int y) { return static_cast<std::uint8_t>(8 * y + 3 * x); };
    Bytes core;  // the OS/2 1.x layout: 3-byte palette entries
    for (const Rgb& c : colours) {
        // Palette entries are stored blue first. The OS/2 ones have no fourth byte, so a reader
        // that stepped by four would go wrong from the second colour on.
        core.insert(core.end(), {c.b, c.g, c.r});
    }
    BmpFields windows;
    windows.bitCount = 8;
    BmpFields os2 = windows;
    // An info header of 12 bytes is what marks the OS/2 layout. The pixel rows are the same in
    // both files, so both have to give the same mask.
    os2.infoSize = 12;
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"Windows", BuildBmp(windows, test::PaletteQuads(colours), test::Index8Rows(8, 8, index))},
        {"Os2Core", BuildBmp(os2, core, test::Index8Rows(8, 8, index))},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const auto alpha = maskOf8x8(write(name + ".bmp", file), *store_);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Rgb c = colours[index(x, y)];
                EXPECT_EQ(alpha[static_cast<std::size_t>(8 * y + x)], (c.r + c.g + c.b) / 3)
                    << x << "," << y;
            }
        }
    }
}

// A 32-bit file's alpha is not the mask: a transparent pixel keeps its colour.
TEST_F(BmpImportTest, ThirtyTwoBitMaskIgnoresTheFilesAlpha) {
    // Pixel (x, y) has colour (200, 100, 50 + x) and alpha 32y.
    Bytes pixels;
    // BMP stores the bottom row first, so y runs downwards. Each pixel is written blue, green,
    // red, alpha, and the largest alpha is 32 * 7 = 224.
    for (int y = 7; y >= 0; --y) {
        for (int x = 0; x < 8; ++x) {
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(50 + x), 100, 200,
                                         static_cast<std::uint8_t>(32 * y)});
        }
    }
    BmpFields plain;
    plain.bitCount = 32;
    BmpFields v5 = plain;
    v5.infoSize = 124;
    // Compression 3 means that the masks say where each channel lies. These describe the byte
    // order the pixels already have and add an alpha mask, so the two files differ only in whether
    // the fourth byte is declared as alpha.
    v5.compression = 3;
    v5.masks = {0xff0000, 0xff00, 0xff, 0xff000000};
    for (const auto& [name, fields] :
         std::vector<std::pair<std::string, BmpFields>>{{"Rgb", plain}, {"V5Alpha", v5}}) {
        SCOPED_TRACE(name);
        const auto alpha = maskOf8x8(write(name + ".bmp", BuildBmp(fields, {}, pixels)), *store_);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The sum is 200 + 100 + 50 + x, so x = 0 gives 116 and x = 7 gives 119 in every
                // row. In the top row alpha is 0, so colours multiplied by alpha would come out as
                // 0 there.
                EXPECT_EQ(alpha[static_cast<std::size_t>(8 * y + x)], (350 + x) / 3)
                    << x << "," << y;
            }
        }
    }
}

// 16-bit masks: 5- and 6-bit channels widen by bit replication, so white
// is 255 (a shift alone gives 248) and 10000b is 10000100b = 132.
TEST_F(BmpImportTest, SixteenBitMaskChannelsReachFullWhite) {
    // With 16 bits and no compression the layout is five bits per channel with the top bit unused.
    // The 565 and 444 layouts need compression 3 and explicit masks, and the last mask of 0 in the
    // V5 header means there is no alpha channel.
    BmpFields rgb555;
    rgb555.bitCount = 16;
    BmpFields rgb565 = rgb555;
    rgb565.compression = 3;
    rgb565.masks = {0xF800, 0x07E0, 0x001F};
    BmpFields v5rgb444 = rgb565;
    v5rgb444.infoSize = 124;
    v5rgb444.masks = {0x0F00, 0x00F0, 0x000F, 0};
    struct Case {
        const char* name;
        BmpFields fields;
        std::uint16_t pixel;
        int alpha;
    };
    // Worked values: 0x4000 holds red 16, which widens to 16 * 8 + 16 / 4 = 132, so the mask is
    // 44. 0x0401 holds green 32 and blue 1, which widen to 32 * 4 + 32 / 16 = 130 and to 8, so the
    // mask is 138 / 3 = 46. A 4-bit 15 also has to reach 255.
    const Case cases[] = {
        {"555 white", rgb555, 0x7FFF, 255},
        {"555 black", rgb555, 0x0000, 0},
        {"555 red 10000b", rgb555, 0x4000, 132 / 3},
        {"565 white", rgb565, 0xFFFF, 255},
        {"565 green only", rgb565, 0x07E0, 255 / 3},
        {"565 green 100000b, blue 1", rgb565, 0x0401, (130 + 8) / 3},
        {"V5 444 white", v5rgb444, 0x0FFF, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels;
        for (int i = 0; i < 64; ++i) {
            // The low byte comes first, so 0x0401 is stored as 01 04. Eight pixels take 16 bytes,
            // already a multiple of four, so the rows need no padding.
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c.pixel),
                                         static_cast<std::uint8_t>(c.pixel >> 8)});
        }
        const auto alpha = maskOf8x8(write("sixteen.bmp", BuildBmp(c.fields, {}, pixels)), *store_);
        EXPECT_EQ(alpha, std::vector<int>(64, c.alpha));
    }
}

// Run-length streams for an 8 x 8 mask over a grey palette (index i is grey i).
Bytes rle8(const Bytes& stream) {
    BmpFields f;
    f.bitCount = 8;
    // Compression 1 is 8-bit run-length coding. As the palette is grey, the mean of colour i is i,
    // so tests can compare mask values with the indices in the stream.
    f.compression = 1;
    std::vector<Rgb> grey;
    for (int i = 0; i < 256; ++i) {
        grey.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                        static_cast<std::uint8_t>(i)});
    }
    return BuildBmp(f, test::PaletteQuads(grey), stream);
}

// Stored row r (bottom first) as one run of 8 pixels of index 10 + r, each
// row closed by an end-of-row code.
Bytes fullRows(int rows) {
    // Filling with zeros already supplies the end-of-row code 0 0 in bytes 3 and 4 of each row.
    // fullRows(2) is 8 10 0 0 8 11 0 0.
    Bytes stream(static_cast<std::size_t>(rows) * 4, 0);
    for (std::size_t r = 0; r < stream.size() / 4; ++r) {
        stream[4 * r] = 8;
        stream[4 * r + 1] = static_cast<std::uint8_t>(10 + r);
    }
    return stream;
}

TEST_F(BmpImportTest, RunLengthMaskThatSetsEveryPixelIsRead) {
    // Seven stored rows leave just the top one open. In the bytes added for it, the 0 after 1, 2,
    // 3 pads the odd literal count to an even length and isn't a code, and the final 0 1 ends the
    // picture.
    Bytes stream = fullRows(7);
    // The top row: an absolute run of 3, then a run of 5.
    stream.insert(stream.end(), {0, 3, 1, 2, 3, 0, 5, 200, 0, 1});
    const auto alpha = maskOf8x8(write("rle.bmp", rle8(stream)), *store_);
    EXPECT_EQ(std::vector<int>(alpha.begin(), alpha.begin() + 8),
              (std::vector<int>{1, 2, 3, 200, 200, 200, 200, 200}));
    for (int y = 1; y < 8; ++y) {
        // Picture row y is stored row 7 - y, so the bottom row (y = 7) holds 10 and y = 1 holds
        // 16. The first and last columns are checked because a run of the wrong length or start
        // shows at the ends of the row.
        EXPECT_EQ(alpha[static_cast<std::size_t>(8 * y)], 10 + 7 - y);
        EXPECT_EQ(alpha[static_cast<std::size_t>(8 * y + 7)], 10 + 7 - y);
    }
}

// Readers disagree on streams that leave pixels unset or cross a row's end
// (the loader shows uninitialised memory or wraps into the next row), so
// those are refused before it sees them.
TEST_F(BmpImportTest, RunLengthMasksThatDoNotSetEveryPixelInsideItsRowAreRefused) {
    const auto with = [](Bytes stream, std::initializer_list<std::uint8_t> tail) {
        stream.insert(stream.end(), tail);
        return stream;
    };
    Bytes noEndOfRow;
    for (std::uint8_t r = 0; r < 8; ++r) {
        // Eight pixels fill a row, but only an end-of-row code moves on to the next one. The
        // second run therefore starts at pixel 8 of the first row and crosses its end.
        noEndOfRow.insert(noEndOfRow.end(), {8, r});
    }
    struct Case {
        const char* name;
        Bytes stream;
        Refusal reason;
        const char* says;
    };
    // fullRows(7) places the fault in stored row 8, the top of the picture. A run of 9 there
    // starts at pixel 0, while 4 pixels followed by a literal of 5 make 9 and cross the end from
    // pixel 4. In these messages pixels count from 0 and rows from 1, in stored order.
    const std::vector<Case> cases = {
        {"EndsAfterThreeRows", fullRows(3), Refusal::PayloadTruncated, "too short"},
        {"DeltaSkipsARow", with(fullRows(3), {0, 2, 0, 1}), Refusal::Damaged, "jumps over"},
        {"PictureEndsEarly", with(fullRows(3), {0, 1}), Refusal::Damaged, "ends the picture early"},
        {"TopRowEndsEarly", with(fullRows(7), {6, 9, 0, 1}), Refusal::Damaged,
         "ends the picture early"},
        {"RowEndsEarly", with(fullRows(6), {6, 9, 0, 0}), Refusal::Damaged, "ends a row early"},
        {"RunPastTheRowEnd", with(fullRows(7), {9, 5, 0, 1}), Refusal::Damaged,
         "runs past the end of its row at pixel 0 of row 8"},
        {"LiteralPastTheRowEnd", with(fullRows(7), {4, 5, 0, 5, 1, 2, 3, 4, 5, 0}),
         Refusal::Damaged, "runs past the end of its row at pixel 4 of row 8"},
        {"RowsWithoutEndOfRow", noEndOfRow, Refusal::Damaged, "runs past the end of its row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(std::string(c.name) + ".bmp", rle8(c.stream));
        ImageProperties props = store_->properties();
        props.ImageWidth = 8;
        props.ImageHeight = 8;
        // The sides have to match the file so that the size check doesn't refuse it first, and
        // they are set before the snapshot so that this change isn't taken for one made by the
        // import.
        store_->commit(props);
        const test::StoreSnapshot before = test::Snapshot(*store_);
        const auto refusal = test::RefusalOf([&] { ImportBMP(path, BmpLayer::Mask, *store_); });
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason(), c.reason) << refusal->what();
        // Every case but the first expects Refusal::Damaged, so only the message tells which rule
        // stopped the stream.
        EXPECT_NE(std::string(refusal->what()).find(c.says), std::string::npos) << refusal->what();
        EXPECT_EQ(test::Snapshot(*store_), before);
    }
}

TEST_F(BmpImportTest, RefusalsChangeNothingAndCarryThePath) {
    BmpFields mono;
    mono.bitCount = 1;
    struct Case {
        std::string name;
        Bytes file;
        BmpLayer layer;
        Refusal reason;
    };
    // Each file is built to fail for one reason. The 192 bytes are a full 8 x 8 picture in 24-bit
    // colour, so only its size is wrong for the 64 x 64 image. The one-bit file has its two
    // palette entries and all eight rows of 4 bytes, so only its format is wrong. The last file
    // has 100 of the 192 bytes.
    const std::vector<Case> cases = {
        {"Short", Bytes(31, 'B'), BmpLayer::Image, Refusal::HeaderTruncated},
        {"MaskOfOtherSize", BuildBmp({}, {}, Bytes(192, 0)), BmpLayer::Mask, Refusal::MaskSize},
        {"OneBitImage", BuildBmp(mono, Bytes(8, 0), Bytes(32, 0)), BmpLayer::Image,
         Refusal::ImportFormat},
        {"RowsMissing", BuildBmp({}, {}, Bytes(100, 0)), BmpLayer::Image,
         Refusal::PayloadTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShowPreviousImage(*store_);
        const std::string path = write(c.name + ".bmp", c.file);
        const test::StoreSnapshot before = test::Snapshot(*store_);
        const auto refusal = test::RefusalOf([&] { ImportBMP(path, c.layer, *store_); });
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason(), c.reason);
        EXPECT_EQ(refusal->path(), path);
        EXPECT_EQ(test::Snapshot(*store_), before);
    }
}

// Passes the header checks; the loader refuses a colour mask of all ones.
TEST_F(BmpImportTest, LoaderRefusalOfACheckedMaskChangesNothing) {
    BmpFields badMasks;
    // Everything except the red mask is in order: 8 x 8 pixels of 4 bytes make the 256 bytes
    // given, and the store is set to the same sides. The import thus gets as far as the loader,
    // and its failure has to be reported as a refusal with the path.
    badMasks.bitCount = 32;
    badMasks.compression = 3;
    badMasks.masks = {0xffffffff, 0xff00, 0xff};
    ImageProperties props = store_->properties();
    props.ImageWidth = 8;
    props.ImageHeight = 8;
    store_->commit(props);
    const std::string path = write("masks.bmp", BuildBmp(badMasks, {}, Bytes(256, 0)));
    const test::StoreSnapshot before = test::Snapshot(*store_);
    const auto refusal = test::RefusalOf([&] { ImportBMP(path, BmpLayer::Mask, *store_); });
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason(), Refusal::Damaged);
    EXPECT_EQ(refusal->path(), path);
    EXPECT_EQ(test::Snapshot(*store_), before);
}

TEST_F(BmpImportTest, MissingFileIsAFileErrorThatChangesNothing) {
    const test::StoreSnapshot before = test::Snapshot(*store_);
    EXPECT_THROW(ImportBMP("/nonexistent/folder/x.bmp", BmpLayer::Image, *store_), CommandError);
    EXPECT_EQ(test::Snapshot(*store_), before);
}

// ---- The corpus ----

struct Outcome {
    std::optional<Refusal> refusal;  // nullopt: accepted
};
const Outcome kAccepted{std::nullopt};
// Wraps a reason so that table entries read as outcomes, next to kAccepted.
Outcome refused(Refusal r) {
    return {r};
}

// Only the mask import has its own side length, because a mask has to match the current image,
// while an image import may replace it with other sides and is run from 64 x 64 throughout.
struct CorpusCase {
    std::string path;  // under tests/corpus/bmp
    Outcome image;
    int maskSide;  // the current image's sides for the mask import
    Outcome mask;
};

const std::vector<CorpusCase>& corpusTable() {
    using R = Refusal;
    // A mask side equal to the file's own lets the import get past the size check: the
    // row-overflow file needs 128 to end as Damaged, whereas a side that doesn't match ends as
    // MaskSize. The widths and depths in two names are 65536 + 8 and 256 + 24, which would pass
    // for 8 and 24 if only the low bits were read, so both are expected to be refused.
    static const std::vector<CorpusCase> table = {
        {"crafted/valid_rgb24_8x8.bmp", kAccepted, 8, kAccepted},
        {"crafted/valid_mask_pal8_8x8.bmp", refused(R::ImportFormat), 8, kAccepted},
        {"crafted/valid_mask_grey8_8x8.bmp", refused(R::ImportFormat), 8, kAccepted},
        {"crafted/mask_rgb24_16x8_size_mismatch.bmp", kAccepted, 8, refused(R::MaskSize)},
        {"crafted/rgb32_8x8_refused_as_image.bmp", refused(R::ImportFormat), 8, kAccepted},
        {"crafted/rgb24_8x8_top_down_negative_height.bmp", refused(R::ImportFormat), 8,
         refused(R::MaskSize)},
        {"crafted/rgb24_8x8_truncated_half.bmp", refused(R::PayloadTruncated), 8,
         refused(R::PayloadTruncated)},
        {"crafted/pixel_offset_beyond_file.bmp", refused(R::PayloadTruncated), 8,
         refused(R::PayloadTruncated)},
        {"crafted/width_field_65544.bmp", refused(R::ImportFormat), 8, refused(R::MaskSize)},
        {"crafted/bitcount_280_low_byte_24.bmp", refused(R::ImportFormat), 8,
         refused(R::UnsupportedKind)},
        {"crafted/header_20_bytes.bmp", refused(R::HeaderTruncated), 8,
         refused(R::HeaderTruncated)},
        {"crafted/os2v1_core_header_rgb24_8x8.bmp", kAccepted, 8, kAccepted},
        {"pillow-extra/hopper.bmp", kAccepted, 128, kAccepted},
        {"pillow-extra/hopper_rle8.bmp", refused(R::ImportFormat), 128, kAccepted},
        {"pillow-extra/hopper_rle8_grayscale.bmp", refused(R::ImportFormat), 64,
         refused(R::MaskSize)},
        {"pillow-extra/hopper_rle8_row_overflow.bmp", refused(R::ImportFormat), 128,
         refused(R::Damaged)},
        {"pillow-extra/l2rgb_read.bmp", refused(R::ImportFormat), 64, refused(R::MaskSize)},
        {"pillow-extra/mmap_error.bmp", refused(R::ImportFormat), 64, refused(R::MaskSize)},
        {"pillow-extra/rgb32bf-abgr.bmp", refused(R::ImportFormat), 64, refused(R::MaskSize)},
        {"pillow-extra/rgb32bf-rgba.bmp", refused(R::ImportFormat), 64, refused(R::MaskSize)},
    };
    return table;
}

// The suite's folders: no file has a power-of-two width, and none is 64
// pixels wide, so both imports refuse every one before loading.
const std::vector<std::string> kSuiteFolders = {"g", "q", "b"};

std::string describe(const std::optional<DecodeError>& refusal) {
    return refusal ? "refused (" + std::to_string(static_cast<int>(refusal->reason())) +
                         "): " + refusal->what()
                   : "accepted";
}

// Runs one import on a fresh previous image of side x side and checks the
// outcome; an accepted file must show what Qt shows for it.
void expectOutcome(const fs::path& file, BmpLayer layer, int side, const Outcome& expected) {
    // One store for the whole run, as the program keeps one.
    static const auto store = test::StoreWithPreviousImage();
    // The store is shared by all calls, so an import accepted earlier would otherwise be the
    // starting point of this one. The sides are set next and the snapshot comes last.
    test::ShowPreviousImage(*store);
    ImageProperties props = store->properties();
    props.ImageWidth = side;
    props.ImageHeight = side;
    store->commit(props);
    const test::StoreSnapshot before = test::Snapshot(*store);
    const auto refusal = test::RefusalOf([&] { ImportBMP(file.string(), layer, *store); });
    // Whether there was a refusal is compared first, because the lines below dereference both
    // reasons. A failed ASSERT leaves only this helper, so the callers go on with their next
    // import.
    ASSERT_EQ(refusal.has_value(), expected.refusal.has_value()) << describe(refusal);
    if (refusal) {
        EXPECT_EQ(refusal->reason(), *expected.refusal) << describe(refusal);
        EXPECT_EQ(test::Snapshot(*store), before);
        return;
    }
    // Qt loads the same file on its own as the reference. The null check comes first, since a null
    // image has no pixels and would make the loops compare nothing.
    const QImage reference(QString::fromStdString(file.string()));
    ASSERT_FALSE(reference.isNull()) << "Qt cannot load " << file;
    ASSERT_EQ(store->ImageWidth, reference.width());
    ASSERT_EQ(store->ImageHeight, reference.height());
    for (int row = 1; row <= reference.height(); ++row) {
        for (int column = 1; column <= reference.width(); ++column) {
            const QRgb c = reference.pixel(column - 1, row - 1);
            const auto cell = test::CellBytes(*store, row, column);
            if (layer == BmpLayer::Image) {
                // Only the three colour bytes are compared, because an image import keeps the
                // alpha bytes of the earlier image.
                ASSERT_EQ(std::vector<int>(cell.begin(), cell.begin() + 3),
                          (std::vector<int>{qRed(c), qGreen(c), qBlue(c)}))
                    << column << "," << row;
            } else {
                // The same rounded-down mean as for hand-built masks, here applied to the colours
                // Qt shows.
                ASSERT_EQ(cell[3], (qRed(c) + qGreen(c) + qBlue(c)) / 3) << column << "," << row;
            }
        }
    }
}

TEST(BmpCorpus, EveryListedFileEndsAsTheReadmeSays) {
    const fs::path corpus = test::CorpusDir() / "bmp";
    ASSERT_TRUE(fs::is_directory(corpus)) << "missing corpus folder " << corpus;
    std::set<std::string> listed;
    for (const CorpusCase& c : corpusTable()) {
        listed.insert(c.path);
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(fs::is_regular_file(corpus / c.path)) << "missing corpus file";
        {
            SCOPED_TRACE("image");
            expectOutcome(corpus / c.path, BmpLayer::Image, 64, c.image);
        }
        {
            SCOPED_TRACE("mask");
            expectOutcome(corpus / c.path, BmpLayer::Mask, c.maskSide, c.mask);
        }
    }
    // The check in the other direction: a file added to one of these folders without a table entry
    // fails here instead of going untested. The names are built as folder/file so that they match
    // the paths in the table.
    for (const std::string folder : {"crafted", "pillow-extra"}) {
        for (const auto& entry : fs::directory_iterator(corpus / folder)) {
            const std::string name = folder + "/" + entry.path().filename().string();
            EXPECT_TRUE(listed.count(name) == 1) << name << " is not in the table";
        }
    }
}

TEST(BmpCorpus, SuiteFilesAreRefusedAsImageAndAsMask) {
    const fs::path corpus = test::CorpusDir() / "bmp";
    for (const std::string& folder : kSuiteFolders) {
        ASSERT_TRUE(fs::is_directory(corpus / folder)) << "missing corpus folder " << folder;
        // Counted because an empty folder would skip the loop and let the test pass without
        // checking anything.
        int files = 0;
        for (const auto& entry : fs::directory_iterator(corpus / folder)) {
            SCOPED_TRACE(entry.path().string());
            ++files;
            expectOutcome(entry.path(), BmpLayer::Image, 64, refused(Refusal::ImportFormat));
            expectOutcome(entry.path(), BmpLayer::Mask, 64, refused(Refusal::MaskSize));
        }
        EXPECT_GT(files, 0) << "empty corpus folder " << folder;
    }
}

}  // namespace
}  // namespace texmill
