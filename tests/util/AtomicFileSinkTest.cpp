// The atomic file sink: the target changes only at a successful commit,
// every failure leaves it byte for byte as it was with no temporary file
// beside it, and the sink refuses to replace what is not a regular file.
// The full-disk and read-only-folder cases run through the command-line
// tool's tests (tests/faults), where a real file system can be filled and
// another user is refused by the folder.
#include "util/AtomicFileSink.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "util/CommandError.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

class AtomicFileSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("texmill-sink-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string contentOf(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void put(const fs::path& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Names in the folder, which must be only those a test expects.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder_;
};

TEST_F(AtomicFileSinkTest, TheTargetChangesOnlyAtCommit) {
    const fs::path target = folder_ / "out.bin";
    put(target, "old");
    {
        AtomicFileSink sink(target.string());
        sink.writeU32(0x04030201);
        sink.flush();
        EXPECT_EQ(contentOf(target), "old") << "the target changed before the commit";
        sink.commit();
    }
    EXPECT_EQ(contentOf(target), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
}

TEST_F(AtomicFileSinkTest, AnAbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
    const fs::path target = folder_ / "out.bin";
    put(target, "old");
    try {
        AtomicFileSink sink(target.string());
        sink.write(std::vector<std::uint8_t>(200000, 7));
        throw std::runtime_error("the writer failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
}

TEST_F(AtomicFileSinkTest, ANewFileGetsTheUsualPermissionsAndAReplacedOneKeepsItsOwn) {
    const fs::path fresh = folder_ / "new.bin";
    const mode_t mask = ::umask(022);
    {
        AtomicFileSink sink(fresh.string());
        sink.commit();
    }
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    const fs::path kept = folder_ / "kept.bin";
    put(kept, "x");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    {
        AtomicFileSink sink(kept.string());
        sink.commit();
    }
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The umask is the process's, shared by every thread: reading it by setting
// it (to 0 and back) lets another thread's save create a world-writable
// file. A watcher reads it from /proc while several threads save.
TEST_F(AtomicFileSinkTest, SavesOnSeveralThreadsKeepTheUmask) {
    const mode_t previous = ::umask(022);
    std::atomic<bool> saving{true};
    std::atomic<int> changes{0};
    std::thread watcher([&] {
        while (saving) {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("Umask:", 0) == 0 && line.find("0022") == std::string::npos) {
                    ++changes;
                }
            }
        }
    });
    constexpr int kThreads = 6;
    constexpr int kFilesEach = 60;
    std::vector<std::thread> savers;
    for (int t = 0; t < kThreads; ++t) {
        savers.emplace_back([&, t] {
            for (int i = 0; i < kFilesEach; ++i) {
                const fs::path file = folder_ / std::to_string(t * kFilesEach + i);
                AtomicFileSink sink(file.string());
                sink.writeU8(1);
                sink.commit();
            }
        });
    }
    for (std::thread& saver : savers) {
        saver.join();
    }
    saving = false;
    watcher.join();
    ::umask(previous);

    EXPECT_EQ(changes, 0) << "the umask changed while files were saved";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, kThreads * kFilesEach);
}

TEST_F(AtomicFileSinkTest, ALinkIsFollowedOrItselfReplacedAsAsked) {
    const fs::path real = folder_ / "real.bin";
    const fs::path link = folder_ / "link.bin";
    put(real, "old");
    fs::create_symlink(real, link);
    {
        AtomicFileSink sink(link.string());
        sink.writeU8('n');
        sink.commit();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(real), "n");

    // Replaced, also when the scope asks for it and when the link leads to
    // something no sink may write.
    const fs::path device = folder_ / "device.bin";
    fs::create_symlink("/dev/null", device);
    {
        const LinkAtTargetScope scope(LinkAtTarget::Replace);
        AtomicFileSink sink(device.string());
        sink.writeU8('d');
        sink.commit();
    }
    EXPECT_EQ(LinkAtTargetScope::current(), LinkAtTarget::Follow) << "the scope ended";
    {
        AtomicFileSink sink(link.string(), LinkAtTarget::Replace);
        sink.writeU8('r');
        sink.commit();
    }
    for (const fs::path& replaced : {link, device}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(replaced))) << replaced;
    }
    EXPECT_EQ(contentOf(link), "r");
    EXPECT_EQ(contentOf(device), "d");
    EXPECT_EQ(contentOf(real), "n") << "written through the link";
}

TEST_F(AtomicFileSinkTest, WhatIsNotARegularFileIsNeverReplaced) {
    const fs::path sub = folder_ / "sub";
    fs::create_directories(sub);
    for (const std::string& target : {sub.string(), std::string("/dev/null")}) {
        EXPECT_THROW(AtomicFileSink{target}, FileError) << target;
    }
    EXPECT_TRUE(fs::is_directory(sub));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(names(), std::vector<std::string>{"sub"});
}

TEST_F(AtomicFileSinkTest, AMissingFolderIsAFileErrorNamingTheTarget) {
    const std::string target = (folder_ / "missing" / "out.bin").string();
    try {
        AtomicFileSink sink(target);
        FAIL() << "a file was created in a missing folder";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
    }
}

// An interrupted run: the helper holds an unfinished save of the target and
// waits; the signal ends it as the signal would (the status says so) with
// the target as it was and no hidden file beside it.
TEST_F(AtomicFileSinkTest, AnInterruptedSaveLeavesTheTargetAndNoTemporaryFile) {
    const fs::path target = folder_ / "out.bin";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        put(target, "old");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t helper = ::fork();
        ASSERT_GE(helper, 0);
        if (helper == 0) {
            ::close(ready[0]);
            ::dup2(ready[1], 1);
            for (const int s : {SIGINT, SIGHUP}) {
                ::signal(s, SIG_DFL);
            }
            ::execl(TEXMILL_INTERRUPT_HELPER, TEXMILL_INTERRUPT_HELPER, target.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        char said[8] = {};
        ASSERT_EQ(::read(ready[0], said, 6), 6) << "the helper did not start its save";
        ::close(ready[0]);
        EXPECT_EQ(names().size(), 2u) << "the save's temporary file is not there";
        ::kill(helper, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(helper, &status, 0), helper);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(contentOf(target), "old");
        EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
    }
}

}  // namespace
}  // namespace texmill
