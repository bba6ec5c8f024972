// Pictures through ReadPicture: every kind Qt's plugins write, read back to
// the same pixels and alpha; JPEG's EXIF orientations; TGA through our own
// reader; refusals that name what is wrong, a decompression bomb among
// them; and the edits on the way to the grid: the flip, a resize that keeps
// transparent colours out of opaque edges, and the placing in the grid.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ImportFixture.h"
#include "codecs/CodecTestSupport.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "util/DecodeError.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return Bytes(data.begin(), data.end());
}

// A 13 x 7 picture of a few colours (so a palette holds them all) with alpha
// 0, 128 and 255, and colours under the zero alpha. (Qt writes no GIF; the
// interop test reads Pillow's.)
QImage testPicture() {
    QImage image(13, 7, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = x < 3 ? 0 : (x < 6 ? 128 : 255);
            image.setPixelColor(x, y, QColor((x * 40) & 255, y * 30, (x + y) % 2 * 200, alpha));
        }
    }
    return image;
}

std::vector<int> pixelAt(const QImage& rgba, int x, int y) {
    const uchar* p = rgba.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// An EXIF block holding only an orientation, put right after JPEG's SOI.
Bytes withOrientation(const Bytes& jpeg, int orientation) {
    const Bytes tiff = {'I',
                        'I',
                        42,
                        0,
                        8,
                        0,
                        0,
                        0,  // little-endian, IFD at 8
                        1,
                        0,  // one entry
                        0x12,
                        0x01,
                        3,
                        0,
                        1,
                        0,
                        0,
                        0,  // tag 0x0112, SHORT, count 1
                        static_cast<std::uint8_t>(orientation),
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0};  // no next IFD
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    const std::size_t length = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(length >> 8);
    app1[3] = static_cast<std::uint8_t>(length & 0xFF);
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// PNG's chunk checksum over the type and the data.
quint32 crc32(std::span<const std::uint8_t> bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

class PictureTest : public test::ImportFixture {
protected:
    void SetUp() override {
        test::ImportFixture::SetUp();
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const char* needed : {"webp", "tiff", "gif", "jpeg"}) {
            ASSERT_TRUE(formats.contains(needed))
                << "Qt has no " << needed
                << " reader: install the Debian package qt6-image-formats-plugins";
        }
    }

    Picture read(const std::string& name, const Bytes& bytes) {
        return ReadPicture(write(name, bytes), *store_);
    }
};

TEST_F(PictureTest, EveryLosslessKindReadsBackItsPixelsAndAlpha) {
    const QImage source = testPicture();
    const QImage opaque = source.convertToFormat(QImage::Format_RGB888);
    struct Case {
        std::string name;
        QImage saved;
        const char* format;
        int quality;
        bool hasAlpha;
        // WebP's encoder drops the colours under zero alpha, and libtiff
        // hands Qt colours premultiplied to 8 bits: both are compared
        // weighed by alpha.
        bool weighed = false;
    };
    const std::vector<Case> cases = {
        {"rgba.png", source, "png", -1, true},
        {"rgba16.png", source.convertToFormat(QImage::Format_RGBA64), "png", -1, true},
        {"grey.png", source.convertToFormat(QImage::Format_Grayscale8), "png", -1, false},
        {"grey16.png", source.convertToFormat(QImage::Format_Grayscale16), "png", -1, false},
        {"palette.png", source.convertToFormat(QImage::Format_Indexed8), "png", -1, true},
        {"lossless.webp", source, "webp", 100, true, true},
        {"rgba.tif", source, "tiff", -1, true, true},
        {"rgb.tif", opaque, "tiff", -1, false},
        {"image.bmp", opaque, "bmp", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture got = read(c.name, encoded(c.saved, c.format, c.quality));
        EXPECT_EQ(got.hasAlpha, c.hasAlpha);
        // What the file holds, as 8-bit RGBA.
        const QImage::Format compared =
            c.weighed ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
        const QImage want = c.saved.convertToFormat(compared);
        ASSERT_EQ(got.pixels.format(), QImage::Format_RGBA8888);
        const QImage gotPixels = got.pixels.convertToFormat(compared);
        ASSERT_EQ(gotPixels.size(), want.size());
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                ASSERT_EQ(pixelAt(gotPixels, x, y), pixelAt(want, x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(PictureTest, JpegIsTurnedByItsExifOrientation) {
    // Four flat quadrants of 8 x 8 (one JPEG block each) and a fifth colour
    // to make the picture 24 wide: red top left, green top right of the
    // first 16 columns, blue and white below, grey beyond.
    QImage source(24, 16, QImage::Format_RGB888);
    const QColor red(230, 20, 20), green(20, 230, 20), blue(20, 20, 230), white(250, 250, 250),
        grey(128, 128, 128);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            source.setPixelColor(
                x, y, x >= 16 ? grey : (y < 8 ? (x < 8 ? red : green) : (x < 8 ? blue : white)));
        }
    }
    const Bytes jpeg = encoded(source, "jpeg", 95);
    // The colour at the top left of the turned picture, and its sides.
    struct Case {
        int orientation;
        QColor topLeft;
        QSize sides;
    };
    const Case cases[] = {
        {1, red, {24, 16}}, {2, grey, {24, 16}}, {3, grey, {24, 16}}, {4, blue, {24, 16}},
        {5, red, {16, 24}}, {6, blue, {16, 24}}, {7, grey, {16, 24}}, {8, grey, {16, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const Picture got = read(std::string("o").append(std::to_string(c.orientation)) + ".jpg",
                                 withOrientation(jpeg, c.orientation));
        ASSERT_EQ(got.pixels.size(), c.sides);
        EXPECT_FALSE(got.hasAlpha);
        const auto corner = pixelAt(got.pixels, 2, 2);
        EXPECT_NEAR(corner[0], c.topLeft.red(), 8);
        EXPECT_NEAR(corner[1], c.topLeft.green(), 8);
        EXPECT_NEAR(corner[2], c.topLeft.blue(), 8);
    }
}

TEST_F(PictureTest, TgaOfAnySidesComesThroughOurReaderTheRightWayUp) {
    // 3 x 2, 24 bits, bottom-left origin: the file's first row is the bottom.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    const Bytes rows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  // bottom row, B G R
                        10, 11, 12, 13, 14, 15, 16, 17, 18};
    tga.insert(tga.end(), rows.begin(), rows.end());
    const test::StoreSnapshot before = test::Snapshot(*store_);
    const Picture got = read("small.TGA", tga);
    ASSERT_EQ(got.pixels.size(), QSize(3, 2));
    EXPECT_FALSE(got.hasAlpha);
    EXPECT_EQ(pixelAt(got.pixels, 0, 0), (std::vector<int>{12, 11, 10, 255}));
    EXPECT_EQ(pixelAt(got.pixels, 2, 1), (std::vector<int>{9, 8, 7, 255}));
    // Reading borrowed the store's work buffers, nothing else.
    EXPECT_EQ(test::Snapshot(*store_), before);
}

TEST_F(PictureTest, RefusalsSayWhatIsWrongAndCarryThePath) {
    // An 8 x 8 PNG whose image data inflates to 16 MB: a bomb in small.
    const Bytes honest = encoded(testPicture().scaled(8, 8), "png");
    const QByteArray zeros = qCompress(QByteArray(16 << 20, '\0'), 9).mid(4);
    Bytes bomb(honest.begin(), honest.begin() + 33);  // signature and IHDR
    Bytes idat(8 + zeros.size() + 4);
    qToBigEndian<quint32>(static_cast<quint32>(zeros.size()), idat.data());
    std::memcpy(idat.data() + 4, "IDAT", 4);
    std::memcpy(idat.data() + 8, zeros.constData(), static_cast<std::size_t>(zeros.size()));
    bomb.insert(bomb.end(), idat.begin(), idat.end());
    const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    bomb.insert(bomb.end(), iend.begin(), iend.end());

    // A PNG header that claims 9000 x 9000 pixels, with its checksum.
    Bytes huge = honest;
    qToBigEndian<quint32>(9000, huge.data() + 16);
    qToBigEndian<quint32>(9000, huge.data() + 20);
    qToBigEndian<quint32>(crc32(std::span(huge).subspan(12, 17)), huge.data() + 29);

    Bytes colourMapped = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 8, 0, 8, 0, 8, 0};
    Bytes wideTga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 8, 0, 24, 0};

    struct Case {
        std::string name;
        Bytes file;
        Refusal reason;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"bomb.png", bomb, Refusal::Damaged, "for 8 \u00d7 8 pixels, which need at most"},
        {"huge.png", huge, Refusal::UnsupportedKind,
         "The picture is 9000 \u00d7 9000 pixels; pictures of up to 8192 \u00d7 8192"},
        {"notes.png", Bytes{'h', 'e', 'l', 'l', 'o'}, Refusal::UnsupportedKind,
         "This is not a picture Texmill reads"},
        {"cut.png", Bytes(honest.begin(), honest.begin() + 60), Refusal::Damaged,
         "reader could not read the picture"},
        {"mapped.tga", colourMapped, Refusal::UnsupportedKind, "only 24- and 32-bit true-colour"},
        {"wide.tga", wideTga, Refusal::TooBig, "Big images (2048+) are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.file);
        const auto refusal = test::RefusalOf([&] { ReadPicture(path, *store_); });
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason(), c.reason) << refusal->what();
        EXPECT_NE(std::string(refusal->what()).find(c.words), std::string::npos) << refusal->what();
        EXPECT_EQ(refusal->path(), path);
    }
}

TEST_F(PictureTest, ResizeKeepsTransparentColoursOutOfOpaqueEdges) {
    // A red disc on fully transparent green.
    QImage cutOut(64, 64, QImage::Format_RGBA8888);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = (x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) < 20 * 20;
            cutOut.setPixelColor(x, y, inside ? QColor(255, 0, 0, 255) : QColor(0, 255, 0, 0));
        }
    }
    for (const QSize to : {QSize(24, 20), QSize(100, 128)}) {
        SCOPED_TRACE(to.width());
        const Picture got = EditPicture({cutOut, true}, {false, ResizeKind::Sides, to});
        ASSERT_EQ(got.pixels.size(), to);
        int edge = 0;
        for (int y = 0; y < to.height(); ++y) {
            for (int x = 0; x < to.width(); ++x) {
                const auto p = pixelAt(got.pixels, x, y);
                if (p[3] == 0) {
                    continue;
                }
                edge += p[3] < 255;
                ASSERT_EQ(p[1], 0) << x << "," << y << " alpha " << p[3];
                ASSERT_GE(p[0], 250) << x << "," << y << " alpha " << p[3];
            }
        }
        EXPECT_GT(edge, 10) << "the disc should have soft edges";
    }
}

TEST_F(PictureTest, FlipThenResizeThenPlaceInTheGrid) {
    QImage stripes(6, 4, QImage::Format_RGBA8888);
    stripes.fill(Qt::black);
    for (int x = 0; x < 6; ++x) {
        stripes.setPixelColor(x, 0, QColor(200, 10, 20));
    }
    const Picture flipped = EditPicture({stripes, false}, {true, ResizeKind::None, {}});
    EXPECT_EQ(pixelAt(flipped.pixels, 3, 3), (std::vector<int>{200, 10, 20, 255}));
    EXPECT_EQ(pixelAt(flipped.pixels, 3, 0), (std::vector<int>{0, 0, 0, 255}));

    const Picture pow2 = EditPicture({stripes, false}, {false, ResizeKind::PowersOfTwo, {}});
    EXPECT_EQ(pow2.pixels.size(), QSize(8, 8));

    ImageProperties expected = store_->properties();
    PlacePicture(pow2, *store_);
    expected.ImageWidth = 8;
    expected.ImageHeight = 8;
    expected.HasAlpha = false;
    EXPECT_EQ(store_->properties(), expected);
    EXPECT_EQ(test::CellBytes(*store_, 8, 8), pixelAt(pow2.pixels, 7, 7));

    const test::StoreSnapshot before = test::Snapshot(*store_);
    const auto refusal = test::RefusalOf([&] {
        PlacePicture({QImage(2049, 8, QImage::Format_RGBA8888), true}, *store_);
    });
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason(), Refusal::TooBig);
    EXPECT_EQ(test::Snapshot(*store_), before);
}

}  // namespace
}  // namespace texmill
