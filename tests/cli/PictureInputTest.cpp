// Pictures as inputs of info and thumbnail, and how their refusals read: a
// JPEG is described as its camera turned it, a thumbnail is the kind its
// extension names, a reader's refusal names its format, and what a library
// said while reading reaches only the reader's own refusal.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "support/CliRun.h"
#include "support/TempFolder.h"

namespace texmill {
namespace {

using CliRun = test::CliTextRun;

// An EXIF segment whose one tag turns the picture a quarter to the right
// (orientation 6): the stored 60 x 40 picture is seen 40 x 60.
QByteArray exifTurnedRight() {
    const char tiff[] =
        "II*\0\x08\0\0\0"                     // little-endian, IFD at 8
        "\x01\0"                              // one entry
        "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"  // orientation, SHORT, 1, 6
        "\0\0\0\0";                           // no next IFD
    // Both lengths are given because the data holds zero bytes, at which a plain C string would
    // end. The sizeof counts the terminator the compiler adds, hence the - 1, which leaves 8 + 2 +
    // 12 + 4 = 26 bytes.
    const QByteArray body = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff - 1);
    // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const int length = static_cast<int>(body.size()) + 2;
    // The length goes high byte first (00 22 for 34), although the TIFF data inside is
    // little-endian.
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
}

// The helpers that make a file return its full path, so a test can put the call straight into a
// command's arguments or a table row. The files live in a folder that belongs to the one test.
class PictureInputTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QString save(const QImage& image, const QString& name, const char* format) {
        EXPECT_TRUE(image.save(path(name), format)) << name.toStdString();
        return path(name);
    }
    // The file is closed when the function returns, so all the bytes are written before a command
    // is given the path.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    // A 60 x 40 JPEG whose EXIF says it is to be turned to 40 x 60.
    QString turnedJpeg() {
        QImage image(60, 40, QImage::Format_RGB888);
        image.fill(QColor(200, 30, 60));
        // The JPEG is encoded in memory first, so that the EXIF segment can be spliced in before
        // anything reaches the disk.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "JPEG"));
        // The first two bytes are the start-of-image marker, which has to stay in front; the
        // segment goes right behind it and the rest of the encoded picture follows unchanged.
        return write("turned.jpg", bytes.left(2) + exifTurnedRight() + bytes.mid(2));
    }

    test::TempFolder dir_;
};

TEST_F(PictureInputTest, InfoDescribesEveryPictureKindConvertReads) {
    QImage translucent(30, 20, QImage::Format_RGBA8888);
    translucent.fill(QColor(200, 10, 10, 128));
    QImage opaque(16, 8, QImage::Format_RGB888);
    opaque.fill(QColor(0, 80, 160));
    // Qt writes no GIF: a 4 x 2 one of the same colour, as Pillow writes it.
    const QByteArray gif(
        "GIF87a\x04\0\x02\0\x81\0\0\0\x50\xa0\0\0\0\0\0\0\0\0\0,\0\0\0\0\x04\0\x02\0\0\x08\x07\0"
        "\x01\x08\x1c\x28\x30\x20\0;",
        46);
    // The files are made while the table is initialised, so all of them exist before the first
    // command runs.
    const struct {
        QString file;
        const char* line;
    } rows[] = {
        {turnedJpeg(), "JPEG picture, Size - 40x60 RGB"},
        {save(translucent, "a.png", "PNG"),
         "PNG picture, Size - 30x20 RGBA, measured fade 200 10 10"},
        {save(translucent, "a.webp", "WEBP"), "WebP picture, Size - 30x20 RGBA"},
        {save(translucent, "a.tif", "TIFF"), "TIFF picture, Size - 30x20 RGBA"},
        {write("o.gif", gif), "GIF picture, Size - 4x2 RGB, measured fade 0 80 160"},
        {save(opaque, "o.bmp", "BMP"), "BMP picture, Size - 16x8 RGB, measured fade 0 80 160"},
    };
    for (const auto& row : rows) {
        const CliRun run = test::RunCliText({"info", row.file});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // Comparing only the start lets a row stop early: the JPEG, WebP and TIFF rows say nothing
        // of a measured fade.
        EXPECT_TRUE(run.out.startsWith(row.file + ": " + row.line)) << run.out.toStdString();
    }
    const CliRun json = test::RunCliText({"info", "--json", rows[0].file});
    // The end of the expected text, from the first bracket on, is taken from the output itself.
    // The measured numbers of the JPEG are thus left open, while everything before them must match
    // exactly and the fade must be an array.
    EXPECT_EQ(json.out.trimmed(), "{\"file\": \"" + rows[0].file +
                                      "\", \"kind\": \"JPEG\", \"width\": 40, \"height\": 60, "
                                      "\"alpha\": false, \"compression\": null, \"mipLevels\": 1, "
                                      "\"writtenFade\": null, \"measuredFade\": " +
                                      json.out.mid(json.out.indexOf("[")).trimmed());
}

