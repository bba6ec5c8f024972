// The batch convert on a generated folder tree (PTX, DDS, TGA and BMP files
// and one damaged file), checked against the single-file convert byte for
// byte; the run's decisions (skips, collisions, folders, the compressor);
// block copies through the command line; and --all-levels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <vector>

#include "codecs/PtxFixtures.h"
#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::CliRun;

// 16 x 16 B, G, R, A pixels that differ everywhere.
Bytes patternBgra(int seed) {
    // The index runs from 0 to 255, so i + seed gives blue a different byte in each pixel, and no
    // two pixels are alike. The casts wrap modulo 256: with seed 0, pixel 100 has green 300 - 256
    // = 44.
    Bytes bgra;
    for (int i = 0; i < 16 * 16; ++i) {
        bgra.insert(bgra.end(), {std::uint8_t(i + seed), std::uint8_t(3 * i), std::uint8_t(255 - i),
                                 std::uint8_t(7 * i + seed)});
    }
    return bgra;
}

// An uncompressed (type 0) 16 x 16 PTX. The pixels handed over are four bytes each at either
// depth, and the seed keeps files of the same size from having the same content, so a mixed-up
// output shows in a byte comparison.
Bytes rawPtx(std::uint8_t depth, int seed) {
    test::PtxDescription d;
    d.type = 0;
    d.depth = depth;
    d.width = 16;
    d.height = 16;
    d.fade = {1, 2, 3};
    return test::BuildPtx(d, patternBgra(seed));
}

// 16 x 16 of the four flat blocks in turn, `alpha` with DXT5 alpha halves.
Bytes flatBlocks(bool alpha, int blocks) {
    // One block covers 4 x 4 pixels, so a 16 x 16 image needs 16 of them. The index wraps with b %
    // 4, so neighbouring blocks differ and a block out of place changes the picture.
    Bytes all;
    for (int b = 0; b < blocks; ++b) {
        const test::FlatBlock& flat = test::kFlatBlocks[b % 4];
        if (alpha) {
            // The alpha half goes in ahead of the colour half, the order in which a DXT5 block
            // stores them.
            const Bytes a = test::FlatAlphaBlock(flat);
            all.insert(all.end(), a.begin(), a.end());
        }
        const Bytes c = test::FlatColourBlock(flat);
        all.insert(all.end(), c.begin(), c.end());
    }
    return all;
}

// A whole DXT chain of a width x height image, level n made of flat block n.
Bytes flatChainDds(const std::string& code, int width, int height) {
    Bytes blocks;
    int levels = 0;
    // The loop has no condition of its own and ends at the break on 1 x 1. The max keeps the
    // shorter side from reaching 0: 16 x 8 goes on as 8 x 4, 4 x 2, 2 x 1 and 1 x 1, five levels.
    for (int w = width, h = height;; w = std::max(1, w / 2), h = std::max(1, h / 2), ++levels) {
        // Sides round up to whole blocks, so levels smaller than 4 x 4 still store one. For 16 x 8
        // the counts are 8, 2, 1, 1 and 1, 13 blocks together.
        const int count = ((w + 3) / 4) * ((h + 3) / 4);
        const test::FlatBlock& flat = test::kFlatBlocks[levels % 4];
        for (int b = 0; b < count; ++b) {
            // Any code other than DXT1 gets the DXT5 alpha half, so a chain made as DXT3 has
            // blocks of the right size, 16 bytes, under a DXT3 header.
            if (code != "DXT1") {
                const Bytes a = test::FlatAlphaBlock(flat);
                blocks.insert(blocks.end(), a.begin(), a.end());
            }
            const Bytes c = test::FlatColourBlock(flat);
            blocks.insert(blocks.end(), c.begin(), c.end());
        }
        if (w == 1 && h == 1) {
            // The break skips the loop's own increment, so the 1 x 1 level is counted here;
            // without this the header would announce one level fewer than the data holds.
            ++levels;
            break;
        }
    }
    return test::BuildDds(
        {std::uint32_t(width), std::uint32_t(height), std::uint32_t(levels), code}, blocks);
}

