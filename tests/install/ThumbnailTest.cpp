// texmill-cli thumbnail, the command the desktop's thumbnailer entry runs:
// the size rule, the pixels and alpha of the PNG it writes, and its exit
// statuses for refused files and wrong usage.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <array>
#include <sstream>

#include "cli/CliThumbnail.h"
#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/TempFolder.h"

namespace texmill::test {
namespace {

// Pins the size rule alone, with no file or image involved: the longer side comes down to the box,
// the other follows in proportion, neither drops below one pixel, and an image that already fits
// keeps its size.
TEST(ThumbnailSize, FitsTheSquareKeepingTheAspectAndNeverEnlarges) {
    struct Case {
        int width, height, box;
        QSize size;
    };
    // 300x200 in 128 gives 200 * 128 / 300 = 85.3, so 85. 2048x1 in 256 would give a height of
    // 0.125 and is held at 1, as is the width of 3x2048.
    const Case cases[] = {
        {256, 256, 128, {128, 128}}, {256, 128, 128, {128, 64}},  {128, 512, 128, {32, 128}},
        {2048, 1, 256, {256, 1}},    {3, 2048, 256, {1, 256}},    {300, 200, 128, {128, 85}},
        {64, 32, 128, {64, 32}},     {128, 128, 128, {128, 128}}, {8, 8, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thumbnailSize(c.width, c.height, c.box), c.size)
            << c.width << "x" << c.height << " in " << c.box;
    }
}

// Uncompressed level bytes B, G, R, A: the left half `left`, the right half
// `right`, as {r, g, b, a}.
std::vector<std::uint8_t> halves(int width, int height, std::array<std::uint8_t, 4> left,
                                 std::array<std::uint8_t, 4> right) {
    // Rows are packed with no padding, so the result holds width * height * 4 bytes. With an odd
    // width the middle column belongs to the right half.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& c = x < width / 2 ? left : right;
            bytes.insert(bytes.end(), {c[2], c[1], c[0], c[3]});
        }
    }
    return bytes;
}

using test::CliRun;

// Calls the command in-process with string streams in place of the console, so a test can check
// the exit status, stdout and stderr separately.
CliRun thumbnail(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunThumbnail(arguments, out, err);
    return {status, out.str(), err.str()};
}

// Each test gets its own folder, so files left by one cannot satisfy or upset the checks of
// another.
class ThumbnailTest : public ::testing::Test {
protected:
    std::string write(const QString& name, const std::vector<std::uint8_t>& bytes) {
        return folder.write(name, bytes).toStdString();
    }
    QString path(const QString& name) const { return folder.filePath(name); }

    test::TempFolder folder;
};

TEST_F(ThumbnailTest, ScalesTheWholeImageAndKeepsItsAlphaWhenItHasOne) {
    struct Case {
        const char* label;
        std::uint8_t depth;  // 32 with alpha, 24 without
        QImage::Format format;
        QRgb left, right;  // expected, straight alpha
    };
    const Case cases[] = {
        // Smooth scaling averages premultiplied colours, so a half-transparent
        // 200 comes back as 200 * 100 / 255 = 78, then 78 * 255 / 100 = 199.
        {"with alpha", 32, QImage::Format_ARGB32, qRgba(250, 10, 20, 255), qRgba(0, 0, 199, 100)},
        {"without alpha", 24, QImage::Format_RGB32, qRgb(250, 10, 20), qRgb(0, 0, 200)},
    };
    // Both cases reuse the same two file names, which is why the listing after the loop expects
    // exactly two files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PtxDescription d;
        d.type = 0;
        d.depth = c.depth;
        d.width = 512;
        d.height = 64;
        // The pixels carry alpha 100 on the right in both cases; at depth 24 the expected colour
        // is a plain opaque 200, so that alpha must leave no trace.
        const std::string in =
            write("in.ptx", BuildPtx(d, halves(512, 64, {250, 10, 20, 255}, {0, 0, 200, 100})));
        const std::string out = path("out.png").toStdString();
        const CliRun run = thumbnail({in, out, "128"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");

        QImage image(QString::fromStdString(out), "PNG");
        ASSERT_FALSE(image.isNull());
        // 512x64 in a box of 128 shrinks by four to 128x16, which puts the seam at x = 64.
        EXPECT_EQ(image.size(), QSize(128, 16));
        // Has to come before the conversion below, since converting to ARGB32 would give any image
        // an alpha channel.
        EXPECT_EQ(image.hasAlphaChannel(), c.depth == 32);
        image = image.convertToFormat(c.format);
        // Well inside each half, away from the averaged seam.
        EXPECT_EQ(image.pixel(10, 8), c.left);
        EXPECT_EQ(image.pixel(120, 8), c.right);
    }
    // Hidden files are listed too, because a leftover whose name starts with a dot would otherwise
    // go unnoticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"in.ptx", "out.png"}))
        << "no temporary file is left";
}

TEST_F(ThumbnailTest, RefusalsExitOneWithOneLineAndWrongUsageTwoWithWhereTheHelpIs) {
    const std::string bad = write("bad.ptx", std::vector<std::uint8_t>(10, 9));
    const std::string out = path("out.png").toStdString();
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        int status;
        const char* start;  // of stderr
    };
    // The wrong-usage cases name an input that would itself be refused with 1, so a status of 2
    // shows that the arguments are judged first.
    const Case cases[] = {
        {"not a texture", {bad, out, "128"}, 1, "bad.ptx"},
        {"missing file", {path("gone.dds").toStdString(), out, "128"}, 1, ""},
        {"no size", {bad, out}, 2, "Try 'texmill-cli thumbnail --help'."},
        {"size 0", {bad, out, "0"}, 2, "Try 'texmill-cli thumbnail --help'."},
        {"size not a number", {bad, out, "12x"}, 2, "Try 'texmill-cli thumbnail --help'."},
        {"negative size", {bad, out, "-5"}, 2, "Try 'texmill-cli thumbnail --help'."},
        {"one argument too many", {bad, out, "128", "x"}, 2, "Try 'texmill-cli thumbnail --help'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun run = thumbnail(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        // Wrong usage adds where the help is.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.status == 2 ? 2 : 1)
            << run.err;
        // Searches the whole of stderr, as the help hint shares it with another line when the
        // usage is wrong.
        EXPECT_NE(run.err.find(c.start), std::string::npos) << run.err;
        // All cases share one output path, and none may create it, whether the file or the
        // arguments were refused.
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

}  // namespace
}  // namespace texmill::test
