/*
 * Runs the info and convert commands on small textures built in memory and saved to a temporary
 * folder, then compares exit status, both output streams and the files produced. The expected
 * statuses are 0 for success, 1 when a file is refused and 2 for wrong usage. Fixture helpers
 * create the inputs with known pixels and return their paths, which the tests pass on as
 * arguments; later steps often read a file that an earlier convert wrote, so their order matters.
 * One test passes names as raw bytes instead of QString, and another starts the built program as a
 * separate process.
 */
#include "cli/CliCommands.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <vector>

#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/TempFolder.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

using test::BuildDds;
using test::BuildPtx;

using CliRun = test::CliTextRun;

// Four pixels B, G, R, A per pixel as a PTX stores them.
std::vector<std::uint8_t> uniformBgra(int pixels, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                      std::uint8_t a) {
    // The parameters come in r, g, b, a order but the bytes go out as b, g, r, a, so (50, 60, 70,
    // 128) is stored as 70, 60, 50, 128.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < pixels; ++i) {
        bytes.insert(bytes.end(), {b, g, r, a});
    }
    return bytes;
}

// Googletest builds a new fixture object for each test, so fixed names such as u.ptx do not
// collide between tests. Within one test, a second write under the same name would hit the same
// path.
class CliTest : public ::testing::Test {
protected:
    QString write(const QString& name, const std::vector<std::uint8_t>& bytes) {
        return dir_.write(name, bytes);
    }
    // The stored fade (10, 20, 30) differs from the uniform pixel colour (50, 60, 70) on purpose:
    // a report that mixes up the written and the measured fade cannot pass. The payload is 4 x 2
    // pixels, 32 bytes, while the header states 7 levels, and info is expected to report that 7.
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
    // The 16-bit colour is stored low byte first, so 0xF800 appears as 00 F8. Its five red bits
    // are all set, and 31 * 8 gives the 248 that the tests expect. The zero indices pick the first
    // colour for all 16 texels.
    QString dxt1Dds() {
        // c0 = c1 = 0xF800: every texel red 248.
        const std::vector<std::uint8_t> block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        return write("d.dds", BuildDds({4, 4, 3, "DXT1"}, block));
    }

    QByteArray read(const QString& path) { return dir_.read(path); }
    // A 16 x 8 uncompressed PTX with alpha whose pixels differ everywhere.
    QString patternedPtx(const QString& name = QStringLiteral("p.ptx")) {
        // Blue is the pixel index, 0 to 127, so no two pixels are equal and a swapped row or
        // column shows up in a byte comparison.
        test::PtxDescription d;
        d.type = 0;
        d.depth = 32;
        d.width = 16;
        d.height = 8;
        d.fade = {1, 2, 3};
        std::vector<std::uint8_t> bgra;
        for (int i = 0; i < 16 * 8; ++i) {
            // The casts keep the low eight bits: alpha 3 * i + 1 reaches 256 at i = 85 and is
            // stored as 0. No pixel gets alpha 255, so clearing alpha changes each one.
            bgra.insert(bgra.end(), {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(255 - i),
                                     std::uint8_t(3 * i + 1)});
        }
        return write(name, BuildPtx(d, bgra));
    }

    test::TempFolder dir_;
};

TEST_F(CliTest, InfoAsJsonGivesOneObjectPerFileWithExactlyTheKeysAndNoFadeForDds) {
    const QString ptx = uncompressedPtx();
    const QString dds = dxt1Dds();
    const CliRun run = test::RunCliText({"info", "--json", ptx, dds});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Comparing the whole text pins key order and spacing too, which scripts reading one object
    // per line may see. The DDS has null for writtenFade and packedRatios, while the PTX has a
    // list with one null entry.
    EXPECT_EQ(run.out,
              "{\"file\": \"" + ptx +
                  "\", \"kind\": \"PTX\", \"width\": 4, \"height\": 2, \"alpha\": true, "
                  "\"compression\": \"Uncompressed\", \"mipLevels\": 7, \"writtenFade\": [10, 20, "
                  "30], \"measuredFade\": [50, 60, 70], \"packedRatios\": [null]}\n"
                  "{\"file\": \"" +
                  dds +
                  "\", \"kind\": \"DDS\", \"width\": 4, \"height\": 4, \"alpha\": false, "
                  "\"compression\": \"DXT1 compressed\", \"mipLevels\": 3, \"writtenFade\": null, "
                  "\"measuredFade\": [248, 0, 0], \"packedRatios\": null}\n");
    EXPECT_TRUE(run.err.isEmpty());
}

