// Two handles decoded in two threads at once give what each gives alone:
// the library keeps no state between calls or handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "texmill/texmill.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every readable level of `path`, each decoded `times` times.
std::vector<Bytes> decodeAll(const std::filesystem::path& path, int times) {
    texmill_texture* texture = nullptr;
    texmill_error error{};
    // A failed open returns an empty list, which the test's check for more than one level, or its
    // comparison with the earlier result, then turns into a failure too.
    if (texmill_open_file(path.string().c_str(), &texture, &error) != TEXMILL_OK) {
        ADD_FAILURE() << error.message;
        return {};
    }
    texmill_info info{};
    texmill_get_info(texture, &info);
    std::vector<Bytes> levels;
    for (int round = 0; round < times; ++round) {
        for (int level = 0; level < info.levels_readable; ++level) {
            int width = 0;
            int height = 0;
            texmill_level_size(texture, level, &width, &height);
            Bytes rgba(static_cast<std::size_t>(width) * height * 4);
            // Even levels take one block reading and odd levels the other. The choice depends on
            // the level alone, so the bytes of a level stay comparable from round to round.
            const texmill_reading reading =
                level % 2 == 0 ? TEXMILL_READING_TEXMILL : TEXMILL_READING_STANDARD;
            EXPECT_EQ(texmill_decode_level(texture, level, reading, rgba.data(),
                                           static_cast<std::size_t>(width) * 4, &error),
                      TEXMILL_OK)
                << error.message;
            // The first round stores its pixels in level order, so the index in levels is the
            // level number that later rounds compare against.
            if (round == 0) {
                levels.push_back(std::move(rgba));
            } else {
                EXPECT_EQ(rgba, levels[static_cast<std::size_t>(level)]) << path << " " << level;
            }
        }
    }
    texmill_close(texture);
    return levels;
}

TEST(LibraryThreads, TwoFilesDecodeAtOnceAsAlone) {
    const auto root = test::CorpusDir();
    const std::filesystem::path files[] = {root / "ptx/valid/dxt5_16x16_3lv.ptx",
                                           root / "ptx/valid/u32_16x8_3lv_fade10-20-30.ptx"};
    const std::vector<Bytes> alone[] = {decodeAll(files[0], 1), decodeAll(files[1], 1)};
    // With two levels or more, both block readings of decodeAll have been used on each file.
    ASSERT_GT(alone[0].size(), 1u);
    ASSERT_GT(alone[1].size(), 1u);
    std::vector<Bytes> together[2];
    // Each thread opens its own handle inside decodeAll and writes its own element of together, so
    // no lock is needed; the elements are read only after both joins.
    std::thread first([&] { together[0] = decodeAll(files[0], 50); });
    std::thread second([&] { together[1] = decodeAll(files[1], 500); });
    first.join();
    second.join();
    EXPECT_EQ(together[0], alone[0]);
    EXPECT_EQ(together[1], alone[1]);
}

}  // namespace
}  // namespace texmill
