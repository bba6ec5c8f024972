// Writing through the C interface: the library's PTX equals, byte for byte,
// what `texmill-cli convert` writes from a PNG of the same pixels with the
// same options, uncompressed and compressed, with and without alpha; given
// levels read back as given; a picture a PTX cannot hold is refused in the
// program's words and no file is left.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "texmill/texmill.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture with smooth and sharp parts, transparent in one corner when it
// has alpha; opaque alpha bytes otherwise.
Bytes pattern(int width, int height, bool alpha) {
    // Rows are packed without padding, four bytes a pixel, so callers pass width * 4 as the
    // stride. A 64 x 32 picture takes 8192 bytes.
    Bytes rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // The ramp stops short of 255: at width 64 the last column, x = 63, gives 63 * 255 /
            // 64 = 251.
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            // Blue is a checkerboard of 8-pixel squares holding 20 or 220, which supplies the
            // sharp edges beside the smooth red and green.
            p[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) * 200 + 20);
            // The top left quarter gets alpha growing by 4 a column, from 0 to 124 at width 64.
            // The value fits a byte as long as the width is at most 128.
            p[3] =
                alpha && x < width / 2 && y < height / 2 ? static_cast<std::uint8_t>(x * 4) : 255;
        }
    }
    return rgba;
}

void savePng(const Bytes& rgba, int width, int height, bool alpha, const std::string& path) {
    // QImage wraps the caller's bytes without copying them, so rgba must outlive it. Without alpha
    // the picture is saved as RGB888, so the PNG has no alpha channel for the command to find.
    const QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
    ASSERT_TRUE((alpha ? image : image.convertToFormat(QImage::Format_RGB888))
                    .save(QString::fromStdString(path), "PNG"));
}

// Each row states one set of options twice, as library fields and as command arguments, and the
// two must stay in step. Rows with mips 0 pass no --mips, so 0 has to match what the command does
// by default. The rows also rely on --compressed alone giving DXT1 for the picture without alpha
// and DXT5 for those with it.
TEST(LibraryWrite, EqualsTexmillCliConvert) {
    struct Case {
        const char* name;
        bool alpha;
        texmill_encoding encoding;
        texmill_quality quality;
        int mips;
        bool fadeGiven;
        std::vector<std::string> cliOptions;
    };
    const std::vector<Case> cases = {
        {"uncompressed",
         false,
         TEXMILL_ENCODING_UNCOMPRESSED,
         TEXMILL_QUALITY_NORMAL,
         0,
         false,
         {}},
        {"uncompressed with alpha, 3 levels, fade given",
         true,
         TEXMILL_ENCODING_UNCOMPRESSED,
         TEXMILL_QUALITY_NORMAL,
         3,
         true,
         {"--mips", "3", "--fade", "10,20,30"}},
        {"DXT1", false, TEXMILL_ENCODING_DXT1, TEXMILL_QUALITY_NORMAL, 0, false, {"--compressed"}},
        {"DXT5, fast, one level",
         true,
         TEXMILL_ENCODING_DXT5,
         TEXMILL_QUALITY_FAST,
         1,
         false,
         {"--compressed", "--quality", "fast", "--mips", "1"}},
        {"DXT5, best, fade given",
         true,
         TEXMILL_ENCODING_DXT5,
         TEXMILL_QUALITY_BEST,
         0,
         true,
         {"--compressed", "--quality", "best", "--fade", "10,20,30"}},
    };
    const test::TempFolder folder;
    const int width = 64;
    const int height = 32;
    // The three file names are reused, so each case writes over the files of the one before; the
    // trace names the case in a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes rgba = pattern(width, height, c.alpha);
        const std::string png = folder.at("in.png").string();
        const std::string theirs = folder.at("cli.ptx").string();
        const std::string ours = folder.at("library.ptx").string();
        savePng(rgba, width, height, c.alpha, png);
        std::vector<std::string> arguments = {"convert", png, theirs};
        arguments.insert(arguments.end(), c.cliOptions.begin(), c.cliOptions.end());
        // Only the compressed rows tell the command which compressor to run; the library call
        // below gets no such setting.
        if (c.encoding != TEXMILL_ENCODING_UNCOMPRESSED) {
            arguments.insert(arguments.end(), {"--compressor", TEXMILL_NVDXT});
        }
        const test::CliRun run = test::RunCli(arguments);
        ASSERT_EQ(run.status, 0) << run.err;

        texmill_write_options options;
        // The defaults go in first, so the fields a case does not set, such as the fade colours,
        // hold defined values. Calling this later would undo the assignments below.
        texmill_write_options_init(&options);
        options.encoding = c.encoding;
        options.quality = c.quality;
        options.mip_levels = c.mips;
        // These are the colours of the rows' "10,20,30"; the other rows keep the fade mode that
        // the initialiser chose.
        if (c.fadeGiven) {
            options.fade = TEXMILL_FADE_GIVEN;
            options.fade_red = 10;
            options.fade_green = 20;
            options.fade_blue = 30;
        }
        const texmill_image picture{rgba.data(), width, height, width * 4};
        texmill_error error{};
        ASSERT_EQ(texmill_write_ptx(ours.c_str(), &picture, &options, &error), TEXMILL_OK)
            << error.message;
        EXPECT_EQ(test::ReadFileBytes(ours), test::ReadFileBytes(theirs));
    }
}

