/*
 * Checks sequential reading of an input file and the refusal of paths that are not readable
 * regular files. Each test works on real files in a temporary folder that the fixture creates
 * before it and removes after it.
 */
#include "util/InputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "util/CommandError.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("texmill-input-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(InputFileTest, ReadsSequentiallyAndReportsShortReadsAtTheEnd) {
    const fs::path path = folder_ / "five.bin";
    // The unnamed stream closes at the end of this statement, so all five bytes are written before
    // the file is opened for reading.
    std::ofstream(path, std::ios::binary) << "abcde";
    InputFile file(path.string());
    EXPECT_EQ(file.size(), 5u);
    std::array<std::uint8_t, 3> part{};
    EXPECT_EQ(file.read(part), 3u);
    EXPECT_EQ(part[2], 'c');
    EXPECT_EQ(file.remaining(), 2u);
    EXPECT_EQ(file.read(part), 2u);
    EXPECT_EQ(file.read(part), 0u);
}

TEST_F(InputFileTest, RefusesWhatIsNotAReadableRegularFile) {
    const fs::path fifo = folder_ / "pipe.ptx";
    // Nothing writes to this pipe, so a plain blocking open for reading would hang here instead of
    // failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path missing = folder_ / "missing.ptx";
    for (const fs::path& path : {fifo, missing, folder_}) {
        try {
            InputFile file(path.string());
            // Records the failure without leaving the loop, so the remaining paths are still
            // tried.
            ADD_FAILURE() << "opened " << path;
        } catch (const CommandError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
        }
    }
    EXPECT_FALSE(isRegularFile(fifo.string()));
    EXPECT_FALSE(isRegularFile(missing.string()));
}

}  // namespace
}  // namespace texmill
