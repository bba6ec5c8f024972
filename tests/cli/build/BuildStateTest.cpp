// The build's state file: what it keeps comes back exactly, names with
// tabs and line ends included, and anything damaged loads as nothing (so
// everything is made again) rather than as wrong facts; saving and judging
// against it give the verdict table a build tool is expected to give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "cli/build/BuildState.h"
#include "cli/build/Staleness.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

// The values are picked to strain the text format. The input name holds a tab, a line end and a
// backslash, which must not be mistaken for the format's own separators and escapes, and the
// options hold spaces. The input's stamp and hash differ from the output's, so swapped fields
// would show.
OutputRecord sampleRecord() {
    OutputRecord record;
    record.input = "../src/odd\tname\nwith\\slash.png";
    // The second number is beyond 2^53, so it comes back exactly only if it is kept as a 64-bit
    // integer and never passes through a double.
    record.inputStamp = {10, 1'700'000'000'123'456'789, 2049, 77};
    record.inputHash = "0123456789abcdef0123456789abcdef";
    record.options = "--resize pow2 --quality best";
    record.release = "1.1c";
    record.outputStamp = {20, 5, 2049, 78};
    record.outputHash = "fedcba9876543210fedcba9876543210";
    return record;
}

TEST(BuildStateTest, TextComesBackExactly) {
    // The second entry has a tab in its key and a default record, so empty fields have to survive
    // as well.
    const std::map<std::string, OutputRecord> records = {{"a/b.tga", sampleRecord()},
                                                         {"tab\there.tga", OutputRecord{}}};
    EXPECT_EQ(ParseStateText(StateText(records)), records);
}

TEST(BuildStateTest, DamagedTextLoadsAsNothing) {
    const std::string good = StateText({{"a.tga", sampleRecord()}});
    // The first line is split off so that a row can pair a good record with a bad header, or a
    // good header with a bad record.
    const std::string header = good.substr(0, good.find('\n') + 1);
    const std::string line = good.substr(header.size());
    // The handwritten records have all 14 fields: the key, the input, four stamp numbers, a hash,
    // options, release, four more numbers and a hash. Each therefore fails for its one flaw alone,
    // the x in place of a number or the unknown escape \q.
    const struct {
        const char* name;
        std::string text;
    } damaged[] = {
        {"empty", ""},
        {"other version", "texmill-state 2\n" + line},
        {"cut short", good.substr(0, good.size() - 5)},
        {"a field missing", header + line.substr(line.find('\t') + 1)},
        {"a number that is none", header + "a\tb\tx\t1\t1\t1\th\to\tr\t1\t1\t1\t1\th\n"},
        {"a bad escape", header + "a\\q\tb\t1\t1\t1\t1\th\to\tr\t1\t1\t1\t1\th\n"},
    };
    for (const auto& row : damaged) {
        EXPECT_FALSE(ParseStateText(row.text)) << row.name;
    }
}

class StateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder_ = fs::temp_directory_path() /
                  ("texmill-state-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left a folder of the same name, since process ids are
        // used again.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so the file is closed and complete by the end of the
        // statement; earlier content is replaced.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    fs::path folder_;
};

TEST_F(StateFolderTest, SavesAtomicallyAndLoadsBack) {
    BuildState state = BuildState::Load(folder_);
    EXPECT_TRUE(state.records().empty());
    state.put("a.tga", sampleRecord());
    state.save();
    // The second Load starts from the folder alone, so this compares what reached the disk with
    // what is in memory.
    EXPECT_EQ(BuildState::Load(folder_).records(), state.records());
    // Only the state itself is left: no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    write(kBuildStateName, "garbage");
    EXPECT_TRUE(BuildState::Load(folder_).records().empty());
}

// Each row changes one thing after an output was recorded and names the
// verdict a rerun must give.
TEST_F(StateFolderTest, VerdictsFollowContentNotTimes) {
    const std::string input = (folder_ / "in.png").string();
    const std::string output = (folder_ / "out.tga").string();
    // Both files are written anew before they are stamped and hashed, so a row does not depend on
    // the one before it, which may have edited or deleted them.
    const auto record = [&] {
        write("in.png", "input bytes");
        write("out.tga", "output bytes");
        OutputRecord made{"in.png", *StampOf(input),  *HashOfFile(input), "--flip",
                          "1.1c",   *StampOf(output), *HashOfFile(output)};
        return made;
    };
    const OutputStep step{input, output, "in.png", "--flip", "1.1c"};
    const auto touch = [](const std::string& path) {
        // A whole hour makes the new time differ however coarsely the file system keeps times.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
    };
    // Only the two touched rows expect a refreshed record: the time has moved but the content
    // still matches its hash. "other bytes" is as long as "input bytes", so the size alone would
    // not give the edited input away.
    const struct {
        const char* name;
        std::function<void(OutputStep&)> change;
        bool force;
        Staleness expected;
        bool refreshed;
    } rows[] = {
        {"nothing", [](OutputStep&) {}, false, Staleness::UpToDate, false},
        {"forced", [](OutputStep&) {}, true, Staleness::Forced, false},
        {"input touched", [&](OutputStep&) { touch(input); }, false, Staleness::UpToDate, true},
        {"output touched", [&](OutputStep&) { touch(output); }, false, Staleness::UpToDate, true},
        {"input edited", [&](OutputStep&) { write("in.png", "other bytes"); }, false,
         Staleness::InputChanged, false},
        {"output edited by hand", [&](OutputStep&) { write("out.tga", "edited"); }, false,
         Staleness::OutputChanged, false},
        {"output deleted", [&](OutputStep&) { fs::remove(output); }, false,
         Staleness::OutputMissing, false},
        {"options", [](OutputStep& s) { s.options = "--flip --mips 2"; }, false,
         Staleness::OptionsChanged, false},
        {"release", [](OutputStep& s) { s.release = "1.2"; }, false, Staleness::ProgramChanged,
         false},
        {"another input", [](OutputStep& s) { s.recordedInput = "other.png"; }, false,
         Staleness::New, false},
    };
    for (const auto& row : rows) {
        // The record has to be taken before the change, or it would describe the changed files and
        // nothing would look stale.
        const OutputRecord made = record();
        OutputStep changed = step;
        row.change(changed);
        const Verdict verdict = Judge(changed, &made, row.force);
        EXPECT_EQ(verdict.why, row.expected) << row.name;
        EXPECT_EQ(verdict.refreshed.has_value(), row.refreshed) << row.name;
    }
    // A null record stands for an output that was not recorded before.
    EXPECT_EQ(Judge(step, nullptr, false).why, Staleness::New);
}

}  // namespace
}  // namespace texmill
