// The compressed save from the command line with stand-in compressors that
// the test writes: one that delivers a DDS built here (also slowly, in
// pieces), and one for every way a compressor can fail. Each failure gives
// its clear message and leaves the target as it was, no temporary folder
// behind and no child process running. The real compressor then makes PTX
// and DDS files of sides the imports never make; check finds no error in
// them, and the DDS holds the whole chain.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <thread>
#include <vector>

#include "codecs/PtxRepack.h"
#include "codecs/TextureBuilder.h"
#include "codecs/check/TextureCheck.h"
#include "image/ImageSides.h"
#include "support/CliRun.h"
#include "support/ProcessState.h"
#include "support/TempFolder.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"
#include "util/InputFile.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 64 x 64 uncompressed PTX without alpha whose alpha bytes are not 0, so
// the temporary TGA shows whether it carries the grid's A bytes.
Bytes sourcePtx() {
    // Depth 24 marks the image as having no alpha, yet each pixel below still brings four bytes,
    // because the grid keeps an A byte that the header declares unused.
    test::PtxDescription d;
    d.type = 0;
    d.depth = 24;
    d.width = 64;
    d.height = 64;
    Bytes bgra;
    for (int i = 0; i < 64 * 64; ++i) {
        // Blue is i modulo 256 and so repeats every four rows; green is i / 16, which runs from 0
        // to 255 at the last pixel, 4095. The constant 77 is the value the TGA test looks for, so
        // the two must change together.
        bgra.insert(bgra.end(), {std::uint8_t(i), std::uint8_t(i >> 4), 9, 77});
    }
    return test::BuildPtx(d, bgra);
}

// A whole DXT5 chain for `side` x `side`, blocks numbered.
Bytes chainDds(int side) {
    Bytes blocks;
    int levels = 0;
    // Halving ends after side 1, and `levels` counts along for the header: 64 gives 64, 32, 16, 8,
    // 4, 2, 1, so seven levels.
    for (int s = side; s >= 1; s /= 2, ++levels) {
        // Block counts round up, since sides 2 and 1 still take one whole 4 x 4 block; side 64
        // takes 16 x 16 = 256.
        for (int b = 0; b < ((s + 3) / 4) * ((s + 3) / 4); ++b) {
            for (int i = 0; i < 16; ++i) {
                // The byte depends on the block, the place in it and the level's side, so a block
                // copied from a neighbour or from the next level shows up in a byte comparison.
                // Values wrap at 256.
                blocks.push_back(std::uint8_t(b * 3 + i + s));
            }
        }
    }
    return test::BuildDds({std::uint32_t(side), std::uint32_t(side), std::uint32_t(levels), "DXT5"},
                          blocks);
}

