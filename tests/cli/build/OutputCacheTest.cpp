// The shared cache: a hit gives the stored bytes and makes its entry the
// most recent, eviction removes the least recently used first, and sizes
// read as people write them. Two processes filling one cache at once run
// in the command-line tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/build/OutputCache.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class OutputCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("texmill-cache-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // An output of `bytes` stored under `key`, last used `age` ago.
    void stored(const OutputCache& cache, const std::string& key, std::size_t bytes,
                std::chrono::hours age) const {
        const fs::path made = folder_ / "out" / "made.tga";
        std::ofstream(made, std::ios::binary) << std::string(bytes, 'k');
        ASSERT_TRUE(cache.store(key, made.string()));
        const fs::path entry = fs::path(cache.folder()) / key.substr(0, 2) / key;
        fs::last_write_time(entry, fs::file_time_type::clock::now() - age);
    }

    fs::path folder_;
};

TEST_F(OutputCacheTest, HitsGiveTheBytesAndEvictionTakesTheLeastRecent) {
    const OutputCache cache((folder_ / "cache").string(), 2500);
    const std::string oldest = OutputCache::KeyOf("aa", "--flip", "1.1c");
    const std::string middle = OutputCache::KeyOf("bb", "--flip", "1.1c");
    const std::string newest = OutputCache::KeyOf("cc", "--flip", "1.1c");
    EXPECT_NE(OutputCache::KeyOf("aa", "", "1.1c"), oldest);
    EXPECT_NE(OutputCache::KeyOf("aa", "--flip", "1.2"), oldest);
    stored(cache, oldest, 1000, std::chrono::hours(3));
    stored(cache, middle, 1000, std::chrono::hours(2));
    stored(cache, newest, 1000, std::chrono::hours(1));
    // The hit on the oldest makes it the most recent.
    const fs::path copy = folder_ / "out" / "copy.tga";
    ASSERT_TRUE(cache.fetch(oldest, copy.string()));
    EXPECT_EQ(readAll(copy), std::string(1000, 'k'));
    EXPECT_FALSE(cache.fetch(OutputCache::KeyOf("zz", "", ""), copy.string()));
    cache.evict();
    const auto present = [&](const std::string& key) {
        return fs::exists(folder_ / "cache" / key.substr(0, 2) / key);
    };
    EXPECT_TRUE(present(oldest));
    EXPECT_FALSE(present(middle));
    EXPECT_TRUE(present(newest));
}

TEST(ByteSizeTest, SizesReadAsWritten) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } rows[] = {
        {"1024", 1024},       {"512M", 512ull << 20}, {"1G", 1ull << 30},    {"1.5GiB", 3ull << 29},
        {"64K", 64ull << 10}, {"0", std::nullopt},    {"-1G", std::nullopt}, {"G", std::nullopt},
        {"1T", std::nullopt}, {"12 M", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseByteSize(row.text), row.bytes) << row.text;
    }
}

}  // namespace
}  // namespace texmill