// GoogleTest builds a new fixture for each test, so each has a temporary folder of its own and no
// output of one test can be up to date in another.
class BatchTest : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return dir_.at(name); }

    // The tree: every input kind, alpha and opaque images of one size in
    // turn (a reused store must not carry one file's alpha into the next),
    // a damaged file and a file that is not an input.
    fs::path makeTree() {
        const fs::path root = path("tree");
        test::WriteFileBytes(root / "a.ptx", rawPtx(32, 0));
        // The header promises 16 x 16 pixels but only ten bytes follow. Even at eight bytes a
        // block the 16 blocks would need 128, so reading has to fail on the length.
        test::PtxDescription truncated;
        truncated.width = 16;
        truncated.height = 16;
        test::WriteFileBytes(root / "bad.ptx", test::BuildPtx(truncated, Bytes(10)));
        test::WriteFileBytes(root / "sub/b.dds", flatChainDds("DXT5", 16, 16));
        // The extension in capitals checks that the folder walk takes inputs whatever the case of
        // their extension.
        test::WriteFileBytes(root / "sub/c.DDS", flatChainDds("DXT1", 16, 16));
        test::PtxDescription block;
        block.depth = 24;
        block.width = 16;
        block.height = 16;
        // Depth 24 goes with blocks that have no alpha half: 16 blocks of eight bytes for 16 x 16
        // pixels.
        test::WriteFileBytes(root / "sub/f.ptx", test::BuildPtx(block, flatBlocks(false, 16)));
        // The walk has to pass over this file silently: were it taken as an input, the summary's
        // counts of 6 converted and 1 failed would not hold.
        test::WriteFileBytes(root / "notes.txt", {1, 2, 3});
        // TGA with alpha and a BMP right after it in the walk.
        test::WriteFileBytes(path("src32.ptx"), rawPtx(32, 5));
        // Both sources lie outside the tree, so the batch does not find them and they do not add
        // to its counts.
        test::WriteFileBytes(path("src24.ptx"), rawPtx(24, 9));
        fs::create_directories(root / "sub/deeper");
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and does not
        // compile in a function that returns a path.
        EXPECT_EQ(test::RunCli({"convert", path("src32.ptx"), root / "sub/deeper/d.tga"}).status,
                  0);
        EXPECT_EQ(test::RunCli({"convert", path("src24.ptx"), root / "sub/deeper/e.bmp"}).status,
                  0);
        return root;
    }

    test::TempFolder dir_;
};

// The inputs that convert, relative to the tree's root; the damaged file is left out. Their stems
// are all different, so replacing the extension gives six outputs that do not collide.
const std::vector<std::string> kTreeInputs = {"a.ptx",     "sub/b.dds",        "sub/c.DDS",
                                              "sub/f.ptx", "sub/deeper/d.tga", "sub/deeper/e.bmp"};

// Replaces the last extension and keeps the folder: "sub/c.DDS" with ".png" becomes "sub/c.png",
// which is where the batch puts the output below its --out folder.
std::string withExtension(const std::string& name, const std::string& extension) {
    return fs::path(name).replace_extension(extension).string();
}

