#include "cli/CliCommands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "codecs/TextureBuilder.h"

namespace texmill {
namespace {

using test::BuildDds;
using test::BuildPtx;

struct CliRun {
    int status;
    QString out;
    QString err;
};

CliRun runCliWith(const QStringList& arguments) {
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = runCli(arguments, out, err);
    out.flush();
    err.flush();
    return run;
}

// Four pixels B, G, R, A per pixel as a PTX stores them.
std::vector<std::uint8_t> uniformBgra(int pixels, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                      std::uint8_t a) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < pixels; ++i) {
        bytes.insert(bytes.end(), {b, g, r, a});
    }
    return bytes;
}

class CliTest : public ::testing::Test {
protected:
    QString write(const QString& name, const std::vector<std::uint8_t>& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    QString uncompressedPtx() {
        test::PtxDescription d;
        d.type = 0;
        d.depth = 32;
        d.width = 4;
        d.height = 2;
        d.levelCount = 7;
        d.fade = {10, 20, 30};
        return write("u.ptx", BuildPtx(d, uniformBgra(8, 50, 60, 70, 128)));
    }
    QString dxt1Dds() {
        // c0 = c1 = 0xF800: every texel red 248.
        const std::vector<std::uint8_t> block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        return write("d.dds", BuildDds({4, 4, 3, "DXT1"}, block));
    }

    QTemporaryDir dir_;
};

TEST_F(CliTest, InfoAsJsonGivesOneObjectPerFileWithExactlyTheKeys) {
    const QString ptx = uncompressedPtx();
    const QString dds = dxt1Dds();
    const CliRun run = runCliWith({"info", "--json", ptx, dds});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              "{\"file\": \"" + ptx +
                  "\", \"kind\": \"PTX\", \"width\": 4, \"height\": 2, \"alpha\": true, "
                  "\"compression\": \"Uncompressed\", \"mipLevels\": 7, \"writtenFade\": [10, 20, "
                  "30], \"measuredFade\": [50, 60, 70]}\n"
                  "{\"file\": \"" +
                  dds +
                  "\", \"kind\": \"DDS\", \"width\": 4, \"height\": 4, \"alpha\": false, "
                  "\"compression\": \"DXT1 compressed\", \"mipLevels\": 3, \"writtenFade\": [0, "
                  "0, 0], \"measuredFade\": [248, 0, 0]}\n");
    EXPECT_TRUE(run.err.isEmpty());
}

TEST_F(CliTest, ARefusedFileGivesAnErrorObjectAndAFailingStatusWhileOthersAreStillRead) {
    test::PtxDescription d;
    d.width = 16;
    d.height = 16;
    const QString truncated = write("short \"q\".ptx", BuildPtx(d, std::vector<std::uint8_t>(10)));
    const QString ptx = uncompressedPtx();
    const CliRun run = runCliWith({"info", "--json", truncated, ptx});
    EXPECT_EQ(run.status, 1);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    QString escaped = truncated;
    escaped.replace("\"", "\\\"");
    EXPECT_TRUE(
        lines[0].startsWith("{\"file\": \"" + escaped + "\", \"error\": \"short \\\"q\\\".ptx: "))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\"}"));
    EXPECT_TRUE(lines[1].contains("\"kind\": \"PTX\""));
    EXPECT_TRUE(run.err.contains("short \"q\".ptx: ")) << run.err.toStdString();
}

TEST_F(CliTest, InfoInPlainTextNamesWhatTheWindowShows) {
    const CliRun run = runCliWith({"info", uncompressedPtx()});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(
        run.out.endsWith(": PTX, Size - 4x2 RGBA, Uncompressed, 7 MipMap levels, written "
                         "fade 10 20 30, measured fade 50 60 70\n"))
        << run.out.toStdString();
}

TEST_F(CliTest, ConvertWritesRawRgbaAndPngWithAlphaOnlyWhenTheImageHasIt) {
    const QString raw = dir_.filePath("u.rgba");
    ASSERT_EQ(runCliWith({"convert", uncompressedPtx(), raw}).status, 0);
    QFile rawFile(raw);
    ASSERT_TRUE(rawFile.open(QIODevice::ReadOnly));
    QByteArray expected;
    for (int i = 0; i < 8; ++i) {
        expected.append("\x32\x3c\x46\x80", 4);
    }
    EXPECT_EQ(rawFile.readAll(), expected);

    const QString withAlpha = dir_.filePath("u.png");
    ASSERT_EQ(runCliWith({"convert", uncompressedPtx(), withAlpha}).status, 0);
    const QImage rgba(withAlpha);
    EXPECT_TRUE(rgba.hasAlphaChannel());
    EXPECT_EQ(rgba.size(), QSize(4, 2));
    EXPECT_EQ(rgba.pixel(3, 1), qRgba(50, 60, 70, 128));

    const QString noAlpha = dir_.filePath("d.png");
    ASSERT_EQ(runCliWith({"convert", dxt1Dds(), noAlpha}).status, 0);
    const QImage rgb(noAlpha);
    EXPECT_FALSE(rgb.hasAlphaChannel());
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(248, 0, 0));
}

TEST_F(CliTest, AFailedConvertLeavesTheOutputFileAsItWas) {
    const QString out = write("keep.png", {1, 2, 3});
    test::PtxDescription d;
    d.width = 3000;
    const CliRun run = runCliWith({"convert", write("big.ptx", BuildPtx(d, {})), out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Big images (2048+) are not supported")) << run.err.toStdString();
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("\x01\x02\x03", 3));
}

TEST_F(CliTest, WrongUsageIsRefusedWithStatus2) {
    const QString ptx = uncompressedPtx();
    const std::vector<QStringList> usages = {
        {},
        {"info"},
        {"info", "--json"},
        {"show", ptx},
        {"convert", ptx},
        {"convert", ptx, dir_.filePath("x.jpg")},
    };
    for (const QStringList& arguments : usages) {
        const CliRun run = runCliWith(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

}  // namespace
}  // namespace texmill