// Gives each test a folder of its own with a source picture, two ready DDS files and a target to
// overwrite. TMPDIR points into that folder while a test runs, so whatever a save leaves behind
// can be listed with leftInTmp.
class CompressedSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist before TMPDIR names it. A failure here is fatal, so the test
        // body does not run against the machine's own temporary folder.
        ASSERT_TRUE(QDir(dir_.path()).mkpath("tmp"));
        // Read before the override below: the environment belongs to the whole process, and later
        // tests would otherwise keep pointing into this test's folder.
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(path("tmp")));
        write("source.ptx", sourcePtx());
        write("good.dds", chainDds(64));
        write("other-size.dds", chainDds(128));
        // Three bytes that are no PTX file. The failure test expects exactly these back, so a
        // target that was truncated, replaced or partly written is noticed.
        write("target.ptx", {1, 2, 3});
    }
    void TearDown() override { qputenv("TMPDIR", previousTmp_); }

    QString path(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const Bytes& bytes) const { dir_.write(name, bytes); }
    QByteArray read(const QString& name) const { return dir_.read(name); }
    // A stand-in compressor: a shell script run as `NAME -file X.tga -dxt5`
    // in the save's folder; $OUT is the DDS it is expected to leave.
    QString standIn(const QString& name, const QString& body, bool executable = true) const {
        // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The script's second argument is the TGA's name, and the shell cuts its ending: `-file
        // ~123456~.tga -dxt5` makes OUT `~123456~.dds`. The name is relative, so the script has to
        // run in the folder that holds the TGA.
        file.write(QStringLiteral("#!/bin/sh\nOUT=\"${2%.tga}.dds\"\n%1\n").arg(body).toUtf8());
        // Closed before anyone runs it: this flushes the text, and Linux refuses to execute a file
        // that is still open for writing.
        file.close();
        ::chmod(QFile::encodeName(path(name)).constData(), executable ? 0755 : 0644);
        return path(name);
    }
    // Converts source.ptx to target.ptx with --compressed and the extra options, returning the
    // exit status and handing the error text back through `err`. A test that needs another input
    // or output builds its own argument list.
    int run(const QStringList& extra, std::string& err) const {
        std::vector<std::string> arguments = {"convert", encodePath(path("source.ptx")),
                                              encodePath(path("target.ptx")), "--compressed"};
        for (const QString& argument : extra) {
            arguments.push_back(encodePath(argument));
        }
        const test::CliRun run = test::RunCli(arguments);
        err = run.err;
        return run.status;
    }
    QStringList leftInTmp() const {
        // Hidden entries count too, so a leftover whose name starts with a dot is not missed,
        // while "." and ".." are left out so that a clean folder gives an empty list.
        return QDir(path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    test::TempFolder dir_;
    QByteArray previousTmp_;
};

TEST_F(CompressedSaveTest, TheCompressorsBlocksBecomeThePtxFile) {
    const QString good =
        standIn("good.sh", QStringLiteral("cp \"%1\" \"$OUT\"").arg(path("good.dds")));
    std::string err;
    ASSERT_EQ(run({"--compressor", good, "--fade", "1,2,3"}, err), 0) << err;

    const QByteArray dds = read("good.dds");
    // The span points into `dds` without owning it, so `dds` has to stay alive and unchanged until
    // the expected file is written.
    MemorySource source(
        std::span(reinterpret_cast<const std::uint8_t*>(dds.constData()), std::size_t(dds.size())));
    const DdsChain chain = CheckCompressorOutput(source, 64, 64, 0);
    MemorySink expected;
    // The expected file comes from the same library functions, called directly. The comparison
    // therefore tests what the command does around them: running the compressor, reading its DDS
    // and passing on the options. The fade colour has to match the --fade value given to run
    // above.
    WriteCompressedPTX(source, chain, false, FadeColour{1, 2, 3}, expected);
    const QByteArray saved = read("target.ptx");
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), expected.bytes());
    EXPECT_EQ(saved.at(1), 24) << "an image without alpha";
    // The four are the sides 64, 32, 16 and 8; the DDS levels of 4, 2 and 1 do not go into the
    // PTX.
    EXPECT_EQ(saved.at(12), 4) << "7 DDS levels give 4";
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(' ').toStdString();
}

TEST_F(CompressedSaveTest, TheCompressorGetsA32BitTgaWithTheGridsAlphaBytes) {
    // The script first copies its input to seen.tga, outside the save's temporary folder, because
    // that folder is gone by the time the command returns. It then delivers good.dds so that the
    // save succeeds.
    const QString keep = standIn("keep.sh", QStringLiteral("cp \"$2\" \"%1\"\ncp \"%2\" \"$OUT\"")
                                                .arg(path("seen.tga"), path("good.dds")));
    std::string err;
    ASSERT_EQ(run({"--compressor", keep}, err), 0) << err;
    const QByteArray tga = read("seen.tga");
    // An 18-byte TGA header and four bytes per pixel. The check is fatal because the reads below
    // index into the array.
    ASSERT_EQ(tga.size(), 18 + 64 * 64 * 4);
    // Byte 16 of a TGA header is the number of bits per pixel.
    EXPECT_EQ(tga.at(16), 32);
    EXPECT_EQ(tga.at(18 + 3), 77) << "the alpha byte of the grid, though the image has none";
}

TEST_F(CompressedSaveTest, AnOutputWrittenSlowlyInPiecesIsReadOnlyOnceTheCompressorEnds) {
    // For one second the output exists with 1000 bytes, then it is written again in full. A save
    // that took the file as soon as it appeared would find a DDS that is too short.
    const QString slow = standIn(
        "slow.sh", QStringLiteral("head -c 1000 \"%1\" > \"$OUT\"\nsleep 1\ncat \"%1\" > \"$OUT\"")
                       .arg(path("good.dds")));
    std::string err;
    ASSERT_EQ(run({"--compressor", slow}, err), 0) << err;
    // A 16-byte header, then a record of 8 bytes and the blocks for each of the sides 64, 32, 16
    // and 8. The source has no alpha, so a block takes 8 bytes: 256 blocks make 2048, and the
    // whole file is 2768.
    EXPECT_EQ(read("target.ptx").size(), 16 + (8 + 2048) + (8 + 512) + (8 + 128) + (8 + 32));
}