TEST_F(CliTest, ARefusedFileGivesAnErrorObjectAndAFailingStatusWhileOthersAreStillRead) {
    test::PtxDescription d;
    d.width = 16;
    d.height = 16;
    // Ten payload bytes are far too few for 16 x 16 pixels. The quotes in the name make the test
    // cover JSON escaping as well.
    const QString truncated = write("short \"q\".ptx", BuildPtx(d, std::vector<std::uint8_t>(10)));
    const QString ptx = uncompressedPtx();
    const CliRun run = test::RunCliText({"info", "--json", truncated, ptx});
    EXPECT_EQ(run.status, 1);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    // In JSON the path occurs twice, as the file value and at the start of the error text, and
    // both need the escaped form.
    QString escaped = truncated;
    escaped.replace("\"", "\\\"");
    EXPECT_TRUE(lines[0].startsWith("{\"file\": \"" + escaped + "\", \"error\": \"" + escaped +
                                    ": The file is too short"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\"}"));
    EXPECT_TRUE(lines[1].contains("\"kind\": \"PTX\""));
    // stderr is plain text, so the path is expected there with its quotes unescaped.
    EXPECT_TRUE(run.err.startsWith(truncated + ": ")) << run.err.toStdString();
}

TEST_F(CliTest, InfoInPlainTextNamesWhatTheWindowShows) {
    // The two helpers use different file names, so both inputs exist by the time the command runs.
    const CliRun run = test::RunCliText({"info", uncompressedPtx(), dxt1Dds()});
    EXPECT_EQ(run.status, 0);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(
        lines[0].endsWith(": PTX, Size - 4x2 RGBA, Uncompressed, 7 MipMap levels, "
                          "written fade 10 20 30, measured fade 50 60 70"))
        << lines[0].toStdString();
    EXPECT_TRUE(
        lines[1].endsWith(": DDS, Size - 4x4 RGB, DXT1 compressed, 3 MipMap levels, "
                          "written fade none, measured fade 248 0 0"))
        << lines[1].toStdString();
}

TEST_F(CliTest, ConvertWritesRawRgbaAndPngWithAlphaOnlyWhenTheImageHasIt) {
    const QString raw = dir_.filePath("u.rgba");
    ASSERT_EQ(test::RunCliText({"convert", uncompressedPtx(), raw}).status, 0);
    QFile rawFile(raw);
    ASSERT_TRUE(rawFile.open(QIODevice::ReadOnly));
    QByteArray expected;
    for (int i = 0; i < 8; ++i) {
        // Raw output is in R, G, B, A order: 50, 60, 70, 128 in hexadecimal. The PTX stores blue
        // first, so this catches a missing channel swap.
        expected.append("\x32\x3c\x46\x80", 4);
    }
    EXPECT_EQ(rawFile.readAll(), expected);

    const QString withAlpha = dir_.filePath("u.png");
    ASSERT_EQ(test::RunCliText({"convert", uncompressedPtx(), withAlpha}).status, 0);
    const QImage rgba(withAlpha);
    EXPECT_TRUE(rgba.hasAlphaChannel());
    EXPECT_EQ(rgba.size(), QSize(4, 2));
    // (3, 1) is the last pixel of the 4 x 2 image, so the whole picture has to have been written.
    EXPECT_EQ(rgba.pixel(3, 1), qRgba(50, 60, 70, 128));

    const QString noAlpha = dir_.filePath("d.png");
    ASSERT_EQ(test::RunCliText({"convert", dxt1Dds(), noAlpha}).status, 0);
    const QImage rgb(noAlpha);
    EXPECT_FALSE(rgb.hasAlphaChannel());
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(248, 0, 0));
}

