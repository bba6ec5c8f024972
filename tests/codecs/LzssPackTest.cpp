// The LZSS packer against the reader's unpacker: every input, from runs
// and text to random bytes, block data and every level of the corpus,
// unpacks to exactly itself with no stray bytes; the match finder finds the
// longest match a brute-force search finds, spaces before the first byte
// included; and the parse is never longer than a greedy one over the same
// matches, nor than the test-side packer's.
#include "codecs/formats/LzssPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "LzssPacker.h"
#include "codecs/TextureLevels.h"
#include "codecs/formats/Lzss.h"
#include "util/InputFile.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t count, unsigned alphabet, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random() % alphabet);
    }
    return bytes;
}

// DXT5-like levels: a few distinct blocks, repeated at random.
Bytes repeatedBlocks(std::size_t blocks, unsigned distinct, unsigned seed) {
    const Bytes palette = randomBytes(16 * distinct, 256, seed);
    std::mt19937 random(seed + 1);
    Bytes bytes;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t pick = random() % distinct;
        bytes.insert(bytes.end(), palette.begin() + 16 * pick, palette.begin() + 16 * pick + 16);
    }
    return bytes;
}

Bytes text(const std::string& words, std::size_t count) {
    Bytes bytes;
    while (bytes.size() < count) {
        bytes.insert(bytes.end(), words.begin(), words.end());
    }
    bytes.resize(count);
    return bytes;
}

struct Input {
    std::string name;
    Bytes bytes;
};

std::vector<Input> madeInputs() {
    Bytes spacesThenData(40, ' ');
    const Bytes tail = randomBytes(300, 4, 7);
    spacesThenData.insert(spacesThenData.end(), tail.begin(), tail.end());
    Bytes farRepeat = randomBytes(5000, 256, 8);
    std::copy(farRepeat.begin(), farRepeat.begin() + 40, farRepeat.begin() + 4096);
    return {
        {"empty", {}},
        {"one byte", {42}},
        {"two bytes", {1, 1}},
        {"three equal", {9, 9, 9}},
        {"run", Bytes(10000, 0)},
        {"spaces", Bytes(5000, ' ')},
        {"spaces then data", spacesThenData},
        {"match exactly 4096 back", farRepeat},
        {"random", randomBytes(20000, 256, 1)},
        {"small alphabet", randomBytes(20000, 3, 2)},
        {"two letters", randomBytes(9000, 2, 3)},
        {"text", text("the quick brown fox jumps over the lazy dog; ", 12000)},
        {"repeated blocks", repeatedBlocks(3000, 12, 4)},
        {"many distinct blocks", repeatedBlocks(3000, 400, 5)},
    };
}

// Every level of every PTX and DDS file of the corpus that the copying
// reading takes.
std::vector<Input> corpusLevels() {
    std::vector<Input> levels;
    const std::filesystem::path root = test::CorpusDir();
    auto store = std::make_unique<ImageStore>();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".ptx" && extension != ".dds")) {
            continue;
        }
        try {
            InputFile file(entry.path().string());
            const TextureLevels read =
                ReadTextureLevels(file, ReadPolicy::Copy,
                                  {store->ScratchBuffer.span(0, store->ScratchBuffer.size()),
                                   store->PackedBuffer.span(0, store->PackedBuffer.size())});
            for (int level = 0; level < read.levels; ++level) {
                const auto bytes = read.level(level);
                levels.push_back(
                    {entry.path().filename().string() + " level " + std::to_string(level),
                     Bytes(bytes.begin(), bytes.end())});
            }
        } catch (const std::exception&) {
            // Refused files hold no levels to pack.
        }
    }
    return levels;
}

// Tokens of a greedy parse over `matches`, priced as the stream prices them.
std::uint64_t greedyBytes(const std::vector<LzssMatch>& matches) {
    std::uint64_t literals = 0;
    std::uint64_t references = 0;
    for (std::size_t i = 0; i < matches.size();) {
        if (matches[i].length >= 3) {
            ++references;
            i += matches[i].length;
        } else {
            ++literals;
            ++i;
        }
    }
    return LzssStreamBytes(literals, references);
}