TEST_F(BatchTest, ATreeConvertsLikeSingleFilesAndASecondRunReplacesNothing) {
    const fs::path root = makeTree();
    // One worker and then two have to give the same files. Each pass has an output folder of its
    // own, as otherwise the second would find its outputs up to date and convert nothing.
    for (const char* workers : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + workers);
        const fs::path pngs = path(std::string("png-") + workers);
        const CliRun run = test::RunCli({"convert", "--to", "png", "--recursive", "-j", workers,
                                         "--out", pngs.string(), root.string()});
        // One failed file makes the status 1 but does not stop the run: the other six are still
        // converted and counted.
        EXPECT_EQ(run.status, 1) << "the damaged file fails";
        EXPECT_EQ(run.out, "6 converted, 0 up to date, 1 failed\n");
        const std::string failure =
            "failed " + (root / "bad.ptx").string() + ": The file is too short";
        EXPECT_NE(run.err.find(failure), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(pngs / "bad.png"));
        EXPECT_FALSE(fs::exists(pngs / "notes.png"));

        for (const std::string& input : kTreeInputs) {
            // The name keeps the input's own extension, as in "single-c.DDS.png". The single-file
            // result is the reference for the batch's bytes.
            const fs::path single = path("single-" + fs::path(input).filename().string() + ".png");
            ASSERT_EQ(test::RunCli({"convert", root / input, single}).status, 0) << input;
            EXPECT_EQ(test::ReadFileBytes(pngs / withExtension(input, ".png")),
                      test::ReadFileBytes(single))
                << input;
            // Each line is searched for on its own, since with two workers the order in which
            // files finish is not fixed. These lines are on standard error, the summary on
            // standard output.
            EXPECT_NE(run.err.find("converted " + (root / input).string() + " -> " +
                                   (pngs / withExtension(input, ".png")).string() + "\n"),
                      std::string::npos)
                << input;
        }

        // Back to PTX beside the PNG files, again as single files would.
        const CliRun back =
            test::RunCli({"convert", "--to", "ptx", "-r", "-j", workers, pngs.string()});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.out, "6 converted, 0 up to date, 0 failed\n");
        for (const std::string& input : kTreeInputs) {
            const fs::path png = pngs / withExtension(input, ".png");
            const fs::path single = path("single.ptx");
            ASSERT_EQ(test::RunCli({"convert", png, single}).status, 0) << input;
            EXPECT_EQ(test::ReadFileBytes(pngs / withExtension(input, ".ptx")),
                      test::ReadFileBytes(single))
                << input;
        }

        // A second run: every output is left as it was, file and content.
        std::map<std::string, std::pair<ino_t, Bytes>> before;
        // The snapshot covers every regular file below the folder, the PTX files included. The
        // inode is kept beside the bytes because a file replaced by an identical one would pass a
        // comparison of content alone.
        for (const auto& entry : fs::recursive_directory_iterator(pngs)) {
            struct stat info {};
            ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
            if (entry.is_regular_file()) {
                before[entry.path()] = {info.st_ino, test::ReadFileBytes(entry.path())};
            }
        }
        const CliRun again = test::RunCli({"convert", "--to", "png", "--recursive", "-j", workers,
                                           "--out", pngs.string(), root.string()});
        // The damaged file left no output behind, so it is tried and fails again, while the six
        // others are skipped.
        EXPECT_EQ(again.out, "0 converted, 6 up to date, 1 failed\n");
        EXPECT_NE(again.err.find("up to date " + (pngs / "sub/b.png").string() + "\n"),
                  std::string::npos)
            << again.err;
        for (const auto& [file, kept] : before) {
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_ino, kept.first) << file << " was replaced";
            EXPECT_EQ(test::ReadFileBytes(file), kept.second) << file;
        }
        // With --force they are written anew.
        const CliRun forced = test::RunCli({"convert", "--to", "png", "-r", "--force", "-j",
                                            workers, "--out", pngs.string(), root.string()});
        EXPECT_EQ(forced.out, "6 converted, 0 up to date, 1 failed\n");
    }
}