TEST_F(CliTest, AFailedConvertLeavesTheOutputFileAsItWas) {
    // The output must exist beforehand; its three bytes reveal a convert that truncates or
    // replaces the target before the input has been accepted.
    const QString out = write("keep.png", {1, 2, 3});
    test::PtxDescription d;
    d.width = 3000;
    const CliRun run = test::RunCliText({"convert", write("big.ptx", BuildPtx(d, {})), out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Big images (2048+) are not supported")) << run.err.toStdString();
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("\x01\x02\x03", 3));
}

TEST_F(CliTest, WrongUsageIsRefusedWithStatus2) {
    const QString ptx = uncompressedPtx();
    // In order: no command, no file, an option but no file, an unknown command, no output path,
    // and an output extension that convert does not accept. The PTX itself is valid, so status 2
    // cannot come from reading it.
    const std::vector<QStringList> usages = {
        {},
        {"info"},
        {"info", "--json"},
        {"show", ptx},
        {"convert", ptx},
        {"convert", ptx, dir_.filePath("x.jpg")},
    };
    for (const QStringList& arguments : usages) {
        const CliRun run = test::RunCliText(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

TEST_F(CliTest, ConvertRunsTheWindowsStepsThroughEveryFormat) {
    const QString source = patternedPtx();
    const QString truth = dir_.filePath("truth.rgba");
    // The reference pixels come from convert itself, so the checks below compare one path through
    // the program with another. The test of raw and PNG output is the one that compares against
    // known values.
    ASSERT_EQ(test::RunCliText({"convert", source, truth}).status, 0);
    const QByteArray pixels = read(truth);
    ASSERT_EQ(pixels.size(), 16 * 8 * 4);

    // Through each exchange format and back: the same pixels.
    for (const char* format : {"tga", "ptx"}) {
        // Each format gets its own middle and back file, so a result left from the previous round
        // cannot stand in for a missing one.
        const QString middle = dir_.filePath(QStringLiteral("middle.") + format);
        const QString back = dir_.filePath(QStringLiteral("back-") + format + ".rgba");
        ASSERT_EQ(test::RunCliText({"convert", source, middle}).status, 0) << format;
        const CliRun run = test::RunCliText({"convert", middle, back});
        ASSERT_EQ(run.status, 0) << format << ": " << run.err.toStdString();
        EXPECT_EQ(read(back), pixels) << format;
    }
    // A BMP image plus a BMP mask make the image with alpha again.
    const QString image = dir_.filePath("image.bmp");
    const QString mask = dir_.filePath("mask.bmp");
    const QString joined = dir_.filePath("joined.rgba");
    ASSERT_EQ(test::RunCliText({"convert", source, image}).status, 0);
    // The same source is written twice, once as colour and once as its mask; alpha reaches the
    // joined image only through the second file.
    ASSERT_EQ(test::RunCliText({"convert", source, mask, "--mask-out"}).status, 0);
    const CliRun join = test::RunCliText({"convert", image, joined, "--mask", mask});
    ASSERT_EQ(join.status, 0) << join.err.toStdString();
    EXPECT_EQ(read(joined), pixels);

    // Invert twice restores alpha; clear drops it (alpha 255 in raw output).
    const QString twice = dir_.filePath("twice.ptx");
    // Despite its name, twice.ptx holds alpha inverted once; the next convert does the second
    // inversion. The first pixel's alpha of 1 must come back as 1.
    ASSERT_EQ(test::RunCliText({"convert", source, twice, "--invert-alpha"}).status, 0);
    const QString restored = dir_.filePath("restored.rgba");
    ASSERT_EQ(test::RunCliText({"convert", twice, restored, "--invert-alpha"}).status, 0);
    EXPECT_EQ(read(restored), pixels);
    const QString cleared = dir_.filePath("cleared.rgba");
    ASSERT_EQ(test::RunCliText({"convert", source, cleared, "--clear-alpha"}).status, 0);
    QByteArray opaque = pixels;
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4; the colour
    // bytes must stay as they were.
    for (qsizetype a = 3; a < opaque.size(); a += 4) {
        opaque[a] = char(255);
    }
    EXPECT_EQ(read(cleared), opaque);
    const QString cleared24 = dir_.filePath("cleared.tga");
    ASSERT_EQ(test::RunCliText({"convert", source, cleared24, "--clear-alpha"}).status, 0);
    // An 18-byte TGA header plus three bytes for each of 128 pixels makes 402 bytes. Had an alpha
    // channel been kept, the file would have 530.
    EXPECT_EQ(read(cleared24).size(), 18 + 16 * 8 * 3);
}

TEST_F(CliTest, ThePtxOutputTakesTheMipSettingAndTheFadeOrTheMeasuredColour) {
    const QString source = patternedPtx();
    const QString given = dir_.filePath("given.ptx");
    // The source carries the fade 1, 2, 3, so finding 10, 20, 30 in the output proves that the
    // option was used and the old value not carried over.
    ASSERT_EQ(
        test::RunCliText({"convert", source, given, "--mips", "1", "--fade", "10,20,30"}).status,
        0);
    // Byte 12 of the header holds the level count and bytes 13 to 15 the fade, blue first.
    const QByteArray header = read(given).left(16);
    EXPECT_EQ(header.at(12), 1) << "--mips 1 gives one level";
    EXPECT_EQ(header.mid(13, 3), QByteArray("\x1e\x14\x0a", 3)) << "stored blue, green, red";

    const QString measured = dir_.filePath("measured.ptx");
    ASSERT_EQ(test::RunCliText({"convert", source, measured}).status, 0);
    const CliRun info = test::RunCliText({"info", "--json", measured});
    ASSERT_EQ(info.status, 0);
    const qsizetype written = info.out.indexOf("\"writtenFade\": ");
    const qsizetype measuredAt = info.out.indexOf("\"measuredFade\": ");
    // indexOf gives -1 for a missing key, which would make the offsets below point at unrelated
    // text.
    ASSERT_GT(written, 0);
    // The offsets 15 and 16 are the lengths of the two keys with quotes, colon and space, so both
    // excerpts begin at the opening bracket of their list.
    EXPECT_EQ(info.out.mid(written + 15, 12), info.out.mid(measuredAt + 16, 12))
        << info.out.toStdString();
    // Halving gives 16 x 8, 8 x 4 and 4 x 2; the default stops there instead of going down to 1 x
    // 1.
    EXPECT_EQ(read(measured).at(12), 3) << "16 x 8 gives three levels by default";
}

TEST_F(CliTest, AnImageWithoutAlphaGivesOpaqueRawOutput) {
    const QString raw = dir_.filePath("d.rgba");
    ASSERT_EQ(test::RunCliText({"convert", dxt1Dds(), raw}).status, 0);
    const QByteArray bytes = read(raw);
    ASSERT_EQ(bytes.size(), 4 * 4 * 4);
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        // The explicit length is needed because the expected pixel contains zero bytes, at which a
        // plain C string would end.
        EXPECT_EQ(bytes.mid(i, 4), QByteArray("\xf8\x00\x00\xff", 4)) << "pixel " << i / 4;
    }
}

TEST_F(CliTest, RefusalsNameTheFileWhateverItsName) {
    test::PtxDescription big;
    big.width = 3000;
    struct Case {
        QString name;
        std::vector<std::uint8_t> bytes;
        QString reason;
    };
    // The first two names are words of the refusal text itself. Code that left out the path
    // because the message already seems to mention the name would fail here. "Big" also has no
    // extension, yet must get the same reason.
    const std::vector<Case> cases = {
        {"Big", BuildPtx(big, {}), "Big images (2048+) are not supported"},
        {"supported.ptx", BuildPtx(big, {}), "Big images (2048+) are not supported"},
        {"empty.ptx", {}, "The file is empty."},
    };
    for (const Case& c : cases) {
        const QString path = write(c.name, c.bytes);
        const CliRun run = test::RunCliText({"info", path});
        EXPECT_EQ(run.status, 1) << c.name.toStdString();
        EXPECT_EQ(run.err, path + ": " + c.reason + "\n") << c.name.toStdString();
    }
}

TEST_F(CliTest, NamesThatAreNotUtf8OrHoldControlCharactersStayTheirBytes) {
    const std::string folder = encodePath(dir_.path());
    // A lone 0xE9 byte is not valid UTF-8. The file is created with POSIX calls so that exactly
    // these bytes become its name.
    const std::string latin1 = folder + "/lat1_\xE9t\xE9.ptx";
    const QByteArray ptx = read(uncompressedPtx());
    const int fd = ::open(latin1.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, ptx.constData(), size_t(ptx.size())), ptx.size());
    ::close(fd);

    const test::CliRun info = test::RunCli({"info", "--json", latin1});
    ASSERT_EQ(info.status, 0) << info.err;
    // An undecodable byte appears in JSON as the surrogate 0xDC00 plus the byte, here 0xDC00 +
    // 0xE9 = 0xDCE9, so the original name can be recovered from the output.
    EXPECT_NE(info.out.find("lat1_\\udce9t\\udce9.ptx"), std::string::npos) << info.out;
    const std::string copy = folder + "/copy_\xE9.tga";
    const test::CliRun converted = test::RunCli({"convert", latin1, copy});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // Looks up the output by its exact bytes; a name re-encoded as UTF-8 on the way would not be
    // found.
    EXPECT_EQ(::access(copy.c_str(), F_OK), 0);

    // The name holds an ESC byte that starts a terminal colour sequence. The empty file is
    // refused, which brings the name into the error text, where only the ESC becomes a question
    // mark.
    const std::string escape = folder + "/bad\x1b[31m.ptx";
    const int bad = ::open(escape.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(bad, 0);
    ::close(bad);
    const test::CliRun plain = test::RunCli({"info", escape});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err.find('\x1b'), std::string::npos) << "escape sequence reached the terminal";
    EXPECT_NE(plain.err.find("bad?[31m.ptx: The file is empty."), std::string::npos) << plain.err;
    // Qt's own clean-up cannot name these files.
    for (const std::string& name : {latin1, copy, escape}) {
        ::unlink(name.c_str());
    }
}

TEST_F(CliTest, TheProgramPassesEveryArgumentOnAndFailsWhenItCannotWriteItsOutput) {
    // Qt removes arguments starting with -qmljsdebugger= from the argument list it is given, so a
    // file of that name tests whether the program passes on its own untouched arguments. This
    // needs the real process, and the working directory lets the name stay relative with its
    // leading dash.
    ASSERT_TRUE(QFile::copy(uncompressedPtx(), dir_.filePath("-qmljsdebugger=port:1.ptx")));
    QProcess program;
    program.setWorkingDirectory(dir_.path());
    program.start(test::CliProgram(), {"info", "--", "-qmljsdebugger=port:1.ptx"});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().startsWith("-qmljsdebugger=port:1.ptx: PTX"));

    QProcess full;
    // On Linux each write to /dev/full fails for lack of space. Reading the PTX succeeds, so the
    // output is the only thing that can fail.
    full.setStandardOutputFile(QStringLiteral("/dev/full"));
    full.start(test::CliProgram(), {"info", uncompressedPtx()});
    ASSERT_TRUE(full.waitForFinished(30000));
    // An exit code means something only after a normal exit; without this check a crash could pass
    // as a reported failure.
    EXPECT_EQ(full.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(full.exitCode(), 0) << "output lost on a full device, yet success reported";
}

TEST_F(CliTest, BadOptionsAreWrongUsageAndWriteNothing) {
    const QString source = patternedPtx();
    const QString out = write("keep.ptx", {9, 9});
    // Covers a fade component above 255, a fade with two components, a negative and a non-numeric
    // level count, a missing value, an unknown option, and a mask asked for in a PTX file.
    const std::vector<QStringList> usages = {
        {"convert", source, out, "--fade", "300,0,0"},
        {"convert", source, out, "--fade", "1,2"},
        {"convert", source, out, "--mips", "-1"},
        {"convert", source, out, "--mips", "x"},
        {"convert", source, out, "--mips"},
        {"convert", source, out, "--shiny"},
        {"convert", source, out, "--mask-out"},
    };
    for (const QStringList& arguments : usages) {
        const CliRun run = test::RunCliText(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // One check after the loop is enough: a write by any of the runs would have replaced the two
    // bytes for good.
    EXPECT_EQ(read(out), QByteArray("\x09\x09", 2));
}

}  // namespace
}  // namespace texmill
