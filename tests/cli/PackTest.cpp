// --pack and --mip-filter from the command line. Every way a PTX output is
// written (block copies of DDS and PTX files, packed ones included, the
// real compressor's output, a batch) is written plain and packed, and the
// packed file must hold exactly the plain one's levels under every rule the
// reader and the check apply (PackedPtxExpect.h). --pack fits block PTX
// outputs only, and the linear mip filter keeps one-pixel stripes bright in
// the uncompressed writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "codecs/PackedPtxExpect.h"
#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Most tests here write a PTX twice, plain and with --pack, and let ExpectPackedLike compare the
// two, so no packed bytes are stored as expected results.
class PackTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return encodePath(dir_.filePath(QString::fromStdString(name)));
    }

    // Converts `input` to NAME.ptx and NAME-packed.ptx with `options`, and
    // holds the packed file to the plain one; returns its packed levels.
    int convertBothWays(const std::string& input, const std::string& name,
                        const std::vector<std::string>& options = {}) {
        // Names the pair in each failure message, since one test may convert many files through
        // here.
        SCOPED_TRACE(name);
        const std::string plain = path(name + ".ptx");
        const std::string packed = path(name + "-packed.ptx");
        std::vector<std::string> arguments = {"convert", input, plain};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const test::CliRun first = test::RunCli(arguments);
        EXPECT_EQ(first.status, 0) << first.err;
        // Index 2 is the output path, after "convert" and the input. Everything else stays the
        // same for the second run, so --pack is the one difference between the two files.
        arguments[2] = packed;
        arguments.push_back("--pack");
        const test::CliRun second = test::RunCli(arguments);
        EXPECT_EQ(second.status, 0) << second.err;
        // The comparison reports its own failures; the returned count lets the caller make sure
        // that packing took place at all.
        return test::ExpectPackedLike(test::ReadFileBytes(packed), test::ReadFileBytes(plain));
    }

    // A 64 x 64 picture with alpha: smooth ramps, flat patches and noise,
    // as an uncompressed PTX.
    std::string picturePtx() const {
        test::PtxDescription d;
        d.type = 0;
        d.depth = 32;
        d.width = 64;
        d.height = 64;
        Bytes bgra;
        // A fixed seed, so that the picture and the packed sizes are the same in every run.
        unsigned noise = 12345;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Unsigned arithmetic wraps, which this generator relies on. It steps for flat
                // pixels too, so the noise does not depend on where the patch lies.
                noise = noise * 1103515245u + 12345u;
                // The upper left quarter is one colour, which packs well. Elsewhere blue and green
                // are ramps from 0 to 252, and red takes bits 16 to 23 of the noise, as the low
                // bits of such a generator repeat after short cycles. Alpha changes at column 48,
                // a multiple of 4, so in the full-size level each 4 x 4 block is either all opaque
                // or all clear.
                const bool flat = x < 32 && y < 32;
                bgra.insert(bgra.end(),
                            {std::uint8_t(flat ? 40 : x * 4), std::uint8_t(flat ? 90 : y * 4),
                             std::uint8_t(flat ? 200 : (noise >> 16) & 0xFF),
                             std::uint8_t(x < 48 ? 255 : 0)});
            }
        }
        const std::string file = path("picture.ptx");
        test::WriteFileBytes(file, test::BuildPtx(d, bgra));
        return file;
    }

    test::TempFolder dir_;
};