TEST_F(PictureInputTest, AThumbnailIsTheKindItsExtensionNames) {
    QImage source(64, 32, QImage::Format_RGBA8888);
    source.fill(QColor(10, 200, 30, 255));
    const QString png = save(source, "in.png", "PNG");
    // The opening bytes show what kind of file was really written, which the name alone would not.
    const struct {
        const char* name;
        QByteArray magic;
    } rows[] = {{"t.png", "\x89PNG"}, {"t.jpg", "\xFF\xD8\xFF"}, {"t.jpeg", "\xFF\xD8\xFF"},
                {"t.webp", "RIFF"},   {"t.tif", "II*"},          {"t.bmp", "BM"}};
    for (const auto& row : rows) {
        const CliRun run = test::RunCliText({"thumbnail", png, path(row.name), "16"});
        ASSERT_EQ(run.status, 0) << row.name << run.err.toStdString();
        EXPECT_TRUE(dir_.read(row.name).startsWith(row.magic)) << row.name;
        const QImage thumbnail(path(row.name));
        // The 16 bounds the longer side: 64 x 32 shrinks by four to 16 x 8.
        EXPECT_EQ(thumbnail.size(), QSize(16, 8)) << row.name;
        // JPEG and other lossy encodings shift colours a little, so the green of 200 is only
        // required to stay above 180.
        EXPECT_EQ(thumbnail.pixelColor(8, 4).green() > 180, true) << row.name;
    }
    const CliRun turned = test::RunCliText({"thumbnail", turnedJpeg(), path("j.png"), "30"});
    EXPECT_EQ(turned.status, 0) << turned.err.toStdString();
    // The turned picture is 40 x 60, so a longer side of 30 gives 40 * 30 / 60 = 20 for the width.
    // A reader that ignored the orientation would give 30 x 20.
    EXPECT_EQ(QImage(path("j.png")).size(), QSize(20, 30));

    // GIF is refused here although info reads it: being readable does not make a kind one that
    // thumbnails are written in.
    for (const char* refused : {"t.xyz", "t.gif", "t.tga", "noextension"}) {
        const CliRun run = test::RunCliText({"thumbnail", png, path(refused), "16"});
        EXPECT_EQ(run.status, 2) << refused;
        EXPECT_NE(run.err.indexOf("a thumbnail is written as .bmp, .png, .jpg, .jpeg, .webp, "
                                  ".tif or .tiff"),
                  -1)
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path(refused))) << refused;
    }
}

TEST_F(PictureInputTest, RefusalsNameTheReaderAndCarryOnlyTheirOwnLibraryWords) {
    QImage image(64, 64, QImage::Format_RGB888);
    image.fill(QColor(1, 2, 3));
    const QString tiff = save(image, "whole.tif", "TIFF");
    const QByteArray tiffBytes = dir_.read("whole.tif");
    // Half the file keeps the TIFF signature, so it is still taken for a TIFF, but the picture
    // cannot be read whole.
    const QString cut = write("cut.tif", tiffBytes.left(tiffBytes.size() / 2));
    CliRun run = test::RunCliText({"convert", cut, path("cut.bmp")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.indexOf(cut + ": The TIFF reader could not read the picture"), -1)
        << run.err.toStdString();
    EXPECT_EQ(run.err.indexOf("foo"), -1) << run.err.toStdString();
    // Two spaces in a row would mean that the format's name was left blank in the message.
    EXPECT_EQ(run.err.indexOf("The  reader"), -1) << run.err.toStdString();

    // A PNG whose comment fails its checksum: libpng warns, the picture reads.
    QImage wide(600, 400, QImage::Format_RGB888);
    // These sides are refused for PTX only after the picture has been read, which gives the run an
    // error text that is not the reader's own.
    wide.fill(QColor(9, 9, 9));
    save(wide, "w.png", "PNG");
    const QByteArray png = dir_.read("w.png");
    // The signature takes 8 bytes, then the header chunk has 8 for length and type, 13 of data and
    // 4 of checksum. Byte 33 is thus the first place where another chunk may stand.
    const qsizetype afterHeader = 8 + 8 + 13 + 4;
    // The stated length 0x0a covers "Comment", a zero byte and "hi": 7 + 1 + 2 = 10. The four zero
    // bytes at the end stand where the checksum belongs and do not match it.
    const QByteArray comment = QByteArray("\0\0\0\x0atEXtComment\0hi\0\0\0\0", 4 + 4 + 10 + 4);
    const QString warned =
        write("warned.png", png.left(afterHeader) + comment + png.mid(afterHeader));
    run = test::RunCliText({"convert", warned, path("warned.ptx")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.indexOf("a PTX file needs sides that are powers of two"), -1)
        << run.err.toStdString();
    EXPECT_EQ(run.err.indexOf("libpng"), -1) << run.err.toStdString();
}

TEST_F(PictureInputTest, ResizedSidesTheGameCannotTakeNameTheSidesItTakes) {
    QImage image(64, 64, QImage::Format_RGB888);
    image.fill(QColor(1, 2, 3));
    const QString png = save(image, "p.png", "PNG");
    // The 64 x 64 source would do for a PTX file as it is, so the refusal can only come from the
    // sides asked for.
    const CliRun run = test::RunCliText({"convert", png, path("p.ptx"), "--resize", "500x300"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.trimmed(), png +
                                     ": --resize makes the picture 500 \u00d7 300 pixels, but a "
                                     "PTX file needs each side to be 8, 16, 32, 64, 128, 256, "
                                     "512, 1024 or 2048.");
}

TEST_F(PictureInputTest, AFolderToConvertNamesTheBatchThatTakesIt) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("textures"));
    const CliRun run = test::RunCliText({"convert", path("textures"), path("out.png")});
    EXPECT_EQ(run.status, 2);
    // The whole text is compared, final line end included, and the suggested command must repeat
    // the folder as it was given.
    EXPECT_EQ(run.err, "texmill-cli convert: " + path("textures") +
                           " is a folder; to convert the files below it: texmill-cli convert "
                           "--to png -r " +
                           path("textures") + "\nTry 'texmill-cli convert --help'.\n");
    EXPECT_FALSE(QFile::exists(path("out.png")));
}

}  // namespace
}  // namespace texmill
