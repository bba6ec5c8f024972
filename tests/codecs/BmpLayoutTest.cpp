// The BMP header checks and the 24-bit writer, without Qt: a table of
// refusals with their exact texts, a table of accepted headers with where the
// loader will find their pixels, the writer's exact bytes for an odd width,
// and the checks' row of the reader contract (ReaderContract.h: every byte
// of a header mutated, the corpus and the fuzz regressions).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../interchange/BmpFileBuilder.h"
#include "CodecTestSupport.h"
#include "ReaderContract.h"
#include "codecs/formats/BmpLayout.h"
#include "util/ByteSink.h"

namespace texmill {
namespace {

using test::BmpFields;
using test::BuildBmp;
using test::Bytes;

// Compared character for character, including the order \n\r. It goes with Refusal::ImportFormat,
// whichever of size, direction or colour depth caused it.
const std::string kFormatText =
    "BitMap dimensions must be 8,16,32 ... 2048 pixels\n\rColor format must be 24bit";
// Goes with Refusal::MaskSize, when the mask's fields differ from the size of the RGB image passed
// to the check.
const std::string kMaskText = "Mask height/width differs from RGB image height/width";

// Passes the real length of the bytes as the file size. The default 8 x 8 is the image a mask is
// measured against.
BmpHeader check(const Bytes& file, BmpLayer layer, int imageWidth = 8, int imageHeight = 8) {
    return CheckBmpHeader(file, file.size(), layer, imageWidth, imageHeight);
}

// A 24-bit file with the pixel rows of 8 x 8, whatever its fields say.
Bytes rgb24(BmpFields f = {}) {
    // The rows stay 192 bytes of 0x40 even when f gives other sizes, so a test can make the header
    // disagree with the data. With default fields the file is 54 + 192 = 246 bytes.
    return BuildBmp(f, {}, Bytes(8 * 8 * 3, 0x40));
}

// An 8-bit file with a full palette of 256 entries of 4 bytes: pixels start at 54 + 1024 = 1078
// and the file ends at 1142. The bit count is set here last, so a caller's own value is
// overwritten.
Bytes pal8Mask(BmpFields f = {}) {
    f.bitCount = 8;
    return BuildBmp(f, Bytes(256 * 4, 0x11), Bytes(8 * 8, 3));
}

// Takes its own copy, so the caller's file stays whole. size must not exceed the length, or resize
// would append zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// One file that must be refused. imageWidth and imageHeight are the RGB image's size, not the
// file's.
struct RefusalCase {
    std::string name;
    Bytes file;
    BmpLayer layer;
    int imageWidth;
    int imageHeight;
    Refusal reason;
    std::string text;
};

// Where a file breaks several rules, its row fixes which one is reported. The 20-byte mask is
// called too short although the image is 64 x 64, and the mask of width 6 against an image of
// width 8 is a size mismatch before its side is judged.
std::vector<RefusalCase> refusalCases() {
    using L = BmpLayer;
    // Applies one change to default fields, so each row below shows only what sets it apart.
    const auto fields = [](auto change) {
        BmpFields f;
        change(f);
        return f;
    };
    // 65544 is 65536 + 8 and 280 is 256 + 24, so a check that read only the low 16 or 8 bits would
    // accept them as 8 and 24. The sizes in the texts are the pixel start plus the rows: 54 + 192
    // = 246 for a plain file, 1000000 + 192 for the far offset, 14 + 12 + 192 = 218 for the
    // 12-byte information header.
    return {
        {"Short31Bytes", cut(rgb24(), 31), L::Image, 8, 8, Refusal::HeaderTruncated,
         "The file is too short for a BMP header: it needs 32 bytes but has only 31 bytes."},
        {"ShortMaskComesBeforeSizeCheck", cut(rgb24(), 20), L::Mask, 64, 64,
         Refusal::HeaderTruncated,
         "The file is too short for a BMP header: it needs 32 bytes but has only 20 bytes."},
        {"ImageWidthField65544", rgb24(fields([](BmpFields& f) { f.width = 65544; })), L::Image, 8,
         8, Refusal::ImportFormat, kFormatText},
        {"MaskWidthField65544", rgb24(fields([](BmpFields& f) { f.width = 65544; })), L::Mask, 8, 8,
         Refusal::MaskSize, kMaskText},
        {"ImageBitCount280", rgb24(fields([](BmpFields& f) { f.bitCount = 280; })), L::Image, 8, 8,
         Refusal::ImportFormat, kFormatText},
        {"ImageBitCount32", rgb24(fields([](BmpFields& f) { f.bitCount = 32; })), L::Image, 8, 8,
         Refusal::ImportFormat, kFormatText},
        {"ImageTopDown", rgb24(fields([](BmpFields& f) { f.height = -8; })), L::Image, 8, 8,
         Refusal::ImportFormat, kFormatText},
        {"MaskTopDown", rgb24(fields([](BmpFields& f) { f.height = -8; })), L::Mask, 8, 8,
         Refusal::MaskSize, kMaskText},
        {"ImageSide12", rgb24(fields([](BmpFields& f) { f.width = 12; })), L::Image, 8, 8,
         Refusal::ImportFormat, kFormatText},
        {"ImageSide4096", rgb24(fields([](BmpFields& f) { f.height = 4096; })), L::Image, 8, 8,
         Refusal::ImportFormat, kFormatText},
        {"MaskSizeMismatch16x8", rgb24(fields([](BmpFields& f) { f.width = 16; })), L::Mask, 8, 8,
         Refusal::MaskSize, kMaskText},
        // The size comparison comes before the side rule, and only then the side rule.
        {"MaskMismatchBeforeSideRule", rgb24(fields([](BmpFields& f) { f.width = 6; })), L::Mask, 8,
         8, Refusal::MaskSize, kMaskText},
        {"MaskMatchingButNotPowerOfTwo", rgb24(fields([](BmpFields& f) { f.width = 12; })), L::Mask,
         12, 8, Refusal::ImportFormat, kFormatText},
        {"PixelRowsCutInHalf", cut(rgb24(), 150), L::Image, 8, 8, Refusal::PayloadTruncated,
         "The file is too short for its 8 \u00d7 8 24-bit pixels: it needs 246 bytes but has "
         "only 150 bytes."},
        {"PixelOffsetPastEnd", rgb24(fields([](BmpFields& f) { f.pixelOffset = 1000000; })),
         L::Image, 8, 8, Refusal::PayloadTruncated,
         "The file is too short for its 8 \u00d7 8 24-bit pixels: it needs 1000192 bytes but has "
         "only 246 bytes."},
        {"PaletteMaskRowsMissing", cut(pal8Mask(), 54 + 1024 + 60), L::Mask, 8, 8,
         Refusal::PayloadTruncated,
         "The file is too short for its 8 \u00d7 8 8-bit pixels: it needs 1142 bytes but has only "
         "1138 bytes."},
        {"RunLengthWithNoStream",
         BuildBmp(fields([](BmpFields& f) {
                      // The file stops where its pixels should begin, at 54 + 1024 = 1078. Packed
                      // rows have no fixed size, so the check asks for just 2 bytes more, the
                      // length of one code.
                      f.bitCount = 8;
                      f.compression = 1;
                  }),
                  Bytes(1024, 0), {}),
         L::Mask, 8, 8, Refusal::PayloadTruncated,
         "The file is too short for its 8 \u00d7 8 8-bit pixels: it needs 1080 bytes but has only "
         "1078 bytes."},
        {"Os2CoreRowsMissing",
         cut(BuildBmp(fields([](BmpFields& f) { f.infoSize = 12; }), {}, Bytes(192, 0)), 200),
         L::Image, 8, 8, Refusal::PayloadTruncated,
         "The file is too short for its 8 \u00d7 8 24-bit pixels: it needs 218 bytes but has only "
         "200 bytes."},
        {"InfoHeaderCut", cut(rgb24(), 40), L::Image, 8, 8, Refusal::HeaderTruncated,
         "The file is too short for its BMP header: it needs 54 bytes but has only 40 bytes."},
        {"NotBm", rgb24(fields([](BmpFields& f) { f.signature = "PK"; })), L::Image, 8, 8,
         Refusal::UnsupportedKind, "This is not a BMP file: it does not start with \"BM\"."},
        {"InfoSize52", rgb24(fields([](BmpFields& f) { f.infoSize = 52; })), L::Image, 8, 8,
         Refusal::UnsupportedKind,
         "This BMP file has an information header of 52 bytes, which is not read; the sizes read "
         "are 12, 40, 64, 108 and 124."},
        {"TwoPlanes", rgb24(fields([](BmpFields& f) { f.planes = 2; })), L::Image, 8, 8,
         Refusal::Damaged, "The BMP header gives 2 colour planes, where a BMP file has 1."},
        {"JpegMask", rgb24(fields([](BmpFields& f) { f.compression = 4; })), L::Mask, 8, 8,
         Refusal::UnsupportedKind,
         "This BMP file holds a JPEG picture, which is not read; save it as an uncompressed BMP."},
        {"PngImage", rgb24(fields([](BmpFields& f) { f.compression = 5; })), L::Image, 8, 8,
         Refusal::UnsupportedKind,
         "This BMP file holds a PNG picture, which is not read; save it as an uncompressed BMP."},
        {"BitFieldsAt24Bits", rgb24(fields([](BmpFields& f) { f.compression = 3; })), L::Image, 8,
         8, Refusal::UnsupportedKind,
         "This BMP file uses compression 3 with 24 bits per pixel, which is not read."},
        {"MaskTwoBitsPerPixel", rgb24(fields([](BmpFields& f) { f.bitCount = 2; })), L::Mask, 8, 8,
         Refusal::UnsupportedKind,
         "This BMP file has 2 bits per pixel; only 1, 4, 8, 16, 24 and 32 are read."},
        {"Palette300Colours", pal8Mask(fields([](BmpFields& f) { f.coloursUsed = 300; })), L::Mask,
         8, 8, Refusal::Damaged,
         "The BMP header gives a palette of 300 colours, where at most 256 are possible."},
    };
}

// The reason and the text are checked separately, since several rows share a text. A case that is
// not refused ends the test at once, because there is no refusal to look into.
TEST(BmpHeaderCheck, RefusesEachCaseWithItsReasonAndText) {
    for (const RefusalCase& c : refusalCases()) {
        SCOPED_TRACE(c.name);
        const auto refusal =
            test::RefusalOf([&] { check(c.file, c.layer, c.imageWidth, c.imageHeight); });
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason(), c.reason);
        EXPECT_EQ(std::string(refusal->what()), c.text);
    }
}

// The file size is an argument of its own, so 246 real bytes can stand for a file one byte over
// the limit of 67108864 and nothing that large has to be built.
TEST(BmpHeaderCheck, RefusesAFileLargerThanAnyImportableBmp) {
    const Bytes head = rgb24();
    const auto refusal = test::RefusalOf(
        [&] { CheckBmpHeader(head, bmp::kLargestFile + 1, BmpLayer::Image, 8, 8); });
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason(), Refusal::Damaged);
    EXPECT_EQ(std::string(refusal->what()),
              "The file holds 67108865 bytes, more than any BMP of 8 \u00d7 8 pixels can need.");
}