TEST_F(BatchTest, TheRunDecidesCollisionsFoldersAndTheCompressorBeforeAnyWork) {
    // The two names differ in case alone and both lead to a.tga. This needs a file system that
    // tells case apart; elsewhere the second write would replace the first file.
    test::WriteFileBytes(path("x/a.ptx"), rawPtx(32, 1));
    test::WriteFileBytes(path("x/a.PTX"), rawPtx(24, 2));
    test::WriteFileBytes(path("x/p.png"), {});
    test::WriteFileBytes(path("x/m.dds"), flatChainDds("DXT3", 8, 8));
    fs::create_directories(path("folder"));
    // The expected text is a part of standard error. Where it ends in a newline it also fixes the
    // end of the line; the others stop before wording that the test leaves open.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string expectedLine;
    };
    const std::string x = path("x").string();
    const std::vector<Case> cases = {
        {"two inputs, one output",
         {"convert", "--to", "tga", x + "/a.ptx", x + "/a.PTX"},
         1,
         "failed " + x + "/a.PTX: its output " + x + "/a.tga is already the output of " + x +
             "/a.ptx\n"},
        {"a folder without --recursive",
         {"convert", "--to", "png", path("folder")},
         1,
         "failed " + path("folder").string() +
             ": is a folder; add --recursive to take the files below it\n"},
        {"an input that is its own output",
         {"convert", "--to", "ptx", x + "/a.ptx"},
         0,
         "up to date " + x + "/a.ptx (the input itself)\n"},
        {"a DDS from pixels needs the compressor",
         {"convert", "--to", "dds", "--out", path("dds"), x + "/a.ptx"},
         1,
         "failed " + x + "/a.ptx: " + path("dds").string() +
             "/a.dds: To make a DDS file from this image you need \"nvdxt.exe\" ("},
        {"DXT3 blocks are not copied",
         {"convert", "--to", "dds", "--out", path("dds"), x + "/m.dds"},
         1,
         "DXT3 blocks have no PTX layout and are not copied: to make a DDS file from them you "
         "need \"nvdxt.exe\""},
        {"a missing input",
         {"convert", "--to", "png", x + "/none.ptx"},
         1,
         "failed " + x + "/none.ptx: Cannot open"},
    };
    // The cases share the folder x and run in order. EXPECT lets the rest go on after a mismatch,
    // and the name tells which one it was.
    for (const Case& c : cases) {
        const CliRun run = test::RunCli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.expectedLine), std::string::npos) << c.name << "\n" << run.err;
    }
    // An 18-byte TGA header and 16 * 16 * 4 = 1024 bytes of pixels make 1042. Four bytes a pixel
    // belong to the 32-bit a.ptx, so the colliding 24-bit a.PTX did not overwrite it.
    EXPECT_EQ(test::ReadFileBytes(path("x/a.tga")).size(), 18u + 16 * 16 * 4)
        << "the first input's output";
    EXPECT_FALSE(fs::exists(path("dds/a.dds"))) << "nothing written without the compressor";

    // Mistakes in the command line end with status 2, apart from the 1 of files that failed. Where
    // an input is given it is the existing folder x, so the option is what is refused.
    const std::vector<std::vector<std::string>> usages = {
        {"convert", "--to", "jpg", x},
        {"convert", "--to", "png"},
        {"convert", "--to", "png", "-j", "0", x},
        {"convert", "--to", "png", "--mask", "m.bmp", x},
        {"convert", "--to", "png", "--shiny", x},
        {"convert", "--to", "png", "--compressed", x},
    };
    for (const auto& arguments : usages) {
        const CliRun run = test::RunCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments.size() << " arguments, " << arguments.back();
        EXPECT_FALSE(run.err.empty());
    }
}

