// Pictures through texmill-cli convert: sides the game cannot take are
// refused for .ptx with the way out named, taken for every other output;
// --resize and --flip on pictures and on textures alike; bad --resize values
// are wrong usage.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <vector>

#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/TempFolder.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

using CliRun = test::CliTextRun;

// Each test runs on a fixture of its own and so in a folder of its own: it writes its inputs
// there, runs the command on full paths, and checks the exit status, the error text and the files
// left behind.
class PictureConvertTest : public ::testing::Test {
protected:
    // A picture whose pixels differ along both axes, saved as PNG.
    QString picture(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Integer division keeps the values in range: in a picture 600 wide the last
                // column gets 599 * 255 / 600 = 254.
                image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 90));
            }
        }
        const QString path = dir_.filePath(name);
        // ASSERT_TRUE needs a void function, so a failed save is only recorded here and the path
        // is still returned.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QByteArray read(const QString& name) const { return dir_.read(name); }
    // The sides of a written file: a picture's as Qt reads it, a PTX file's
    // as `info --json` gives them.
    QString sidesOf(const QString& name) const {
        if (!name.endsWith(".ptx")) {
            // A file that cannot be read gives a null image and so "0x0", which matches none of
            // the sizes expected.
            const QImage image(path(name));
            return QString("%1x%2").arg(image.width()).arg(image.height());
        }
        const CliRun run = test::RunCliText({"info", "--json", path(name)});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // The offsets 9 and 10 are the lengths of the two quoted keys with their colon and space.
        // With the width key at 20, the digits of 512 start at 29 and the comma stands at 32, so
        // 32 - 20 - 9 = 3 characters are taken. A comma has to follow each number.
        const qsizetype w = run.out.indexOf("\"width\": ");
        const qsizetype h = run.out.indexOf("\"height\": ");
        return run.out.mid(w + 9, run.out.indexOf(',', w) - w - 9) + "x" +
               run.out.mid(h + 10, run.out.indexOf(',', h) - h - 10);
    }

    test::TempFolder dir_;
};

TEST_F(PictureConvertTest, SidesTheGameCannotTakeNeedResizeForPtxOnly) {
    const QString photo = picture("photo.png", 600, 400);
    CliRun run = test::RunCliText({"convert", photo, path("photo.ptx")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.trimmed(),
              photo +
                  ": The picture is 600 \u00d7 400 pixels; a PTX file needs sides that are "
                  "powers of two from 8 to 2048: add --resize pow2 (to 512 \u00d7 512) or "
                  "--resize WxH.");
    EXPECT_FALSE(QFile::exists(path("photo.ptx")));

    // 400 is nearer to 512 (112 away) than to 256 (144 away), so both sides become 512 and the 3:2
    // shape is not kept.
    run = test::RunCliText({"convert", photo, path("photo.ptx"), "--resize", "pow2"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(sidesOf("photo.ptx"), "512x512");

    run = test::RunCliText({"convert", photo, path("photo.bmp")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(sidesOf("photo.bmp"), "600x400");
}

TEST_F(PictureConvertTest, APictureOverTheGridsSidesComesInOnlyResized) {
    // Only the width passes 2048, and the output is a PNG, so this refusal does not come from the
    // PTX rule on powers of two.
    const QString wide = picture("wide.png", 2100, 8);
    CliRun run = test::RunCliText({"convert", wide, path("wide.png.out.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.indexOf("The picture is 2100 \u00d7 8 pixels, larger than 2048 \u00d7 2048: "
                              "add --resize pow2 (to 2048 \u00d7 8) or --resize WxH."),
              -1)
        << run.err.toStdString();

    run = test::RunCliText({"convert", wide, path("wide.bmp"), "--resize", "1000x8"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(sidesOf("wide.bmp"), "1000x8");
}

TEST_F(PictureConvertTest, FlipAndResizeWorkOnTexturesToo) {
    test::PtxDescription d;
    d.type = 0;
    d.depth = 32;
    d.width = 8;
    d.height = 4;
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < 32; ++i) {
        // The first byte numbers the pixel, so no two rows are equal and a wrong row order shows;
        // 7 * 31 = 217 still fits a byte.
        bgra.insert(bgra.end(), {std::uint8_t(i), std::uint8_t(7 * i), 9, 255});
    }
    const QString ptx = path("t.ptx");
    QFile file(ptx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto bytes = test::BuildPtx(d, bgra);
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Closing writes out what QFile still buffers, before the command opens the same path.
    file.close();

    ASSERT_EQ(test::RunCliText({"convert", ptx, path("plain.rgba")}).status, 0);
    ASSERT_EQ(test::RunCliText({"convert", ptx, path("flipped.rgba"), "--flip"}).status, 0);
    const QByteArray plain = read("plain.rgba");
    const QByteArray flipped = read("flipped.rgba");
    // Slices past the end are empty, so without this check two empty outputs would pass the row
    // comparison below.
    ASSERT_EQ(plain.size(), 8 * 4 * 4);
    for (int row = 0; row < 4; ++row) {
        // A row is 8 pixels of 4 bytes: row 0 of the flipped output must equal bytes 96 to 127 of
        // the plain one.
        EXPECT_EQ(flipped.mid(row * 32, 32), plain.mid((3 - row) * 32, 32)) << row;
    }

    ASSERT_EQ(test::RunCliText({"convert", ptx, path("small.ptx"), "--resize", "4x2"}).status, 0);
    EXPECT_EQ(sidesOf("small.ptx"), "4x2");
}

TEST_F(PictureConvertTest, BadResizeValuesAreWrongUsage) {
    const QString photo = picture("p.png", 16, 16);
    for (const char* value : {"0x5", "5", "2049x8", "pow3", "x8", "8x", "8x8x8", "-8x8"}) {
        const CliRun run = test::RunCliText({"convert", photo, path("out.png"), "--resize", value});
        EXPECT_EQ(run.status, 2) << value;
        EXPECT_NE(run.err.indexOf("--resize takes WxH"), -1) << run.err.toStdString();
    }
    EXPECT_EQ(test::RunCliText({"convert", photo, path("out.png"), "--resize"}).status, 2);
    // All the runs name the same output, so one check at the end covers them.
    EXPECT_FALSE(QFile::exists(path("out.png")));
}

}  // namespace
}  // namespace texmill
