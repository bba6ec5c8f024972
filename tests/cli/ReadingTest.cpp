// --reading on convert, thumbnail and compare, over one DXT1 block whose
// pixels differ between the readings: white and black endpoints (Texmill
// reads white as 248/252/248, the standard reading as 255) and every index,
// so the thirds differ too. The commands must decode in the reading asked,
// compare must report both readings' figures, and a reading it does not
// know is wrong usage.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "codecs/TextureBuilder.h"
#include "codecs/blocks/LevelDecode.h"
#include "image/CellGrid.h"
#include "image/GridRgba.h"
#include "support/CliRun.h"
#include "support/TempFolder.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

using test::CliRun;

// c0 white, c1 black, each row indices 0, 1, 2, 3.
const std::vector<std::uint8_t> kBlock = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};

std::vector<std::uint8_t> decoded(BlockReading reading) {
    CellGrid grid;
    DecodeLevel(kBlock, PixelFormat::Dxt1, {}, 4, 4, grid, reading);
    return GridRgba(grid, 4, 4, false);
}

std::vector<std::uint8_t> rgbaOf(const QString& path) {
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    EXPECT_FALSE(image.isNull()) << "no picture at " << path.toStdString();
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = image.constScanLine(y);
        rgba.insert(rgba.end(), row, row + image.width() * 4);
    }
    return rgba;
}

class ReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(decoded(BlockReading::Texmill), decoded(BlockReading::Standard))
            << "the fixture block must read differently in the two readings";
        dds_ = encodePath(dir_.write("block.dds", test::BuildDds({4, 4, 1, "DXT1"}, kBlock)));
    }
    std::string path(const QString& name) const { return encodePath(dir_.filePath(name)); }

    test::TempFolder dir_;
    std::string dds_;
};

TEST_F(ReadingTest, DecodingCommandsDecodeInTheReadingAsked) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        // What the command writes, when it is not OUT.png itself.
        const char* written;
        BlockReading expected;
    };
    const std::string out = path("out.png");
    const Row rows[] = {
        {"convert by default", {"convert", dds_, out}, "out.png", BlockReading::Texmill},
        {"convert texmill",
         {"convert", "--reading=texmill", dds_, out},
         "out.png",
         BlockReading::Texmill},
        {"convert standard",
         {"convert", "--reading", "standard", dds_, out},
         "out.png",
         BlockReading::Standard},
        {"convert every level standard",
         {"convert", "--all-levels", dds_, out, "--reading", "standard"},
         "out_0.png",
         BlockReading::Standard},
        {"thumbnail by default", {"thumbnail", dds_, out, "16"}, "out.png", BlockReading::Texmill},
        {"thumbnail standard",
         {"thumbnail", "--reading", "standard", dds_, out, "16"},
         "out.png",
         BlockReading::Standard},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = test::RunCli(row.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(rgbaOf(dir_.filePath(row.written)), decoded(row.expected));
    }
}

TEST_F(ReadingTest, CompareReportsBothReadingsAndDiffsTheOneAsked) {
    // The source picture is the standard reading's pixels.
    const auto standard = decoded(BlockReading::Standard);
    const QImage picture(standard.data(), 4, 4, 16, QImage::Format_RGBA8888);
    const std::string png = path("source.png");
    ASSERT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(decodePath(png), "PNG"));

    // Texmill's white is 7 below 255 and its thirds 5 and 2 below: 12 of 16
    // pixels differ; black reads the same.
    const CliRun text = test::RunCli({"compare", dds_, png});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("largest difference: 7\ndiffering pixels: 12 of 16\n"
                            "as Texmill reads it (above): PSNR "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("standard reading, as graphics hardware decodes it: PSNR infinite, "
                            "SSIM 1.00000, largest difference 0, differing pixels 0 of 16\n"),
              std::string::npos)
        << text.out;

    const std::string diff = path("diff.png");
    const CliRun json =
        test::RunCli({"compare", dds_, png, "--json", "--reading", "standard", "--diff", diff});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"differingPixels\": 0, \"reading\": \"standard\", \"readings\": "
                            "{\"texmill\": {\"identical\": false,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"maxError\": 7, \"differingPixels\": 12}, \"standard\": "
                            "{\"identical\": true,"),
              std::string::npos)
        << json.out;
    // The diff is of the reading asked: black for the standard one, not
    // for Texmill's.
    std::vector<std::uint8_t> black;
    for (int i = 0; i < 16; ++i) {
        black.insert(black.end(), {0, 0, 0, 255});
    }
    EXPECT_EQ(rgbaOf(decodePath(diff)), black);
    ASSERT_EQ(test::RunCli({"compare", dds_, png, "--diff", diff}).status, 0);
    EXPECT_NE(rgbaOf(decodePath(diff)), black);

    // Two pictures have one reading only.
    const CliRun pictures = test::RunCli({"compare", png, png, "--json"});
    ASSERT_EQ(pictures.status, 0) << pictures.err;
    EXPECT_EQ(pictures.out.find("\"readings\""), std::string::npos) << pictures.out;
}

TEST_F(ReadingTest, AnUnknownReadingIsWrongUsage) {
    const std::string out = path("out.png");
    const std::vector<std::vector<std::string>> runs = {
        {"convert", dds_, out, "--reading", "game"},
        {"thumbnail", dds_, out, "16", "--reading=game"},
        {"compare", dds_, dds_, "--reading", "game"},
    };
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments[0]);
        const CliRun run = test::RunCli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "texmill-cli " + arguments[0] +
                               ": --reading takes texmill or standard, not \"game\"\n"
                               "Try 'texmill-cli " +
                               arguments[0] + " --help'.\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace texmill