TEST_F(PackTest, BlockCopiesOfEveryKindPackToTheirOwnLevels) {
    const fs::path corpus = test::CorpusDir();
    const char* inputs[] = {
        "dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds",
        "dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds",
        "dds/crafted/nvcompress_bc3_256x64.dds",
        "dds/crafted/nvcompress_bc3_2048x8.dds",
        "dds/crafted/nvcompress_bc1_8x8.dds",
        "ptx/valid/dxt5_16x16_3lv.ptx",
        "ptx/valid/dxt1_16x16_3lv.ptx",
        "ptx/valid/dxt5_16x16_packed.ptx",
    };
    int packed = 0;
    for (const char* input : inputs) {
        // The file's stem names the outputs, so two inputs of the same stem in different folders
        // would overwrite each other's results.
        packed += convertBothWays((corpus / input).string(), fs::path(input).stem().string());
    }
    // The count is for all inputs together: one file may keep its levels plain, but the comparison
    // would prove little if nearly all of them did.
    EXPECT_GT(packed, 5) << "too few levels came out packed to test anything";
}

TEST_F(PackTest, TheCompressorsLevelsPackToThemselves) {
    const std::string picture = picturePtx();
    // The compressor runs once for the plain file and once for the packed one, so this relies on
    // it giving the same blocks for the same picture.
    EXPECT_GT(
        convertBothWays(picture, "compressed", {"--compressed", "--compressor", TEXMILL_NVDXT}), 0);
    // Zero packed levels are accepted here: what counts is that the linear filter and the limit of
    // three levels give the same levels both ways.
    EXPECT_GE(convertBothWays(picture, "linear",
                              {"--compressed", "--compressor", TEXMILL_NVDXT, "--mip-filter",
                               "linear", "--mips", "3"}),
              0);
}

// --pack-quality's blocks pack smaller than the plain compressor's, and
// the file obeys the rules: its levels are those of its own block copy
// written plain.
TEST_F(PackTest, PackQualityMakesSmallerFilesThatFollowTheRules) {
    const std::string picture = picturePtx();
    std::vector<std::string> arguments = {"convert",      picture,  path("exact.ptx"),
                                          "--compressed", "--pack", "--compressor",
                                          TEXMILL_NVDXT};
    ASSERT_EQ(test::RunCli(arguments).status, 0);
    // The list is used again with a new output path, so the two runs differ in --pack-quality
    // alone and their sizes can be compared.
    arguments[2] = path("small.ptx");
    arguments.insert(arguments.end(), {"--pack-quality", "1"});
    const test::CliRun run = test::RunCli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // The plain twin is copied from small.ptx itself, because --pack-quality is refused without
    // --pack and the compressor's usual blocks would differ. Without --pack the copy writes its
    // levels plain.
    ASSERT_EQ(test::RunCli({"convert", path("small.ptx"), path("small-plain.ptx")}).status, 0);
    const Bytes small = test::ReadFileBytes(path("small.ptx"));
    EXPECT_LT(small.size(), test::ReadFileBytes(path("exact.ptx")).size());
    EXPECT_GT(test::ExpectPackedLike(small, test::ReadFileBytes(path("small-plain.ptx"))), 0);
}

