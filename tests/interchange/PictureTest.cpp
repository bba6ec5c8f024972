// PNG import for the command-line tool: every cell's four bytes from PNGs of
// each colour type Qt writes, HasAlpha from the PNG's alpha channel, and the
// refusals (sides, not a PNG, cut short) changing nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "ImportFixture.h"
#include "codecs/CodecTestSupport.h"
#include "interchange/PngImport.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pngOf(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return Bytes(data.begin(), data.end());
}

// Pixel (x, y) of the test pictures: a colour per position, alpha 0 in the
// first column so that colours under zero alpha are checked too.
std::vector<int> rgbaAt(int x, int y) {
    return {(x * 29 + y * 3) & 255, (x * 7 + y * 41) & 255, (x + y * 9 + 50) & 255,
            x == 0 ? 0 : (x * 31 + y) & 255};
}

QImage picture(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = rgbaAt(x, y);
            image.setPixelColor(x, y, QColor(c[0], c[1], c[2], c[3]));
        }
    }
    return image.convertToFormat(format);
}

class PngImportTest : public test::ImportFixture {};

TEST_F(PngImportTest, WritesEveryCellsFourBytes) {
    struct Case {
        std::string name;
        int width, height;
        QImage::Format format;
        bool hasAlpha;
        std::function<std::vector<int>(int, int)> expected;
    };
    const auto opaque = [](int x, int y) {
        auto c = rgbaAt(x, y);
        c[3] = 255;
        return c;
    };
    // Whatever grey Qt made of the colours is what the file holds.
    const QImage greyPicture = picture(8, 32, QImage::Format_Grayscale8);
    const auto grey = [&](int x, int y) {
        const int g = qGray(greyPicture.pixel(x, y));
        return std::vector<int>{g, g, g, 255};
    };
    const std::vector<Case> cases = {
        {"Rgba8x8", 8, 8, QImage::Format_RGBA8888, true, rgbaAt},
        {"Rgb16x8", 16, 8, QImage::Format_RGB888, false, opaque},
        {"Grey8x32", 8, 32, QImage::Format_Grayscale8, false, grey},
        {"Rgba64bit8x8", 8, 8, QImage::Format_RGBA64, true, rgbaAt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShowPreviousImage(*store_);
        const ImageProperties before = store_->properties();
        const QImage saved = c.format == QImage::Format_Grayscale8
                                 ? greyPicture
                                 : picture(c.width, c.height, c.format);
        ImportPNG(write(c.name + ".png", pngOf(saved)), *store_);
        for (int row = 1; row <= c.height; ++row) {
            for (int column = 1; column <= c.width; ++column) {
                ASSERT_EQ(test::CellBytes(*store_, row, column), c.expected(column - 1, row - 1))
                    << column << "," << row;
            }
        }
        ImageProperties expected = before;
        expected.ImageWidth = c.width;
        expected.ImageHeight = c.height;
        expected.HasAlpha = c.hasAlpha;
        EXPECT_EQ(store_->properties(), expected);
    }
}

TEST_F(PngImportTest, RefusalsChangeNothingAndCarryThePath) {
    const Bytes good = pngOf(picture(8, 8, QImage::Format_RGBA8888));
    struct Case {
        std::string name;
        Bytes file;
        Refusal reason;
        std::string text;  // empty: not compared
    };
    const std::vector<Case> cases = {
        {"Width12", pngOf(picture(12, 8, QImage::Format_RGB888)), Refusal::ImportFormat,
         "PNG dimensions must be 8,16,32 ... 2048 pixels; this image is 12 \u00d7 8 pixels."},
        {"Height4096", pngOf(picture(8, 4096, QImage::Format_RGB888)), Refusal::ImportFormat,
         "PNG dimensions must be 8,16,32 ... 2048 pixels; this image is 8 \u00d7 4096 pixels."},
        {"NotPng", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Refusal::UnsupportedKind,
         "This is not a PNG file."},
        {"CutShort", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         Refusal::Damaged, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name + ".png", c.file);
        const test::StoreSnapshot before = test::Snapshot(*store_);
        const auto refusal = test::RefusalOf([&] { ImportPNG(path, *store_); });
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason(), c.reason) << refusal->what();
        if (!c.text.empty()) {
            EXPECT_EQ(std::string(refusal->what()), c.text);
        }
        EXPECT_EQ(refusal->path(), path);
        EXPECT_EQ(test::Snapshot(*store_), before);
    }
}

}  // namespace
}  // namespace texmill