void expectPacksExactly(const Input& input) {
    SCOPED_TRACE(input.name);
    const Bytes packed = PackLzss(input.bytes);
    const LzssShape shape = MeasureLzss(packed);
    EXPECT_EQ(shape.produced, input.bytes.size());
    EXPECT_EQ(shape.leftover, 0u);
    Bytes out(input.bytes.size() + 64, 0xEE);
    out.resize(UnpackLzss(packed, out));
    EXPECT_EQ(out, input.bytes);
    EXPECT_LE(packed.size(), greedyBytes(FindLzssMatches(input.bytes)));
    EXPECT_LE(packed.size(), test::PackLzss(input.bytes).size());
}

TEST(LzssPack, EveryMadeInputUnpacksToItselfNoLongerThanGreedy) {
    for (const Input& input : madeInputs()) {
        expectPacksExactly(input);
    }
}

TEST(LzssPack, EveryCorpusLevelUnpacksToItselfNoLongerThanGreedy) {
    const std::vector<Input> levels = corpusLevels();
    ASSERT_GT(levels.size(), 20u) << "the corpus gave too few levels to pack";
    for (const Input& level : levels) {
        expectPacksExactly(level);
    }
}

TEST(LzssPack, ShrinksWhatRepeats) {
    EXPECT_LT(PackLzss(Bytes(10000, 0)).size(), 1300u);
    const Bytes blocks = repeatedBlocks(3000, 12, 4);
    EXPECT_LT(PackLzss(blocks).size() * 5, blocks.size());
}

// The longest match at each position by trying every distance, the spaces
// before the first byte counted as the unpacker reads them.
LzssMatch bruteForceMatch(const Bytes& data, std::size_t i) {
    const auto at = [&](std::ptrdiff_t p) -> std::uint8_t {
        return p < 0 ? ' ' : data[static_cast<std::size_t>(p)];
    };
    LzssMatch best;
    const std::size_t longest = std::min<std::size_t>(18, data.size() - i);
    for (std::size_t distance = 1; distance <= 4096; ++distance) {
        std::size_t length = 0;
        while (length < longest && at(static_cast<std::ptrdiff_t>(i + length) -
                                      static_cast<std::ptrdiff_t>(distance)) == data[i + length]) {
            ++length;
        }
        if (length >= 3 && length > best.length) {
            best = {static_cast<std::uint16_t>(distance), static_cast<std::uint8_t>(length)};
        }
    }
    return best;
}

TEST(LzssPack, FindsTheLongestMatchABruteForceSearchFinds) {
    Bytes withSpaces = randomBytes(600, 3, 11);
    std::fill(withSpaces.begin(), withSpaces.begin() + 5, ' ');
    std::fill(withSpaces.begin() + 100, withSpaces.begin() + 130, ' ');
    for (const Bytes& data : {randomBytes(5000, 4, 10), withSpaces, randomBytes(4500, 40, 12)}) {
        const std::vector<LzssMatch> matches = FindLzssMatches(data);
        for (std::size_t i = 0; i < data.size(); i += 7) {
            const LzssMatch expected = bruteForceMatch(data, i);
            ASSERT_EQ(matches[i].length, expected.length) << "at " << i;
            if (expected.length > 0) {
                // Any distance of that length will do; it must hold the bytes.
                const std::size_t distance = matches[i].distance;
                ASSERT_LE(distance, 4096u);
                for (std::size_t k = 0; k < expected.length; ++k) {
                    const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(i + k - distance);
                    ASSERT_EQ(from < 0 ? ' ' : data[static_cast<std::size_t>(from)], data[i + k]);
                }
            }
        }
    }
}

}  // namespace
}  // namespace texmill