TEST_F(CompressedSaveTest, EveryFailingCompressorLeavesTheTargetAndNothingElse) {
    struct Case {
        const char* name;
        QString program;
        QStringList options;
        const char* says;
    };
    // Building this list also writes the scripts. The garbage case prints control and non-text
    // bytes, and its message must end right after the status. The crash case has the shell signal
    // itself, so it ends by a signal and not by an exit status. The sleeping case starts a child
    // of its own, notes its process id and waits, so that killing the shell alone would leave the
    // child running.
    const std::vector<Case> cases = {
        {"missing", path("no-such-compressor"), {}, "you need \"nvdxt.exe\""},
        {"not executable", standIn("plain.sh", "exit 0", false), {}, "could not be started"},
        {"exits 1",
         standIn("fails.sh", "echo 'cannot read the picture' >&2\nexit 1"),
         {},
         "failed with exit status 1: cannot read the picture"},
        {"exits 1 saying garbage",
         standIn("garbage.sh", "printf '\\377\\001\\033[2J\\376' >&2\nexit 1"),
         {},
         "failed with exit status 1."},
        {"crashes", standIn("crash.sh", "kill -SEGV $$"), {}, "crashed"},
        {"sleeps past the limit",
         standIn("sleeps.sh",
                 QStringLiteral("sleep 30 &\necho $! > \"%1\"\nwait").arg(path("pid"))),
         {"--timeout", "1"},
         "did not finish within 1 seconds"},
        {"leaves no DDS", standIn("nothing.sh", "exit 0"), {}, "without writing ~123456~.dds"},
        {"short DDS",
         standIn("short.sh", QStringLiteral("head -c 500 \"%1\" > \"$OUT\"").arg(path("good.dds"))),
         {},
         "is too short"},
        {"another size",
         standIn("size.sh", QStringLiteral("cp \"%1\" \"$OUT\"").arg(path("other-size.dds"))),
         {},
         "is 128 \u00d7 128 pixels, not 64 \u00d7 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        // Status 1 is a save that failed; wrong usage gives 2 in the tests below.
        EXPECT_EQ(run(QStringList{"--compressor", c.program} + c.options, err), 1);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // Exactly one line feed, so what the compressor printed has not spread the message over
        // several lines.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
        // The target is not written anew between cases, so one that damages it makes the later
        // ones fail as well; look at the first failure.
        EXPECT_EQ(read("target.ptx"), QByteArray("\x01\x02\x03", 3));
        EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(' ').toStdString();
    }
    // What the stand-in started before the limit was killed with it.
    const pid_t sleeper = read("pid").trimmed().toInt();
    ASSERT_GT(sleeper, 0);
    EXPECT_FALSE(test::IsRunning(sleeper)) << "the compressor still runs";
}

TEST_F(CompressedSaveTest, AnySizeThroughTheRealCompressor) {
    // One pixel, sides that are not multiples of 4, multiples of 4 that are not powers of two, and
    // strips far longer than they are wide.
    const std::vector<std::pair<int, int>> sides = {{1, 1},    {3, 5},    {12, 12},
                                                    {100, 40}, {2048, 2}, {7, 300}};
    for (const auto& [width, height] : sides) {
        const QString name = QStringLiteral("%1x%2").arg(width).arg(height);
        SCOPED_TRACE(name.toStdString());
        test::PtxDescription d;
        d.type = 0;
        d.depth = 32;
        d.width = std::uint32_t(width);
        d.height = std::uint32_t(height);
        Bytes bgra;
        for (int i = 0; i < width * height; ++i) {
            // Every byte but red changes from pixel to pixel and wraps at 256, so the larger
            // pictures hold all alpha values from 0 to 255 and not just opaque and clear.
            bgra.insert(bgra.end(),
                        {std::uint8_t(i * 3), std::uint8_t(i * 5), 90, std::uint8_t(i)});
        }
        write(name + ".ptx", test::BuildPtx(d, bgra));
        for (const QString& out : {name + "-c.ptx", name + ".dds"}) {
            std::vector<std::string> arguments = {"convert", encodePath(path(name + ".ptx")),
                                                  encodePath(path(out)), "--compressor",
                                                  TEXMILL_NVDXT};
            // A .dds output goes through the compressor without being asked, while a .ptx has to
            // ask for blocks with --compressed.
            if (out.endsWith(".ptx")) {
                arguments.push_back("--compressed");
            }
            const test::CliRun run = test::RunCli(arguments);
            ASSERT_EQ(run.status, 0) << run.err;
            InputFile file(encodePath(path(out)));
            // Warnings are let through, since such sides may earn them; a finding of another
            // severity fails the test.
            for (const Finding& finding : CheckTexture(file)) {
                EXPECT_EQ(finding.severity, Severity::Warning) << finding.text;
            }
        }
        const QByteArray dds = read(name + ".dds");
        ASSERT_GE(dds.size(), 32);
        // Reads the low 16 bits of a little-endian number, enough for a level count: a side of
        // 2048 has 12 levels. The inner cast keeps bytes from 128 up from turning negative where
        // char is signed.
        const auto at = [&](int offset) {
            return std::uint32_t(std::uint8_t(dds.at(offset))) |
                   std::uint32_t(std::uint8_t(dds.at(offset + 1))) << 8;
        };
        // Offset 28 of a DDS file is its level count. For 7 x 300 the longer side decides: 300,
        // 150, 75, 37, 18, 9, 4, 2, 1, so nine.
        EXPECT_EQ(int(at(28)), FullChainLength(width, height)) << "the whole chain";
    }
}

// --format and --quality reach the compressor as its arguments; a .dds of an
// image without alpha is DXT1 unless --format asks for DXT5.
TEST_F(CompressedSaveTest, FormatQualityAndMipFilterReachTheCompressor) {
    // Logs its arguments and then becomes the real compressor through exec, so the save gets a
    // real DDS and the compressor's own exit status.
    const QString logged =
        standIn("logged.sh", QStringLiteral("echo \"$@\" >> \"%1\"\nexec \"%2\" \"$@\"")
                                 .arg(path("arguments.txt"), QStringLiteral(TEXMILL_NVDXT)));
    struct Case {
        const char* output;
        QStringList options;
        const char* arguments;
        const char* fourCC;  // of a .dds output
    };
    // Each row gives the whole argument line, so an extra argument fails as surely as a lacking
    // one. The "linear.ptx" row shows that --pack itself is not handed on: packing happens after
    // the compressor is done.
    const Case cases[] = {
        {"plain.dds", {}, "-file ~123456~.tga -dxt1", "DXT1"},
        {"asked.dds",
         {"--format", "dxt5", "--quality", "best"},
         "-file ~123456~.tga -dxt5 -quality best",
         "DXT5"},
        {"fast.ptx",
         {"--compressed", "--quality", "fast"},
         "-file ~123456~.tga -dxt5 -quality fast",
         ""},
        {"linear.ptx",
         {"--compressed", "--mip-filter", "linear", "--pack"},
         "-file ~123456~.tga -dxt5 -mipfilter linear",
         ""},
        {"small.ptx",
         {"--compressed", "--pack", "--pack-quality", "0.5"},
         "-file ~123456~.tga -dxt5 -packquality 0.5",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // The script appends, so the lines of the previous case have to go first. Appending also
        // means that a compressor run twice would leave two lines and fail the comparison.
        QFile::remove(path("arguments.txt"));
        std::vector<std::string> arguments = {"convert", encodePath(path("source.ptx")),
                                              encodePath(path(c.output)), "--compressor",
                                              encodePath(logged)};
        for (const QString& option : c.options) {
            arguments.push_back(option.toStdString());
        }
        const test::CliRun run = test::RunCli(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read("arguments.txt").trimmed().toStdString(), c.arguments);
        if (*c.fourCC != 0) {
            // A DDS file has its FourCC at byte 84: 4 bytes of magic and 80 bytes into the header.
            EXPECT_EQ(read(c.output).mid(84, 4).toStdString(), c.fourCC);
        }
    }
}

// --format chooses a .ptx output's blocks too: DXT1 drops an alpha the image
// has and takes half the bytes, DXT5 keeps alpha halves for an opaque image
// (alpha 255); --compressed alone keeps the window's choice by the image's
// alpha. The PTX's depth byte says which.
TEST_F(CompressedSaveTest, FormatChoosesTheBlocksOfAPtxToo) {
    QImage withAlpha(64, 64, QImage::Format_RGBA8888);
    // Every pixel is opaque, but the format has an alpha channel. The depth of 32 expected below
    // for plain --compressed shows that the channel counts, not the values in it.
    withAlpha.fill(QColor(30, 90, 200, 255));
    ASSERT_TRUE(withAlpha.save(path("alpha.png")));
    struct Case {
        const char* input;
        QStringList options;
        int depth;
    };
    // The rows with --format and no --compressed show that naming a block format is enough to get
    // a block-compressed PTX.
    const Case cases[] = {
        {"source.ptx", {"--compressed"}, 24},
        {"source.ptx", {"--format", "dxt5"}, 32},
        {"alpha.png", {"--compressed"}, 32},
        {"alpha.png", {"--format", "dxt1"}, 24},
        {"alpha.png", {"--compressed", "--format", "dxt1"}, 24},
    };
    // Each case overwrites the size for its depth. That loses nothing, as all the pictures are 64
    // x 64 and the size depends on the sides and the block format alone.
    qsizetype dxt5Size = 0;
    qsizetype dxt1Size = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromUtf8(c.input) + ' ' + c.options.join(' ')).toStdString());
        std::vector<std::string> arguments = {"convert", encodePath(path(c.input)),
                                              encodePath(path("out.ptx")), "--compressor",
                                              TEXMILL_NVDXT};
        for (const QString& option : c.options) {
            arguments.push_back(option.toStdString());
        }
        const test::CliRun run = test::RunCli(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const QByteArray ptx = read("out.ptx");
        EXPECT_EQ(ptx.at(0), 1) << "block-compressed";
        EXPECT_EQ(ptx.at(1), c.depth);
        (c.depth == 32 ? dxt5Size : dxt1Size) = ptx.size();
        // Converted back to raw pixels of four bytes, so the alpha a reader gets can be checked
        // directly.
        const test::CliRun rgba =
            test::RunCli({"convert", encodePath(path("out.ptx")), encodePath(path("out.rgba"))});
        ASSERT_EQ(rgba.status, 0) << rgba.err;
        const QByteArray pixels = read("out.rgba");
        ASSERT_EQ(pixels.size(), 64 * 64 * 4);
        // Alpha is every fourth byte, starting at 3. For source.ptx this also shows that the
        // unused 77 of its grid does not come back as transparency.
        for (qsizetype a = 3; a < pixels.size(); a += 4) {
            ASSERT_EQ(static_cast<unsigned char>(pixels.at(a)), 255) << "opaque either way";
        }
    }
    // 64 x 64 keeps 4 levels: a 16-byte header and a record of 8 bytes per
    // level, then blocks, half as many bytes of them in DXT1.
    constexpr qsizetype kOverhead = 16 + 4 * 8;
    // The four levels have 256 + 64 + 16 + 4 = 340 blocks: 2720 bytes in DXT1 and 5440 in DXT5.
    // The overhead is taken off first because it is the same in both and would spoil the ratio.
    EXPECT_EQ(dxt5Size - kOverhead, 2 * (dxt1Size - kOverhead));

    // A block format contradicts --uncompressed and means nothing for a PNG. Both are usage
    // errors, status 2, found before an output file is made.
    for (const QStringList& refused :
         {QStringList{"--uncompressed", "--format", "dxt1"}, QStringList{"--format", "dxt5"}}) {
        const QString output = refused.contains("--uncompressed") ? "x.ptx" : "x.png";
        std::vector<std::string> arguments = {"convert", encodePath(path("source.ptx")),
                                              encodePath(path(output))};
        for (const QString& option : refused) {
            arguments.push_back(option.toStdString());
        }
        const test::CliRun wrong = test::RunCli(arguments);
        EXPECT_EQ(wrong.status, 2) << output.toStdString();
        EXPECT_NE(wrong.err.find("--format chooses the"), std::string::npos) << wrong.err;
        EXPECT_FALSE(QFile::exists(path(output)));
    }
}

}  // namespace
}  // namespace texmill
