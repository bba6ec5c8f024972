// The built program run as the viewer runs it: in the TGA's folder with
// "-file NAME.tga -dxt5" (or -dxt1, and a quality). A good run leaves
// exactly NAME.tga and NAME.dds there, and the DDS has the header fields,
// the size of the whole chain down to 1 x 1 and a first level that the
// project's reader reads back close to the picture, for sides from 1 x 1 to
// 2048 x 2 that are not multiples of 4. Failures end with a non-zero
// status, a message on stderr and no NAME.dds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ToolsTestSupport.h"
#include "codecs/ReadTexture.h"

#ifndef TEXMILL_NVDXT
#error "TEXMILL_NVDXT must name the built nvdxt.exe"
#endif

namespace texmill {
namespace {

using test::RunProgram;
using test::ScratchFolder;
using Strings = std::vector<std::string>;

const std::string kProgram = TEXMILL_NVDXT;

// Reads four bytes, lowest first. The top byte is made unsigned before the shift, since 0x80 or
// more shifted by 24 would not fit an int. The caller makes sure that offset + 4 bytes exist.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Adds up block rows and columns level by level, with sides rounded up to whole blocks. For 3 x 5
// at 16 bytes a block: 1 x 2 blocks give 32, then 1 x 2 pixels give 16 and 1 x 1 gives 16, so 64
// in all.
std::uint64_t chainBytes(int width, int height, std::uint64_t blockBytes) {
    std::uint64_t bytes = 0;
    for (;;) {
        bytes += blockBytes * ((width + 3) / 4) * ((height + 3) / 4);
        // Tested after adding, so the 1 x 1 level is counted once, also when the picture starts at
        // that size.
        if (width == 1 && height == 1) {
            return bytes;
        }
        // The shorter side stays at 1 while the longer one goes on halving: 2048 x 2 is followed
        // by 1024 x 1 and 512 x 1.
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}

// Halves the sides as chainBytes does, so the two agree on the chain: 1 for 1 x 1, 3 for 3 x 5, 12
// for 2048 x 2.
int levelCount(int width, int height) {
    int count = 1;
    while (width > 1 || height > 1) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++count;
    }
    return count;
}

struct GoodRun {
    int width;
    int height;
    // Decides whether the alpha ramp goes into the TGA; without it the DXT5 result is expected to
    // read as 255 throughout.
    bool withAlpha;
    std::string tga;
    std::string dds;
    Strings arguments;  // with NAME standing for the TGA's name
};

TEST(NvdxtProgram, WritesTheWholeChain) {
    // The rows also vary the order of the options, put a space and an upper-case extension in a
    // name, and use sides smaller than one block.
    const std::vector<GoodRun> runs = {
        {8, 8, false, "a.tga", "a.dds", {"-file", "NAME", "-dxt5"}},
        {256, 256, true, "big.tga", "big.dds", {"-dxt5", "-file", "NAME"}},
        {64, 16, false, "My Picture.TGA", "My Picture.dds", {"-file", "NAME", "-dxt5"}},
        {16, 512, true, "tall.tga", "tall.dds", {"-dxt5", "-file", "NAME", "-quality", "best"}},
        {1, 1, true, "one.tga", "one.dds", {"-file", "NAME", "-dxt5"}},
        {3, 5, true, "odd.tga", "odd.dds", {"-file", "NAME", "-dxt5", "-quality", "fast"}},
        {12, 12, false, "twelve.tga", "twelve.dds", {"-file", "NAME", "-dxt1"}},
        {100, 40, true, "wide.tga", "wide.dds", {"-quality", "normal", "-dxt5", "-file", "NAME"}},
        {2048, 2, false, "line.tga", "line.dds", {"-file", "NAME", "-dxt5"}},
        {7, 300, true, "post.tga", "post.dds", {"-dxt5", "-file", "NAME", "-quality", "best"}},
        {7, 300, false, "post1.tga", "post1.dds", {"-dxt1", "-file", "NAME"}},
        {64,
         64,
         true,
         "linear.tga",
         "linear.dds",
         {"-file", "NAME", "-dxt5", "-mipfilter", "linear", "-packquality", "0.5"}},
        {30,
         20,
         false,
         "small.tga",
         "small.dds",
         {"-packquality", "2", "-dxt1", "-mipfilter", "stored", "-file", "NAME"}},
    };
    auto store = std::make_unique<ImageStore>();
    for (const GoodRun& run : runs) {
        SCOPED_TRACE(run.tga);
        // A new folder for each row, so that the listing after the run shows what this run alone
        // left behind.
        ScratchFolder folder;
        // One ramp, steeper down than across, along a line of colours (as a
        // DXT block can show it), and an alpha ramp down the picture that
        // only a 32-bit TGA carries: a flipped or mirrored level would read
        // far off. On a small picture the ramps span less than the whole
        // range, as no 4 x 4 block can show more than four steps of it.
        test::RgbaImage picture(run.width, run.height);
        for (int y = 0; y < run.height; ++y) {
            for (int x = 0; x < run.width; ++x) {
                // The floor of 40 keeps small ramps gentle and the divisor above 0 for 1 x 1. At 8
                // x 8 the sum is 21, so 40 is used and the last pixel gets 255 * 21 / 40 = 133; at
                // 256 x 256 it is 765 and the last pixel reaches 255.
                const int v =
                    255 * (x + 2 * y) / std::max(40, run.width - 1 + 2 * (run.height - 1));
                const int a = 255 * y / std::max(40, run.height - 1);
                const std::uint8_t cell[4] = {std::uint8_t(v), std::uint8_t(v / 2),
                                              std::uint8_t(255 - v), std::uint8_t(a)};
                std::copy(cell, cell + 4, picture.pixel(x, y));
            }
        }
        test::WriteTgaFile(picture, run.withAlpha, folder.path() / run.tga);
        Strings arguments = run.arguments;
        for (std::string& word : arguments) {
            // Just the word that is exactly NAME is replaced. It works on a copy, as the table is
            // const.
            word = word == "NAME" ? run.tga : word;
        }
        const test::ProgramRun result = RunProgram(kProgram, arguments, folder.path());
        // Stops the whole test, later rows included, because everything below needs the DDS this
        // run should have written.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        Strings expected = {run.dds, run.tga};
        // The listing is compared in byte order, which is not the same for every row: a.dds comes
        // before a.tga, but My Picture.TGA before My Picture.dds, as capital T sorts ahead of d.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder.entries(), expected);

        const bool dxt1 = std::find(arguments.begin(), arguments.end(), "-dxt1") != arguments.end();
        const std::uint64_t blockBytes = dxt1 ? 8 : 16;
        const auto dds = test::ReadBytes(folder.path() / run.dds);
        const std::uint64_t level1 = blockBytes * ((run.width + 3) / 4) * ((run.height + 3) / 4);
        // 128 is the 4-byte magic and the 124-byte header, so the 3 x 5 DXT5 file has 128 + 64 =
        // 192 bytes. It is an ASSERT because the header reads below index into the bytes without
        // checking.
        ASSERT_EQ(dds.size(), 128 + chainBytes(run.width, run.height, blockBytes));
        EXPECT_EQ(std::string(dds.begin(), dds.begin() + 4), "DDS ");
        EXPECT_EQ(u32At(dds, 4), 124u);
        EXPECT_EQ(u32At(dds, 8), 0x000A1007u);  // caps, height, width, pixel format, mips, size
        EXPECT_EQ(u32At(dds, 12), std::uint32_t(run.height));
        EXPECT_EQ(u32At(dds, 16), std::uint32_t(run.width));
        // The size field covers the first level alone, not the chain: 2 x 75 blocks of 8 bytes, or
        // 1200, for 7 x 300 in DXT1.
        EXPECT_EQ(u32At(dds, 20), level1);
        EXPECT_EQ(u32At(dds, 28), std::uint32_t(levelCount(run.width, run.height)));
        EXPECT_EQ(u32At(dds, 76), 32u);
        EXPECT_EQ(u32At(dds, 80), 0x4u);  // four-character code
        EXPECT_EQ(std::string(dds.begin() + 84, dds.begin() + 88), dxt1 ? "DXT1" : "DXT5");
        // Texture, and for a chain of more than one level mip-map and complex.
        EXPECT_EQ(u32At(dds, 108),
                  levelCount(run.width, run.height) > 1 ? 0x00401008u : 0x00001000u);

        const TextureRead read = ReadTextureFile((folder.path() / run.dds).string(), *store);
        EXPECT_EQ(read.container, Container::Dds);
        // The sides must come back as the picture's own, not rounded up to blocks: 3 x 5 is stored
        // as 4 x 8 texels but still reads as 3 x 5.
        EXPECT_EQ(store->ImageWidth, run.width);
        EXPECT_EQ(store->ImageHeight, run.height);
        const test::RgbaImage decoded = test::FromStore(*store, run.width, run.height);
        // 26 dB is a root-mean-square error of about 12.8 out of 255.
        EXPECT_GT(test::RgbPsnr(picture, decoded), 26.0);
        // The alpha ramp survives, and a 24-bit TGA reads opaque; DXT1 has
        // no alpha.
        EXPECT_EQ(store->HasAlpha, !dxt1);
        int worstAlpha = 0;
        // Starts at the first alpha byte and steps a pixel at a time. For DXT1 the loop does not
        // run, so worstAlpha stays 0 and the limit below holds.
        for (std::size_t i = 3; i < picture.rgba.size() && !dxt1; i += 4) {
            // The picture in memory has the ramp even when the 24-bit file left it out, so those
            // rows are compared with 255 instead.
            const int expected = run.withAlpha ? picture.rgba[i] : 255;
            worstAlpha = std::max(worstAlpha, std::abs(expected - decoded.rgba[i]));
        }
        EXPECT_LE(worstAlpha, 8);
    }
}

struct FailedRun {
    const char* name;
    std::vector<std::uint8_t> tga;  // empty: no TGA in the folder
    Strings arguments;
    // In these rows 1 goes with a TGA that cannot be opened or used, and 2 with a wrong command
    // line.
    int status;
    // Only the start is compared, which leaves room for text that follows, such as the reason
    // after "Cannot open x.tga: " or the usage.
    std::string errStart;
};

// An 18-byte header for plain true colour (type 2), with the sides stored low byte first: 2049
// becomes 1 and 8. It brings no pixels; a caller that wants them resizes the vector.
std::vector<std::uint8_t> tgaHeader(int width, int height, int bits) {
    std::vector<std::uint8_t> header(18, 0);
    header[2] = 2;
    header[12] = static_cast<std::uint8_t>(width);
    header[13] = static_cast<std::uint8_t>(width >> 8);
    header[14] = static_cast<std::uint8_t>(height);
    header[15] = static_cast<std::uint8_t>(height >> 8);
    header[16] = static_cast<std::uint8_t>(bits);
    return header;
}

TEST(NvdxtProgram, FailuresLeaveNoDds) {
    // A complete picture of 18 + 432 bytes, used in the command-line rows so that the arguments
    // are the one thing wrong there.
    std::vector<std::uint8_t> sideOf12 = tgaHeader(12, 12, 24);
    sideOf12.resize(18 + 12 * 12 * 3);
    // All 6147 pixel bytes are present, so the refusal must come from the width and not from
    // missing data. One less, 2048, is a good side in WritesTheWholeChain.
    std::vector<std::uint8_t> tooWide = tgaHeader(2049, 1, 24);
    tooWide.resize(18 + 2049 * 3);
    const std::vector<std::uint8_t> noWidth = tgaHeader(0, 8, 24);
    // The header promises 8 * 8 * 4 = 256 bytes of pixels and none follow.
    const std::vector<std::uint8_t> truncated = tgaHeader(8, 8, 32);
    const Strings good = {"-file", "x.tga", "-dxt5"};
    const std::vector<FailedRun> runs = {
        {"missing TGA", {}, good, 1, "nvdxt.exe: Cannot open x.tga: "},
        {"wider than 2048", tooWide, good, 1,
         "nvdxt.exe: x.tga: Big images (2048+) are not supported"},
        {"no width", noWidth, good, 1, "nvdxt.exe: x.tga: The image has no pixels"},
        {"16 bits", tgaHeader(8, 8, 16), good, 1,
         "nvdxt.exe: x.tga: This TGA file is of type 2 with 16 bits per pixel; only 24- and "
         "32-bit true-colour TGA files, plain or run-length, are read."},
        {"pixels missing", truncated, good, 1, "nvdxt.exe: x.tga: "},
        {"no arguments", sideOf12, {}, 2, "nvdxt.exe: -file NAME.tga is missing\nusage: "},
        {"no format",
         sideOf12,
         {"-file", "x.tga"},
         2,
         "nvdxt.exe: -dxt5 or -dxt1 is missing\nusage: "},
        {"-file without a name", sideOf12, {"-dxt5", "-file"}, 2, "nvdxt.exe: -file needs"},
        {"another format",
         sideOf12,
         {"-file", "x.tga", "-dxt3"},
         2,
         "nvdxt.exe: unexpected argument \"-dxt3\"\nusage: "},
        {"two formats", sideOf12, {"-file", "x.tga", "-dxt1", "-dxt5"}, 2, "nvdxt.exe: unexp"},
        {"--help among others",
         sideOf12,
         {"--help", "-file", "x.tga", "-dxt5"},
         2,
         "nvdxt.exe: unexpected argument \"--help\"\nusage: "},
        {"a second file", sideOf12, {"-file", "x.tga", "-dxt5", "y.tga"}, 2, "nvdxt.exe: unexp"},
        {"-file twice",
         sideOf12,
         {"-file", "x.tga", "-dxt5", "-file", "y.tga"},
         2,
         "nvdxt.exe: unexp"},
        {"unknown quality",
         sideOf12,
         {"-file", "x.tga", "-dxt5", "-quality", "ultra"},
         2,
         "nvdxt.exe: unknown quality \"ultra\"\nusage: "},
        {"unknown mip filter",
         sideOf12,
         {"-file", "x.tga", "-dxt5", "-mipfilter", "gamma"},
         2,
         "nvdxt.exe: unknown mip filter \"gamma\"\nusage: "},
        {"pack quality out of range",
         sideOf12,
         {"-file", "x.tga", "-dxt5", "-packquality", "0"},
         2,
         "nvdxt.exe: -packquality takes decibels above 0 and up to 6, not \"0\"\nusage: "},
        {"pack quality twice",
         sideOf12,
         {"-file", "x.tga", "-dxt5", "-packquality", "1", "-packquality", "1"},
         2,
         "nvdxt.exe: unexp"},
    };
    for (const FailedRun& run : runs) {
        SCOPED_TRACE(run.name);
        ScratchFolder folder;
        Strings expected;
        // With no TGA written, expected stays empty, and the folder must still be empty after the
        // run.
        if (!run.tga.empty()) {
            test::WriteBytes(folder.path() / "x.tga", run.tga);
            expected.push_back("x.tga");
        }
        const test::ProgramRun result = RunProgram(kProgram, run.arguments, folder.path());
        EXPECT_EQ(result.status, run.status) << result.err;
        EXPECT_EQ(result.err.substr(0, run.errStart.size()), run.errStart) << result.err;
        // back() on an empty string is undefined, so the test must stop here if nothing was
        // printed.
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.back(), '\n');
        // Status 2 is left out because its messages go on with the usage on further lines. The
        // first newline being the last character proves there is a single line.
        if (run.status == 1) {
            // One line only.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        }
        // Catches a stray DDS as well as any other file left behind by the failed run.
        EXPECT_EQ(folder.entries(), expected);
    }
}

// --help and --version answer on stdout with status 0 and touch nothing.
TEST(NvdxtProgram, HelpAndVersion) {
    for (const char* word : {"--help", "--version"}) {
        ScratchFolder folder;
        const std::string out = (folder.path() / "out.txt").string();
        // The shell sends stdout to a file so that it can be read back. The program, word and out
        // arrive as $0, $1 and $2, quoted so that spaces in a path do no harm, and the shell
        // passes on the program's status.
        const test::ProgramRun result = RunProgram(
            "/bin/sh", {"-c", "\"$0\" \"$1\" > \"$2\"", kProgram, word, out}, folder.path());
        EXPECT_EQ(result.status, 0) << word;
        EXPECT_EQ(result.err, "") << word;
        const auto bytes = test::ReadBytes(out);
        const std::string text(bytes.begin(), bytes.end());
        // 6 and 10 are the lengths of "usage:" and "nvdxt.exe " with its space. The word is made a
        // string so that text is compared, not pointers.
        EXPECT_EQ(text.substr(0, std::string(word) == "--help" ? 6 : 10),
                  std::string(word) == "--help" ? "usage:" : "nvdxt.exe ")
            << text;
        // out.txt comes from the shell's redirection, so the program itself has added nothing.
        EXPECT_EQ(folder.entries(), (Strings{"out.txt"}));
    }
}

// The three bytes in x.dds are no real DDS, just a mark to recognise. A program that opened or
// emptied its output before it had accepted the TGA would lose them and fail here.
TEST(NvdxtProgram, RefusedTgaKeepsAnOlderDds) {
    ScratchFolder folder;
    test::WriteBytes(folder.path() / "x.tga", tgaHeader(8, 8, 16));
    test::WriteBytes(folder.path() / "x.dds", {1, 2, 3});
    const test::ProgramRun result =
        RunProgram(kProgram, {"-file", "x.tga", "-dxt5"}, folder.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::ReadBytes(folder.path() / "x.dds"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(folder.entries(), (Strings{"x.dds", "x.tga"}));
}

}  // namespace
}  // namespace texmill