// What an accepted header must report. pixelStart is the offset of the first stored row, and
// rowStride the bytes per row after padding to a multiple of 4: eight 1-bit pixels fill 1 byte but
// take 4.
struct AcceptCase {
    std::string name;
    Bytes file;
    BmpLayer layer;
    int width, height, bitCount;
    std::uint64_t pixelStart, rowStride;
    bool runLength;
};

// The pixel start is worked out from the parts before it: 14 bytes of file header, the information
// header, then a palette or channel masks if there are any. All files are 8 x 8, to match the
// image size check assumes.
TEST(BmpHeaderCheck, AcceptsAndLocatesThePixels) {
    const auto withFields = [](auto change) {
        BmpFields f;
        change(f);
        return f;
    };
    // The plain files start at 14 + 40 = 54 and the 124-byte header moves that to 138. A file size
    // field of 0 does not matter. The 1-bit mask has two palette entries, so its pixels start at
    // 54 + 8 = 62.
    const std::vector<AcceptCase> cases = {
        {"Rgb24", rgb24(), BmpLayer::Image, 8, 8, 24, 54, 24, false},
        {"Rgb24WrongFileSizeField", rgb24(withFields([](BmpFields& f) { f.fileSizeField = 0; })),
         BmpLayer::Image, 8, 8, 24, 54, 24, false},
        // An offset inside the headers: the loader reads on from the table's end.
        {"PixelOffsetZero", rgb24(withFields([](BmpFields& f) { f.pixelOffset = 0; })),
         BmpLayer::Image, 8, 8, 24, 54, 24, false},
        {"V5Header", rgb24(withFields([](BmpFields& f) { f.infoSize = 124; })), BmpLayer::Image, 8,
         8, 24, 138, 24, false},
        // Core fields at 18, 20 and 24; read at the Windows offsets the width
        // would be 8 + 8 * 65536.
        {"Os2CoreRgb24",
         BuildBmp(withFields([](BmpFields& f) { f.infoSize = 12; }), {}, Bytes(192, 0)),
         BmpLayer::Image, 8, 8, 24, 26, 24, false},
        {"Os2CorePal8Mask",
         BuildBmp(withFields([](BmpFields& f) {
                      // With the 12-byte header a palette entry takes 3 bytes instead of 4, so 256
                      // entries take 768 and the pixels start at 794.
                      f.infoSize = 12;
                      f.bitCount = 8;
                  }),
                  Bytes(768, 0), Bytes(64, 0)),
         BmpLayer::Mask, 8, 8, 8, 26 + 768, 8, false},
        {"Pal8Mask", pal8Mask(), BmpLayer::Mask, 8, 8, 8, 1078, 8, false},
        {"Pal8MaskOf16Colours",
         BuildBmp(withFields([](BmpFields& f) {
                      // The palette holds only the 16 colours the header names, so the pixels
                      // start at 54 + 16 * 4 = 118, not at 1078.
                      f.bitCount = 8;
                      f.coloursUsed = 16;
                  }),
                  Bytes(64, 0), Bytes(64, 0)),
         BmpLayer::Mask, 8, 8, 8, 118, 8, false},
        {"Mono1BitMask",
         BuildBmp(withFields([](BmpFields& f) { f.bitCount = 1; }), Bytes(8, 0), Bytes(32, 0)),
         BmpLayer::Mask, 8, 8, 1, 62, 4, false},
        {"BitFields32Mask",
         BuildBmp(withFields([](BmpFields& f) {
                      // With compression 3 the three channel masks, 4 bytes each, follow the
                      // 40-byte header and push the pixels to 54 + 12 = 66.
                      f.bitCount = 32;
                      f.compression = 3;
                      f.masks = {0xff0000, 0xff00, 0xff};
                  }),
                  {}, Bytes(256, 0)),
         BmpLayer::Mask, 8, 8, 32, 66, 32, false},
        {"Rle8Mask",
         BuildBmp(withFields([](BmpFields& f) {
                      // The stream is only the end-of-picture code 0, 1, which the header check
                      // accepts because it does not walk the codes; CheckRunLengthRows does that.
                      // The stride reported is that of an unpacked row.
                      f.bitCount = 8;
                      f.compression = 1;
                  }),
                  Bytes(1024, 0), Bytes{0, 1}),
         BmpLayer::Mask, 8, 8, 8, 1078, 8, true},
    };
    for (const AcceptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BmpHeader header = check(c.file, c.layer);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.bitCount, c.bitCount);
        EXPECT_EQ(header.pixelStart, c.pixelStart);
        EXPECT_EQ(header.rowStride, c.rowStride);
        EXPECT_EQ(header.runLength(), c.runLength);
    }
}