TEST_F(PackTest, ABatchPacksEachOutput) {
    const fs::path corpus = test::CorpusDir();
    const std::vector<std::string> inputs = {
        (corpus / "dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds").string(),
        (corpus / "ptx/valid/dxt1_16x16_3lv.ptx").string(),
        (corpus / "dds/crafted/nvcompress_bc3_256x64.dds").string(),
    };
    // Both batches get the same inputs in the same order, so each packed file has a plain one at
    // the same relative path.
    for (const char* folder : {"plain", "packed"}) {
        std::vector<std::string> arguments = {"convert", "--to", "ptx", "--out", path(folder)};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        if (std::string(folder) == "packed") {
            arguments.push_back("--pack");
        }
        const test::CliRun run = test::RunCli(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(path("packed"))) {
        // The batch's state file lies beside the textures.
        if (entry.is_regular_file() && entry.path().extension() == ".ptx") {
            // The path below "packed" is looked up below "plain", whatever folders the batch made
            // in between.
            const fs::path plain = path("plain") / fs::relative(entry.path(), path("packed"));
            SCOPED_TRACE(entry.path().string());
            test::ExpectPackedLike(test::ReadFileBytes(entry.path()), test::ReadFileBytes(plain));
            ++files;
        }
    }
    // Without this count, a batch that wrote no .ptx at all would pass, as the loop would have
    // nothing to compare.
    EXPECT_EQ(files, 3);
}

TEST_F(PackTest, PackFitsBlockPtxOutputsOnly) {
    const std::string input = picturePtx();
    // Covers --pack with an output that has no block levels, an unknown filter name, and
    // --pack-quality without --compressed, without --pack and above its limit of 6.
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } rows[] = {
        {{"convert", input, path("x.png"), "--pack"}, "--pack packs the block levels of a .ptx"},
        {{"convert", input, path("x.ptx"), "--pack", "--uncompressed"}, "plain pixels"},
        {{"convert", "--to", "tga", input, "--pack"}, "--pack packs the block levels of .ptx"},
        {{"convert", input, path("x.ptx"), "--mip-filter", "gamma"},
         "--mip-filter takes stored or linear, not \"gamma\""},
        {{"convert", input, path("x.ptx"), "--compressed", "--pack-quality", "0.5"},
         "--pack-quality picks the compressor's blocks for packing: it needs --compressed and "
         "--pack"},
        {{"convert", input, path("x.ptx"), "--pack", "--pack-quality", "0.5"},
         "needs --compressed"},
        {{"convert", input, path("x.ptx"), "--compressed", "--pack", "--pack-quality", "9"},
         "--pack-quality takes the decibels each level may lose, above 0 and up to 6, not \"9\""},
    };
    for (const auto& row : rows) {
        const test::CliRun run = test::RunCli(row.arguments);
        // Status 2 is wrong usage, as opposed to a conversion that was tried and failed.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    }
}

// Level 2 of an uncompressed PTX of one-pixel black and white columns.
Bytes secondLevelOfStripes(const std::vector<std::string>& options, const std::string& source,
                           const std::string& output) {
    // The source has to be 8 x 8, because the offset below is worked out for that size.
    std::vector<std::string> arguments = {"convert", source, output, "--uncompressed"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const test::CliRun run = test::RunCli(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes file = test::ReadFileBytes(output);
    // Header, level 1's record and 8 x 8 pixels, level 2's record.
    const std::size_t at = 16 + 8 + 8 * 8 * 4 + 8;
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                 file.begin() + static_cast<std::ptrdiff_t>(at + 4 * 4 * 4));
}

TEST_F(PackTest, LinearLightKeepsStripesBrightAndAlphaAsStored) {
    test::PtxDescription d;
    d.type = 0;
    d.depth = 32;
    d.width = 8;
    d.height = 8;
    Bytes bgra;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Alpha gets the same stripes as the colours, so the test can show that the linear
            // filter treats it differently.
            const std::uint8_t v = x % 2 == 0 ? 0 : 255;
            bgra.insert(bgra.end(), {v, v, v, v});
        }
    }
    const std::string source = path("stripes.ptx");
    test::WriteFileBytes(source, test::BuildPtx(d, bgra));
    // No filter is named here, so this also pins the default to averaging the stored values.
    const Bytes stored = secondLevelOfStripes({}, source, path("stored.ptx"));
    const Bytes linear =
        secondLevelOfStripes({"--mip-filter", "linear"}, source, path("linear.ptx"));
    for (std::size_t i = 0; i < stored.size(); i += 4) {
        // Each 2 x 2 group holds two 0s and two 255s: 510 / 4 = 127.5, cut to 127.
        EXPECT_EQ(Bytes(stored.begin() + i, stored.begin() + i + 4), Bytes({127, 127, 127, 127}));
        // In linear light the mean of black and white is 0.5, which sRGB stores as about 0.735,
        // and 0.735 x 255 rounds to 188. Alpha is no light, so it keeps the plain mean of 127.
        EXPECT_EQ(Bytes(linear.begin() + i, linear.begin() + i + 4), Bytes({188, 188, 188, 127}));
    }
}

}  // namespace
}  // namespace texmill
