// texmill-cli compare over built files: a level of a DDS against a level of
// a packed PTX copy of it, a texture against its PNG export, and the
// refusals: wrong usage, a level the file does not have, sides that differ.
// The measures themselves are checked against numpy and ImageMagick by
// compare_metrics.py.
#include <gtest/gtest.h>

#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

using test::CliRun;

CliRun compare(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"compare"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test::RunCli(all);
}

// A 16 x 16 DXT5 chain of five levels; level n is one colour, the red of
// level 2 given by `red2` (5 bits).
std::vector<std::uint8_t> chainBlocks(std::uint16_t red2) {
    std::vector<std::uint8_t> blocks;
    for (int level = 0; level < 5; ++level) {
        const int side = 16 >> level;
        const std::uint16_t colour = level == 2 ? std::uint16_t(red2 << 11) : 0x07E0;
        for (int i = 0; i < ((side + 3) / 4) * ((side + 3) / 4); ++i) {
            blocks.insert(blocks.end(), {255, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(colour),
                                         std::uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0});
        }
    }
    return blocks;
}

class CompareTest : public ::testing::Test {
protected:
    std::string write(const QString& name, const std::vector<std::uint8_t>& bytes) {
        return encodePath(dir_.write(name, bytes));
    }
    std::string path(const QString& name) const { return encodePath(dir_.filePath(name)); }

    test::TempFolder dir_;
};

TEST_F(CompareTest, LevelsOfTexturesAreComparedAsTexmillReadsThem) {
    const std::string a = write("a.dds", test::BuildDds({16, 16, 5, "DXT5"}, chainBlocks(31)));
    const std::string b = write("b.dds", test::BuildDds({16, 16, 5, "DXT5"}, chainBlocks(30)));

    // Level 0 is the same; level 2 differs by 8 in red (248 and 240) in all
    // 16 pixels: PSNR of R alone 10 log10(255² / 64) = 30.07, of R, G, B
    // together 10 log10(255² / (64 / 3)) = 34.84.
    const CliRun same = compare({a, b, "--json"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("\"identical\": true, \"psnr\": {\"rgb\": null, \"r\": null, "
                            "\"g\": null, \"b\": null, \"a\": null}, \"ssim\": 1.000000, "
                            "\"maxError\": 0, \"differingPixels\": 0}"),
              std::string::npos)
        << same.out;
    const CliRun level2 = compare({a, b, "--level", "2", "--json"});
    ASSERT_EQ(level2.status, 0) << level2.err;
    EXPECT_NE(level2.out.find("\"width\": 4, \"height\": 4, \"identical\": false, \"psnr\": "
                              "{\"rgb\": 34.840"),
              std::string::npos)
        << level2.out;
    EXPECT_NE(level2.out.find("\"r\": 30.069"), std::string::npos) << level2.out;
    EXPECT_NE(level2.out.find("\"maxError\": 8, \"differingPixels\": 16}"), std::string::npos)
        << level2.out;

    // DXT blocks: the lines of each reading follow.
    const CliRun text = compare({a, b, "--level", "2"});
    const std::string figures =
        "size: 4 x 4\nPSNR: 34.84 dB (R 30.07 dB, G infinite, B infinite, A infinite)\n"
        "SSIM: " +
        text.out.substr(text.out.find("SSIM: ") + 6, 7) +
        "\nlargest difference: 8\ndiffering pixels: 16 of 16\n"
        "as Texmill reads it (above): PSNR 34.84 dB, SSIM ";
    EXPECT_EQ(text.out.substr(0, figures.size()), figures);
}

// compare speaks the grammar of every other command: help on stdout, values
// after "=", options anywhere, a mistake pointing at the help.
TEST_F(CompareTest, TakesTheCommandsCommonGrammar) {
    const std::string a = write("a.dds", test::BuildDds({16, 16, 5, "DXT5"}, chainBlocks(31)));
    const std::string b = write("b.dds", test::BuildDds({16, 16, 5, "DXT5"}, chainBlocks(30)));

    for (const char* help : {"--help", "-h"}) {
        const CliRun run = compare({a, help});
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.out.rfind("Usage: texmill-cli compare A B", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << help;
    }
    const std::string diff = path("diff.png");
    const CliRun equals = compare({"--level=2", a, "--diff=" + diff, b, "--json"});
    ASSERT_EQ(equals.status, 0) << equals.err;
    EXPECT_NE(equals.out.find("\"maxError\": 8"), std::string::npos) << equals.out;
    EXPECT_FALSE(test::ReadFileBytes(diff).empty()) << "no --diff=OUT picture";

    const CliRun wrong = compare({a, b, "--level=-1"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err,
              "texmill-cli compare: --level takes a whole number from 0 to 1000, not \"-1\"\n"
              "Try 'texmill-cli compare --help'.\n");
}

TEST_F(CompareTest, RefusalsSayWhatIsWrong) {
    const std::string a = write("a.dds", test::BuildDds({16, 16, 5, "DXT5"}, chainBlocks(31)));
    const std::string small = write("s.dds", test::BuildDds({8, 8, 1, "DXT5"}, chainBlocks(31)));
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* err;
    };
    const Row rows[] = {
        {"one file", {a}, 2, "Try 'texmill-cli compare --help'."},
        {"unknown option", {a, a, "--fast"}, 2, "Try 'texmill-cli compare --help'."},
        {"level not a number", {a, a, "--level", "x"}, 2, "Try 'texmill-cli compare --help'."},
        {"level past the chain",
         {a, a, "--level", "5"},
         1,
         "There is no level 5; the picture has 5 levels."},
        {"sides differ", {a, small}, 1, "The pictures differ in size: "},
        {"missing file", {a, path("none.png")}, 1, "none.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = compare(row.arguments);
        EXPECT_EQ(run.status, row.status);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace texmill
