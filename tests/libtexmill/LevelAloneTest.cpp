// A decode reads its own level and no other: in a PTX chain whose third
// level's packed stream unpacks short, every other level opens and decodes,
// and that level alone is refused in the words texmill-cli gives when it
// reads the chain. Messages keep no control character a path brings in,
// as texmill-cli prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "texmill/texmill.h"
#include "util/LittleEndian.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 16;
constexpr int kLevels = 4;
constexpr int kShortLevel = 2;

void appendRecord(Bytes& file, std::uint32_t payloadSize, std::int32_t packedSize) {
    const std::size_t at = file.size();
    file.resize(at + 8);
    writeU32(file, at, payloadSize);
    writeU32(file, at + 4, static_cast<std::uint32_t>(packedSize));
}

// 16 x 16 uncompressed BGRA with four levels, each texel its level's
// number; level 2's stream is one group of eight literals, 8 of its 64
// bytes.
Bytes chainWithShortLevel() {
    test::PtxDescription header;
    header.type = 0;
    header.levelCount = kLevels;
    header.width = kSide;
    header.height = kSide;
    Bytes file = test::BuildPtx(header, Bytes(kSide * kSide * 4, 0));
    for (int level = 1; level < kLevels; ++level) {
        const int side = kSide >> level;
        const auto bytes = static_cast<std::uint32_t>(side * side * 4);
        if (level == kShortLevel) {
            appendRecord(file, bytes, 9);
            file.push_back(0xFF);
            file.insert(file.end(), 8, static_cast<std::uint8_t>(level));
        } else {
            appendRecord(file, bytes, 0);
            file.insert(file.end(), bytes, static_cast<std::uint8_t>(level));
        }
    }
    return file;
}

TEST(LibraryLevelAlone, ADamagedLevelTakesNoOtherWithIt) {
    const test::TempFolder folder;
    const std::string path = folder.at("short-level.ptx").string();
    test::WriteFileBytes(path, chainWithShortLevel());
    texmill_texture* texture = nullptr;
    texmill_error error{};
    ASSERT_EQ(texmill_open_file(path.c_str(), &texture, &error), TEXMILL_OK) << error.message;
    texmill_info info{};
    texmill_get_info(texture, &info);
    EXPECT_EQ(info.levels_readable, kLevels);
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE(level);
        const int side = kSide >> level;
        Bytes rgba(static_cast<std::size_t>(side * side * 4));
        const texmill_status status =
            texmill_decode_level(texture, level, TEXMILL_READING_TEXMILL, rgba.data(),
                                 static_cast<std::size_t>(side) * 4, &error);
        if (level == kShortLevel) {
            EXPECT_EQ(status, TEXMILL_ERROR_REFUSED);
            const test::CliRun chain =
                test::RunCli({"convert", "--all-levels", path, folder.at("level.png").string()});
            ASSERT_NE(chain.status, 0);
            EXPECT_NE(chain.err.find(error.message), std::string::npos) << error.message << "\n"
                                                                        << chain.err;
            EXPECT_NE(std::string(error.message).find("level 2"), std::string::npos);
        } else {
            ASSERT_EQ(status, TEXMILL_OK) << error.message;
            // B, G, R all the level's number, alpha as stored.
            EXPECT_EQ(rgba[0], level);
            EXPECT_EQ(rgba[rgba.size() - 2], level);
        }
    }
    texmill_close(texture);
}

TEST(LibraryLevelAlone, MessagesShowControlCharactersAsTexmillCliDoes) {
    const test::TempFolder folder;
    const std::string path = folder.at("esc\x1b[2J tab\t bell\a c1\xc2\x9b.ptx").string();
    test::WriteFileBytes(
        path, test::ReadFileBytes(test::CorpusDir() / "ptx/bad/packed_unpacks_short.ptx"));
    const test::CliRun info = test::RunCli({"info", path});
    ASSERT_NE(info.status, 0) << info.out;
    texmill_texture* texture = nullptr;
    texmill_error error{};
    EXPECT_EQ(texmill_open_file(path.c_str(), &texture, &error), TEXMILL_ERROR_REFUSED);
    EXPECT_EQ(std::string(error.message) + "\n", info.err);
    EXPECT_NE(std::string(error.message).find("esc?[2J tab? bell? c1?.ptx: "), std::string::npos)
        << error.message;
}

}  // namespace
}  // namespace texmill