// A 3 x 2 image: rows of 9 bytes padded to 12, stored bottom row first.
TEST(BmpWriter, WritesExactBytesForAnOddWidth) {
    // The properties are committed before anything is written, as a store without an image is
    // refused by the writer.
    const auto store = std::make_unique<ImageStore>();
    ImageProperties props;
    props.ImageWidth = 3;
    props.ImageHeight = 2;
    store->commit(props);
    for (int row = 1; row <= 2; ++row) {
        for (int column = 1; column <= 3; ++column) {
            const auto cell = store->PixelGrid.cell(row, column);
            // The high digit of each value names the channel and the low digit the pixel, so a
            // misplaced byte can be traced: 0x24 is green of pixel 4, the first of the second row.
            const int n = (row - 1) * 3 + column;           // 1..6
            cell[0] = static_cast<std::uint8_t>(0x10 + n);  // R
            cell[1] = static_cast<std::uint8_t>(0x20 + n);  // G
            cell[2] = static_cast<std::uint8_t>(0x30 + n);  // B
            cell[3] = static_cast<std::uint8_t>(0xA0 + n);  // A
        }
    }
    // Numbers are stored low byte first. 78 is the file size, 54 + 2 * 12, and 24 the size of the
    // padded rows alone. Both resolution fields hold 0x0B13, or 2835.
    const Bytes header = {
        'B', 'M', 78, 0, 0,    0,    0, 0, 0,    0,    54, 0, 0, 0,  // file header
        40,  0,   0,  0, 3,    0,    0, 0, 2,    0,    0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
        24,  0,   0,  0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,
    };
    // Pixels 4 to 6 come first because the bottom row is stored first. Each pixel is written blue,
    // green, red, and three zeros pad the 9 bytes to 12.
    Bytes image = header;
    image.insert(image.end(), {0x34, 0x24, 0x14, 0x35, 0x25, 0x15, 0x36, 0x26, 0x16, 0, 0, 0,
                               0x31, 0x21, 0x11, 0x32, 0x22, 0x12, 0x33, 0x23, 0x13, 0, 0, 0});
    // The mask has the same header, as it is a 24-bit file too, with the alpha value repeated in
    // all three channels.
    Bytes mask = header;
    mask.insert(mask.end(), {0xA4, 0xA4, 0xA4, 0xA5, 0xA5, 0xA5, 0xA6, 0xA6, 0xA6, 0, 0, 0,
                             0xA1, 0xA1, 0xA1, 0xA2, 0xA2, 0xA2, 0xA3, 0xA3, 0xA3, 0, 0, 0});

    MemorySink imageSink;
    WriteBmpImage(*store, imageSink);
    EXPECT_EQ(imageSink.bytes(), image);
    MemorySink maskSink;
    WriteBmpMask(*store, maskSink);
    EXPECT_EQ(maskSink.bytes(), mask);
}