TEST(LibraryWrite, GivenLevelsReadBackAsGiven) {
    const test::TempFolder folder;
    const std::string path = folder.at("levels.ptx").string();
    std::vector<Bytes> pixels;
    std::vector<texmill_image> levels;
    // The sides run 32, 16, 8, giving levels of 32 x 16, 16 x 8 and 8 x 4. Each is drawn afresh,
    // not scaled from the one above: the squares stay 8 pixels wide, so a level made by shrinking
    // level 0 would not match.
    for (int side = 32; side >= 8; side /= 2) {
        pixels.push_back(pattern(side, side / 2, true));
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int side = 32 >> i;
        // A texmill_image only points at its pixels, so the pixels vector has to live, unchanged,
        // until the second write below. The shift repeats the sides of the loop above: 32, 16, 8.
        levels.push_back({pixels[i].data(), side, side / 2, static_cast<std::size_t>(side) * 4});
    }
    texmill_write_options options;
    texmill_write_options_init(&options);
    texmill_error error{};
    ASSERT_EQ(texmill_write_ptx_levels(path.c_str(), levels.data(), static_cast<int>(levels.size()),
                                       &options, &error),
              TEXMILL_OK)
        << error.message;
    texmill_texture* texture = nullptr;
    ASSERT_EQ(texmill_open_file(path.c_str(), &texture, &error), TEXMILL_OK) << error.message;
    texmill_info info{};
    texmill_get_info(texture, &info);
    EXPECT_EQ(info.levels_stated, 3);
    // This one is an assertion because the loop below decodes levels 0 to 2 and needs them all to
    // be there.
    ASSERT_EQ(info.levels_readable, 3);
    for (int level = 0; level < 3; ++level) {
        Bytes back(pixels[static_cast<std::size_t>(level)].size());
        ASSERT_EQ(texmill_decode_level(texture, level, TEXMILL_READING_TEXMILL, back.data(),
                                       static_cast<std::size_t>(levels[level].width) * 4, &error),
                  TEXMILL_OK);
        // Byte equality relies on the initial options choosing an encoding that loses nothing.
        EXPECT_EQ(back, pixels[static_cast<std::size_t>(level)]) << level;
    }
    texmill_close(texture);

    // The same levels compressed: as many levels, each decoding.
    options.encoding = TEXMILL_ENCODING_DXT5;
    // The second write goes to the same path, so the DXT5 name checked below also shows that the
    // first file was replaced.
    ASSERT_EQ(texmill_write_ptx_levels(path.c_str(), levels.data(), static_cast<int>(levels.size()),
                                       &options, &error),
              TEXMILL_OK)
        << error.message;
    // The handle variable is used again, which is why the first texture is closed before the
    // second write.
    ASSERT_EQ(texmill_open_file(path.c_str(), &texture, &error), TEXMILL_OK) << error.message;
    texmill_get_info(texture, &info);
    EXPECT_EQ(std::string(info.format_name), "DXT5");
    EXPECT_EQ(info.levels_readable, 3);
    texmill_close(texture);
}

TEST(LibraryWrite, RefusesWhatThePtxCannotHoldInTheProgramsWords) {
    const test::TempFolder folder;
    // The width of 24 is not a power of two, unlike the sides of the pictures this file expects to
    // be written.
    const Bytes rgba = pattern(24, 16, false);
    const std::string png = folder.at("odd.png").string();
    savePng(rgba, 24, 16, false, png);
    const test::CliRun run = test::RunCli({"convert", png, folder.at("cli.ptx").string()});
    ASSERT_NE(run.status, 0);

    const std::string ours = folder.at("library.ptx").string();
    const texmill_image picture{rgba.data(), 24, 16, 24 * 4};
    texmill_write_options options;
    texmill_write_options_init(&options);
    texmill_error error{};
    EXPECT_EQ(texmill_write_ptx(ours.c_str(), &picture, &options, &error), TEXMILL_ERROR_WRITE);
    // The command puts the input path and a colon before the reason and a newline after it; the
    // library's message must be the bare reason between them.
    EXPECT_EQ(png + ": " + error.message + "\n", run.err);
    EXPECT_FALSE(std::filesystem::exists(ours));

    // A folder in the way: nothing replaced, the system's reason given.
    const Bytes square = pattern(8, 8, false);
    // An 8 x 8 picture is used so that the failure comes from the path and not from the sides,
    // hence the I/O code where the refused picture gave the write code.
    const texmill_image small{square.data(), 8, 8, 8 * 4};
    std::filesystem::create_directory(folder.at("taken.ptx"));
    EXPECT_EQ(texmill_write_ptx(folder.at("taken.ptx").string().c_str(), &small, &options, &error),
              TEXMILL_ERROR_IO);
    EXPECT_TRUE(std::filesystem::is_directory(folder.at("taken.ptx")));
    EXPECT_NE(std::string(error.message).find("not a regular file"), std::string::npos)
        << error.message;
}

}  // namespace
}  // namespace texmill
