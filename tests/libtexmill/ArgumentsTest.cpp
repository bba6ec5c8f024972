// The C interface's arguments: rows given with room between them decode to
// the same pixels as packed rows, and leave the room alone; what a caller
// gets wrong ends in TEXMILL_ERROR_ARGUMENT with a message, never in a
// crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "support/Files.h"
#include "texmill/texmill.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LibraryArguments, PaddedRowsHoldThePackedRowsPixels) {
    // Uncompressed (decoded in the caller's memory when packed) and blocks.
    for (const char* name :
         {"ptx/valid/u32_16x8_3lv_fade10-20-30.ptx", "ptx/valid/dxt5_16x16_3lv.ptx"}) {
        SCOPED_TRACE(name);
        const Bytes file = test::ReadFileBytes(test::CorpusDir() / name);
        texmill_texture* texture = nullptr;
        ASSERT_EQ(texmill_open_memory(file.data(), file.size(), &texture, nullptr), TEXMILL_OK);
        texmill_info info{};
        texmill_get_info(texture, &info);
        // Decoded pixels are RGBA, four bytes each, so a level 16 pixels wide has packed rows of
        // 64 bytes.
        const std::size_t row = static_cast<std::size_t>(info.width) * 4;
        Bytes packed(row * info.height);
        ASSERT_EQ(
            texmill_decode_level(texture, 0, TEXMILL_READING_TEXMILL, packed.data(), row, nullptr),
            TEXMILL_OK);
        const std::size_t stride = row + 12;
        // The filler 0xAB marks the 12 spare bytes after each row, the last row included, so a
        // write into them shows up below. At width 16 the stride is 76, and 8 rows take 608 bytes
        // against 512 packed.
        Bytes padded(stride * info.height, 0xAB);
        ASSERT_EQ(texmill_decode_level(texture, 0, TEXMILL_READING_TEXMILL, padded.data(), stride,
                                       nullptr),
                  TEXMILL_OK);
        for (int y = 0; y < info.height; ++y) {
            // Row y starts at a different offset in each buffer: at width 16, row 1 is at byte 76
            // here and at byte 64 in the packed one.
            const auto at = padded.begin() + static_cast<std::ptrdiff_t>(stride * y);
            EXPECT_TRUE(std::equal(at, at + static_cast<std::ptrdiff_t>(row),
                                   packed.begin() + static_cast<std::ptrdiff_t>(row * y)));
            EXPECT_TRUE(std::all_of(at + static_cast<std::ptrdiff_t>(row),
                                    at + static_cast<std::ptrdiff_t>(stride),
                                    [](std::uint8_t b) { return b == 0xAB; }));
        }
        texmill_close(texture);
    }
}

TEST(LibraryArguments, MistakesAreArgumentErrors) {
    const Bytes file =
        test::ReadFileBytes(test::CorpusDir() / "ptx/valid/u32_16x8_3lv_fade10-20-30.ptx");
    texmill_texture* texture = nullptr;
    ASSERT_EQ(texmill_open_memory(file.data(), file.size(), &texture, nullptr), TEXMILL_OK);
    // Exactly level 0 of the 16 x 8 texture, 512 bytes, so the buffer itself is never the mistake
    // in the cases that pass it.
    Bytes rgba(16 * 8 * 4);
    struct Case {
        const char* name;
        int level;
        // Kept as an int so the table can hold 7, which names no reading; the cast happens at the
        // call.
        int reading;
        std::uint8_t* rgba;
        std::size_t stride;
    };
    // Each case spoils one argument and keeps the others valid. The chain has levels 0 to 2, so 3
    // is the first past its end; a packed row is 16 * 4 = 64 bytes, so a stride of 63 is one
    // short.
    const Case cases[] = {
        {"a level below 0", -1, TEXMILL_READING_TEXMILL, rgba.data(), 64},
        {"a level past the chain", 3, TEXMILL_READING_TEXMILL, rgba.data(), 64},
        {"no buffer", 0, TEXMILL_READING_TEXMILL, nullptr, 64},
        {"rows closer than the width", 0, TEXMILL_READING_TEXMILL, rgba.data(), 63},
        {"an unknown reading", 0, 7, rgba.data(), 64},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a status or message left by the previous one cannot satisfy
        // the checks.
        texmill_error error{};
        EXPECT_EQ(texmill_decode_level(texture, c.level, static_cast<texmill_reading>(c.reading),
                                       c.rgba, c.stride, &error),
                  TEXMILL_ERROR_ARGUMENT)
            << c.name;
        EXPECT_EQ(error.status, TEXMILL_ERROR_ARGUMENT) << c.name;
        EXPECT_NE(std::string(error.message), "") << c.name;
    }
    int width = 0;
    int height = 0;
    EXPECT_EQ(texmill_level_size(texture, 3, &width, &height), TEXMILL_ERROR_ARGUMENT);
    // Two halvings of 16 x 8 give 4 x 2.
    EXPECT_EQ(texmill_level_size(texture, 2, &width, &height), TEXMILL_OK);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    // A 4 x 4 thumbnail keeps the 2:1 aspect: 4 x 2 is enough, level 2.
    EXPECT_EQ(texmill_level_for_size(texture, 4, 4), 2);
    // At 2:1 an 8 x 8 box needs 8 x 4, which is level 1. A box larger than the picture gets level
    // 0, the largest there is.
    EXPECT_EQ(texmill_level_for_size(texture, 8, 8), 1);
    EXPECT_EQ(texmill_level_for_size(texture, 64, 64), 0);
    EXPECT_EQ(texmill_get_info(texture, nullptr), TEXMILL_ERROR_ARGUMENT);
    texmill_close(texture);

    texmill_close(nullptr);
    // The variable still holds the closed handle, so the null check that follows proves a failed
    // open overwrites it.
    EXPECT_EQ(texmill_open_memory(nullptr, 4, &texture, nullptr), TEXMILL_ERROR_ARGUMENT);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(texmill_open_file(nullptr, &texture, nullptr), TEXMILL_ERROR_ARGUMENT);
    texmill_error error{};
    // A valid pointer with no bytes is not an argument mistake: it is reported as a file that
    // holds no texture.
    EXPECT_EQ(texmill_open_memory("", 0, &texture, &error), TEXMILL_ERROR_NOT_A_TEXTURE);
    EXPECT_EQ(std::string(error.message), "The file is empty.");
    EXPECT_EQ(std::string(texmill_version()), "1.1c");
}

}  // namespace
}  // namespace texmill