// The refusal must come before the first byte goes out, so the sink stays empty and no partial
// file is left.
TEST(BmpWriter, RefusesWhenThereIsNoImage) {
    const auto store = std::make_unique<ImageStore>();
    MemorySink sink;
    EXPECT_THROW(WriteBmpImage(*store, sink), CommandError);
    EXPECT_TRUE(sink.bytes().empty());
}

// 4-bit literals take half a byte a pixel and are padded to 16-bit words;
// a walk that miscounts them reads the next codes from inside the pixels.
TEST(RunLengthRows, FourBitLiteralsAreCountedInPixelsAndPaddedToWords) {
    // The header is filled in by hand, since only the walk is tested. pixelStart = 2 skips two
    // filler bytes, which shows that the walk begins there and not at the front of the file.
    BmpHeader header;
    header.width = 5;
    header.height = 2;
    header.bitCount = 4;
    header.compression = bmp::kRle4;
    header.pixelStart = 2;
    // Row 1: a literal of 5 pixels (3 bytes, padded to 4), then end of row.
    // Row 2: a run of 5, then end of picture.
    const Bytes file = {0xEE, 0xEE, 0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 5, 0x77, 0, 1};
    // The literal's pixels and padding fill bytes 4 to 7, so the next code must be read at byte 8.
    // Taking the count 5 as bytes would carry the walk past the end of row.
    EXPECT_NO_THROW(CheckRunLengthRows(file, header));

    Bytes cut = file;
    // Keeps the literal's code and only two of its three pixel bytes, so the data ends inside the
    // literal.
    cut.resize(6);
    const auto truncated = test::RefusalOf([&] { CheckRunLengthRows(cut, header); });
    ASSERT_TRUE(truncated.has_value());
    EXPECT_EQ(truncated->reason(), Refusal::PayloadTruncated);

    Bytes wide = file;
    // Six 4-bit pixels still take 3 bytes padded to 4, so the codes after them stay in place and
    // the row width is the only rule broken.
    wide[3] = 6;  // a literal of 6 in a row of 5
    const auto overflow = test::RefusalOf([&] { CheckRunLengthRows(wide, header); });
    ASSERT_TRUE(overflow.has_value());
    EXPECT_EQ(overflow->reason(), Refusal::Damaged);
}

