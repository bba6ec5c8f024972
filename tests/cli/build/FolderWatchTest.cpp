// The watch sees an editor's save as one finished change however the
// editor writes: in place, to a temporary renamed over the file, or as a
// slow copy that keeps the file open between writes; it sees files in
// folders made after it started, and removals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "cli/build/FolderWatch.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test writes files below a fresh folder while a FolderWatch looks on, then compares the list
// that next returns with what was done. Files that should not count as changes are written before
// watch is called.
class FolderWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("texmill-watch-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return (folder_ / name).string(); }

    FolderWatch watch() const {
        return FolderWatch({folder_.string()}, true,
                           {[](const std::string& path) {
                                // Names that start with a dot are filtered out, which keeps an
                                // editor's temporary file from being reported. Only the last part
                                // of the path is looked at.
                                return !fs::path(path).filename().string().starts_with(".");
                            },
                            {}});
    }

    fs::path folder_;
};

std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(FolderWatchTest, EachSaveIsOneFinishedChange) {
    const std::string target = at("picture.png");
    writeFile(target, "old");
    // Each save ends with one visible file at the target, and a single Written change is expected
    // whatever steps led there.
    const struct {
        const char* name;
        std::function<void()> save;
    } saves[] = {
        {"in place", [&] { writeFile(target, "in place"); }},
        {"temporary renamed over it",
         [&] {
             // The temporary has a dot name and lies in the watched folder, so the rename is the
             // only step that may be reported.
             writeFile(at(".picture.png.tmp"), "renamed");
             fs::rename(at(".picture.png.tmp"), target);
         }},
        {"a burst of saves",
         [&] {
             for (const char* text : {"one", "two", "three"}) {
                 writeFile(target, text);
             }
         }},
        {"slow copy, open between writes",
         [&] {
             std::ofstream slow(target, std::ios::binary);
             for (int chunk = 0; chunk < 3; ++chunk) {
                 slow << std::string(1000, 'x') << std::flush;
                 // The pause is longer than the 50 ms given to next, so a watch that merely waited
                 // for that much quiet would report the file after the first 1000 bytes.
                 std::this_thread::sleep_for(120ms);
             }
         }},
    };
    for (const auto& row : saves) {
        // The watch is set up before the editor thread starts, so no part of the save can slip by
        // unseen.
        FolderWatch watching = watch();
        std::thread editor(row.save);
        const std::vector<FileChange> changes = watching.next(50ms);
        // Nothing may count before the editor is done with the file.
        const std::string seen = readAll(target);
        // The join comes before the ASSERT below, which may leave the test early: destroying a
        // thread that is still joinable ends the program.
        editor.join();
        ASSERT_EQ(changes.size(), 1u) << row.name;
        EXPECT_EQ(changes[0].kind, FileChange::Kind::Written) << row.name;
        EXPECT_EQ(changes[0].path, target) << row.name;
        // The text read as soon as the change was reported must equal the final text. For the slow
        // copy an early report would show fewer than 3000 bytes.
        EXPECT_EQ(seen, readAll(target)) << row.name;
    }
}

TEST_F(FolderWatchTest, NewFoldersAndRemovals) {
    writeFile(at("gone.png"), "x");
    FolderWatch watching = watch();
    fs::create_directories(at("new/deeper"));
    // The file follows its new folders at once, so it may exist before the watch has taken notice
    // of them, and it must be reported all the same.
    writeFile(at("new/deeper/a.png"), "a");
    std::vector<FileChange> changes = watching.next(50ms);
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().path, at("new/deeper/a.png"));
    EXPECT_EQ(changes.back().kind, FileChange::Kind::Written);
    fs::remove(at("gone.png"));
    changes = watching.next(50ms);
    // Exactly one change also shows that the second call does not repeat what the first one
    // returned.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, FileChange::Kind::Removed);
    EXPECT_EQ(changes[0].path, at("gone.png"));
}

}  // namespace
}  // namespace texmill
