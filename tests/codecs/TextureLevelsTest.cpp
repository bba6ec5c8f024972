// One walk, two policies: the same bytes read as the games read them (first
// level, low 16 bits of the sides, the count kept for display) and as a
// block copy reads them (every level, whole fields, counts and records
// checked).
#include "codecs/TextureLevels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "TextureBuilder.h"
#include "codecs/DecodeError.h"
#include "util/ByteSource.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Expected {
    int width = 0;
    int statedLevels = 0;
    int levels = 0;
    std::optional<Refusal> refusal{};
};

Expected readUnder(const Bytes& file, ReadPolicy policy) {
    Bytes out(1 << 20);
    Bytes packed(1 << 16);
    MemorySource source(file);
    Expected seen;
    const auto refusal = test::RefusalOf([&] {
        const TextureLevels read = ReadTextureLevels(source, policy, {out, packed});
        seen = {read.width, read.statedLevels, read.levels, std::nullopt};
    });
    if (refusal) {
        seen.refusal = refusal->reason();
    }
    return seen;
}

TEST(TextureLevels, EachPolicyReadsTheSameBytesItsOwnWay) {
    struct Case {
        const char* name;
        Bytes file;
        Expected game;
        Expected copy;
    };
    // 8 x 8 DXT5: 64 + 16 bytes for its first two levels.
    const Bytes twoLevels(80, 0x11);
    const std::vector<Case> cases = {
        {"a DDS chain", test::BuildDds({8, 8, 2, "DXT5"}, twoLevels), {8, 2, 1}, {8, 2, 2}},
        {"mip count 0", test::BuildDds({8, 8, 0, "DXT5"}, twoLevels), {8, 0, 1}, {8, 0, 1}},
        {"mip count 258: the games see its low byte",
         test::BuildDds({8, 8, 258, "DXT5"}, twoLevels),
         {8, 2, 1},
         {0, 0, 0, Refusal::Damaged}},
        {"width 65544: the games see 8",
         test::BuildDds({65536 + 8, 8, 1, "DXT5"}, twoLevels),
         {8, 1, 1},
         {0, 0, 0, Refusal::TooBig}},
        {"a PTX record that disagrees with its level",
         test::BuildPtx({1, 32, 8, 8, 1, {}, 0, 99}, Bytes(64, 0)),
         {8, 1, 1},
         {0, 0, 0, Refusal::Damaged}},
        {"a PTX with more levels than it holds",
         test::BuildPtx({1, 32, 8, 8, 2, {}, 0, std::nullopt}, Bytes(64, 0)),
         {8, 2, 1},
         {0, 0, 0, Refusal::PayloadTruncated}},
    };
    for (const auto& c : cases) {
        const auto check = [&](ReadPolicy policy, const Expected& want, const char* label) {
            const Expected got = readUnder(c.file, policy);
            EXPECT_EQ(got.refusal, want.refusal) << c.name << " (" << label << ")";
            if (!want.refusal) {
                EXPECT_EQ(got.width, want.width) << c.name << " (" << label << ")";
                EXPECT_EQ(got.statedLevels, want.statedLevels) << c.name << " (" << label << ")";
                EXPECT_EQ(got.levels, want.levels) << c.name << " (" << label << ")";
            }
        };
        check(ReadPolicy::Game, c.game, "game");
        check(ReadPolicy::Copy, c.copy, "copy");
    }
}

}  // namespace
}  // namespace texmill