// The header checks as the import runs them on an 8 x 8 image, then the
// walk of a run-length stream, as a row of the reader contract: an accepted
// header describes pixels inside the file, with sides an import takes.
test::Reading checkAs(BmpLayer layer, const char* name) {
    // layer is captured by value because the function runs after checkAs has returned. The store
    // is left unnamed, as these checks write no image.
    return {name, [layer](std::span<const std::uint8_t> bytes, ImageStore&) {
                const BmpHeader header = CheckBmpHeader(bytes, bytes.size(), layer, 8, 8);
                // A packed stream has no length that follows from the header, so its codes are
                // walked; plain rows can be checked by multiplying.
                if (header.runLength()) {
                    CheckRunLengthRows(bytes, header);
                } else {
                    // The sum is done in 64 bits, so large header values do not wrap in int. A
                    // plain 8 x 8 file gives 54 + 24 * 8 = 246, exactly its length.
                    EXPECT_LE(header.pixelStart +
                                  header.rowStride * static_cast<std::uint64_t>(header.height),
                              bytes.size())
                        << "pixels beyond the file";
                }
                return test::Opened(header.width, header.height);
            }};
}

}  // namespace

// The BMP corpus's outcomes are the Qt import's (BmpImportTest.cpp); here
// every corpus file only has to keep the contract.
test::ReaderRow test::BmpReaderRow() {
    // Both sample files are 8 x 8, so the expected result does not depend on the bytes passed in.
    const auto eightByEight = [](const Bytes&) { return Opened(8, 8); };
    return {"Bmp",
            {"bmp"},
            {checkAs(BmpLayer::Image, "image check"), checkAs(BmpLayer::Mask, "mask check")},
            {},
            {{"24-bit image", rgb24(), eightByEight, bmp::kHeaderBytes, 0},
             {"8-bit mask", pal8Mask(), eightByEight, bmp::kHeaderBytes, 1}}};
}

}  // namespace texmill