TEST_F(BatchTest, BlocksGoFromDdsToPtxAndBackUnchanged) {
    for (const char* code : {"DXT1", "DXT5"}) {
        SCOPED_TRACE(code);
        const Bytes dds = flatChainDds(code, 16, 8);
        // Each code has its own folder, so the DXT5 pass does not meet the outputs of the DXT1
        // pass.
        const fs::path source = path(std::string(code) + "/t.dds");
        test::WriteFileBytes(source, dds);
        ASSERT_EQ(test::RunCli({"convert", "--to", "ptx", source}).status, 0);
        const Bytes ptx = test::ReadFileBytes(source.parent_path() / "t.ptx");
        // The checks below read up to byte 15, so a shorter file has to stop the test here.
        ASSERT_GE(ptx.size(), 16u);
        EXPECT_EQ(ptx[0], 1) << "block-compressed";
        EXPECT_EQ(ptx[1], std::string(code) == "DXT5" ? 32 : 24);
        EXPECT_EQ(ptx[12], 5) << "every level of 16 x 8";
        // The fade colour (blue, green, red) is the measured one: the first
        // level is flat red, 248.
        EXPECT_EQ(Bytes(ptx.begin() + 13, ptx.begin() + 16), (Bytes{0, 0, 248}));

        // The single-file convert makes the same file.
        const fs::path single = path(std::string(code) + "/single.ptx");
        ASSERT_EQ(test::RunCli({"convert", source, single}).status, 0);
        EXPECT_EQ(test::ReadFileBytes(single), ptx);

        // The way back writes to another folder; beside the PTX it would land on the source t.dds,
        // and the comparison would no longer be with a separate file.
        const fs::path back = path(std::string(code) + "/back");
        const CliRun run =
            test::RunCli({"convert", "--to", "dds", "--out", back, source.parent_path() / "t.ptx"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes copied = test::ReadFileBytes(back / "t.dds");
        // Equal sizes come first: both ranges below start at byte 128, after the four magic bytes
        // and the 124-byte DDS header. The headers may differ, so of them only the code is
        // compared.
        ASSERT_EQ(copied.size(), dds.size());
        EXPECT_EQ(Bytes(copied.begin() + 128, copied.end()), Bytes(dds.begin() + 128, dds.end()))
            << "the blocks of every level";
        // The four-character code lies at byte 84 of a DDS file: 4 for the magic, 72 to the pixel
        // format and 8 into it. The range code to code + 4 leaves out the string's closing zero.
        EXPECT_EQ(Bytes(copied.begin() + 84, copied.begin() + 88), Bytes(code, code + 4));
    }
}

TEST_F(BatchTest, PtxOutputIsABlockCopyOrTheWindowsUncompressedSave) {
    // A block-compressed PTX with every level and a fade colour of its own.
    test::WriteFileBytes(path("t.dds"), flatChainDds("DXT5", 16, 8));
    // The command line takes the fade as red, green, blue while the file stores blue, green, red,
    // so 7,8,9 is expected as 9, 8, 7 in the rows below.
    ASSERT_EQ(test::RunCli({"convert", path("t.dds"), path("block.ptx"), "--fade", "7,8,9"}).status,
              0);
    const Bytes block = test::ReadFileBytes(path("block.ptx"));
    ASSERT_EQ(block.at(0), 1);
    // The decoded largest level of the source DDS is the measure for all rows: neither a block
    // copy nor an uncompressed save may change these pixels.
    ASSERT_EQ(test::RunCli({"convert", path("t.dds"), path("truth.rgba")}).status, 0);
    const Bytes truth = test::ReadFileBytes(path("truth.rgba"));

    // The type and the level count are bytes 0 and 12 of the output, and the fade is bytes 13 to
    // 15. A row without options is a plain copy and is also compared whole.
    struct Row {
        const char* name;
        std::string input;
        std::vector<std::string> options;
        std::uint8_t type;
        std::uint8_t levels;
        // Stored blue, green, red; none to skip.
        std::optional<Bytes> fade;
    };
    const std::string ptx = path("block.ptx");
    const std::string dds = path("t.dds");
    // A block copy keeps the source's five levels unless --mips caps them, and the fade stays that
    // of the source unless --fade names another. The uncompressed rows make their chain anew.
    const std::vector<Row> rows = {
        {"a block PTX is copied whole", ptx, {}, 1, 5, Bytes{9, 8, 7}},
        {"its levels capped", ptx, {"--mips", "2"}, 1, 2, Bytes{9, 8, 7}},
        {"its fade replaced when asked", ptx, {"--fade", "1,2,3"}, 1, 5, Bytes{3, 2, 1}},
        // The window's own chain: 16 x 8 gives three levels.
        {"a block PTX saved uncompressed", ptx, {"--uncompressed"}, 0, 3, std::nullopt},
        {"a DDS saved uncompressed",
         dds,
         {"--uncompressed", "--fade", "1,2,3"},
         0,
         3,
         Bytes{3, 2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows write the same out.ptx, so each convert replaces the output of the row before;
        // the status check ensures that an old file is not taken for a new one.
        std::vector<std::string> arguments = {"convert", row.input, path("out.ptx")};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const CliRun run = test::RunCli(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes out = test::ReadFileBytes(path("out.ptx"));
        ASSERT_GE(out.size(), 16u);
        EXPECT_EQ(out[0], row.type) << "1 block-compressed, 0 uncompressed";
        EXPECT_EQ(out[12], row.levels);
        if (row.fade) {
            EXPECT_EQ(Bytes(out.begin() + 13, out.begin() + 16), *row.fade);
        }
        if (row.options.empty()) {
            EXPECT_EQ(out, block) << "a copy keeps every byte";
        }
        ASSERT_EQ(test::RunCli({"convert", path("out.ptx"), path("out.rgba")}).status, 0);
        EXPECT_EQ(test::ReadFileBytes(path("out.rgba")), truth)
            << "the pixels of the largest level";
    }
    // The rows above go through the single-file convert; this run checks that --uncompressed
    // reaches the files of a batch as well.
    const CliRun batch =
        test::RunCli({"convert", "--to", "ptx", "--uncompressed", "--out", path("flat"), dds});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(test::ReadFileBytes(path("flat/t.ptx")).at(0), 0)
        << "the batch saves uncompressed too";
}

TEST_F(BatchTest, AllLevelsWritesEachLevelAsItsOwnImage) {
    const fs::path dds = path("chain.dds");
    test::WriteFileBytes(dds, flatChainDds("DXT5", 8, 4));
    fs::create_directories(path("out"));
    ASSERT_EQ(test::RunCli({"convert", "--all-levels", dds, path("out/level.rgba")}).status, 0);
    // Level n is made of flat block n: 8 x 4, 4 x 2, 2 x 1, 1 x 1.
    const int sides[4][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (int level = 0; level < 4; ++level) {
        const test::FlatBlock& flat = test::kFlatBlocks[level];
        Bytes expected;
        // The pixel counts are 32, 8, 2 and 1, at four bytes each in R, G, B, A order. The last
        // levels are stored as a whole block of 16 pixels but have to be written at their real
        // size.
        for (int i = 0; i < sides[level][0] * sides[level][1]; ++i) {
            expected.insert(expected.end(), {std::uint8_t(flat.rgb[0]), std::uint8_t(flat.rgb[1]),
                                             std::uint8_t(flat.rgb[2]), flat.alpha});
        }
        EXPECT_EQ(test::ReadFileBytes(path("out/level_" + std::to_string(level) + ".rgba")),
                  expected)
            << "level " << level;
    }
    // The chain ends at 1 x 1 with index 3, so a fifth file would mean a level that the DDS does
    // not hold.
    EXPECT_FALSE(fs::exists(path("out/level_4.rgba")));

    // An uncompressed PTX's levels as they are stored, capped by --mips.
    test::PtxDescription d;
    d.type = 0;
    d.width = 2;
    d.height = 2;
    d.levelCount = 2;
    Bytes file = test::BuildPtx(d, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // The second level is appended by hand: eight bytes ahead of its single pixel, then the pixel
    // as blue 30, green 20, red 10, alpha 40. It has to come out as 10, 20, 30, 40 in RGBA order.
    file.insert(file.end(), {4, 0, 0, 0, 0, 0, 0, 0, 30, 20, 10, 40});
    test::WriteFileBytes(path("raw.ptx"), file);
    ASSERT_EQ(
        test::RunCli({"convert", "--all-levels", path("raw.ptx"), path("out/raw.rgba")}).status, 0);
    EXPECT_EQ(test::ReadFileBytes(path("out/raw_1.rgba")), (Bytes{10, 20, 30, 40}));
    // With --mips 1 the same two-level file gives only the level with index 0.
    ASSERT_EQ(test::RunCli(
                  {"convert", "--all-levels", "--mips", "1", path("raw.ptx"), path("out/one.rgba")})
                  .status,
              0);
    EXPECT_TRUE(fs::exists(path("out/one_0.rgba")));
    EXPECT_FALSE(fs::exists(path("out/one_1.rgba")));
}

// A later level that cannot be written leaves none of the set: the earlier
// levels' files are not left behind, and a file they would have replaced
// keeps its bytes.
TEST_F(BatchTest, AllLevelsWritesEveryLevelOrNone) {
    test::PtxDescription d;
    d.type = 0;
    d.width = 2;
    d.height = 2;
    d.levelCount = 2;
    Bytes file = test::BuildPtx(d, Bytes(16, 7));
    file.insert(file.end(), {4, 0, 0, 0, 0, 0, 0, 0, 30, 20, 10, 40});
    test::WriteFileBytes(path("two.ptx"), file);
    fs::create_directories(path("set"));
    // Level 0 would replace this file with 2 * 2 * 4 = 16 bytes, so the three bytes still being
    // there shows that it was not touched.
    test::WriteFileBytes(path("set/new_0.rgba"), Bytes{1, 2, 3});
    // A folder under the name of level 1 makes writing that level fail, after level 0 could
    // already have been written.
    fs::create_directories(path("set/new_1.rgba"));

    const auto run =
        test::RunCli({"convert", "--all-levels", path("two.ptx"), path("set/new.rgba")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("new_1.rgba"), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadFileBytes(path("set/new_0.rgba")), (Bytes{1, 2, 3}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(path("set"))) {
        left.push_back(entry.path().filename().string());
    }
    // A directory listing has no fixed order, so the names are sorted first. The exact list also
    // shows that no temporary file stays behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"new_0.rgba", "new_1.rgba"}));
}

}  // namespace
}  // namespace texmill
