// texmill-cli check: the plain and JSON forms of its output, and its exit
// statuses (0 with warnings only, 1 when a file has an error or cannot be
// read, 2 for wrong usage). What each finding says is the codec tests' part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/TempFolder.h"

namespace texmill {
namespace {

using test::CliRun;

CliRun check(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"check"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test::RunCli(all);
}

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 4 x 4 DXT1 file of one four-colour block: nothing to report.
        const std::vector<std::uint8_t> block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
        good_ = write("good.dds", test::BuildDds({4, 4, 1, "DXT1"}, block));
        // The same with two bytes after its level: a warning.
        std::vector<std::uint8_t> trailing = test::BuildDds({4, 4, 1, "DXT1"}, block);
        trailing.insert(trailing.end(), {0, 0});
        warned_ = write("warned.dds", trailing);
        // An uncompressed 4 x 4 PTX whose level states 60 bytes: an error.
        test::PtxDescription d;
        d.type = 0;
        d.width = 4;
        d.height = 4;
        d.payloadSizeField = 60;
        bad_ = write("bad\x01.ptx", test::BuildPtx(d, std::vector<std::uint8_t>(64, 0)));
    }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return dir_.write(QString::fromUtf8(name), bytes).toStdString();
    }

    test::TempFolder dir_;
    std::string good_;
    std::string warned_;
    std::string bad_;
};

TEST_F(CheckTest, PlainTextGivesOneLinePerFindingOrOk) {
    const CliRun run = check({good_, warned_, bad_});
    std::string badShown = bad_;
    badShown[badShown.find('\x01')] = '?';
    EXPECT_EQ(run.out, good_ + ": ok\n" + warned_ +
                           ": warning trailing-bytes: 2 bytes follow the last level, which "
                           "ends at offset 136.\n" +
                           badShown +
                           ": error level-size-mismatch: level 0 (4 \u00d7 4) states 60 bytes; "
                           "its pixels need 64.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
}

TEST_F(CheckTest, JsonGivesOneObjectPerFile) {
    const CliRun run = check({"--json", good_, bad_});
    EXPECT_EQ(run.out, "{\"file\": \"" + good_ +
                           "\", \"findings\": []}\n"
                           "{\"file\": \"" +
                           bad_.substr(0, bad_.find('\x01')) + "\\u0001.ptx" +
                           "\", \"findings\": [{\"severity\": \"error\", \"id\": "
                           "\"level-size-mismatch\", \"level\": 0, \"text\": \"level 0 (4 "
                           "\u00d7 4) states 60 bytes; its pixels need 64.\"}]}\n");
    EXPECT_EQ(run.status, 1);

    const CliRun fileWide = check({warned_, "--json"});
    EXPECT_NE(fileWide.out.find("\"id\": \"trailing-bytes\", \"level\": null"), std::string::npos)
        << fileWide.out;
}

TEST_F(CheckTest, ExitStatusesSayWhatHappened) {
    const std::string missing = dir_.filePath("missing.ptx").toStdString();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    } rows[] = {
        {"nothing to report", {good_}, 0},
        {"warnings only", {good_, warned_}, 0},
        {"an error", {good_, bad_}, 1},
        {"a file that cannot be read", {missing, good_}, 1},
        {"no file", {"--json"}, 2},
        {"an unknown option", {"--strict", good_}, 2},
        {"a file named like an option after --", {"--", "--json"}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = check(row.arguments);
        EXPECT_EQ(run.status, row.status) << run.out << run.err;
        if (row.status == 2) {
            EXPECT_NE(run.err.find("\nTry 'texmill-cli check --help'.\n"), std::string::npos)
                << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    // A file that cannot be read is named on stderr, and the others still run.
    const CliRun run = check({missing, good_});
    EXPECT_NE(run.err.find("missing.ptx"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, good_ + ": ok\n");
}

}  // namespace
}  // namespace texmill
