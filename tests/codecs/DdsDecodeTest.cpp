// The DDS reader on files built in code: each code's block layout and
// alpha, header fields kept to their low bits, sides that are not multiples
// of 4, and every refusal with its reason, its message and the store left
// untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "PtxFixtures.h"
#include "TextureBuilder.h"
#include "codecs/ReadTexture.h"
#include "codecs/Zentra_PTX_Decode.h"

namespace texmill {
namespace {

using test::BuildDds;
using test::CellBytes;
using test::DdsDescription;
using test::kFlatBlocks;
using Bytes = std::vector<std::uint8_t>;

DdsDescription dds(std::uint32_t width, std::uint32_t height, const std::string& code) {
    DdsDescription d;
    d.width = width;
    d.height = height;
    d.code = code;
    return d;
}

// Four blocks whose alpha half is written for the code: interpolated
// (DXT5), explicit nibbles (DXT3) or absent (DXT1).
Bytes fourBlocks(const std::string& code) {
    Bytes blocks;
    for (const auto& flat : kFlatBlocks) {
        Bytes alpha;
        if (code == "DXT5") {
            alpha = test::FlatAlphaBlock(flat);
        } else if (code == "DXT3") {
            const auto nibble = static_cast<std::uint8_t>(flat.alpha / 10);
            alpha = Bytes(8, static_cast<std::uint8_t>(nibble | nibble << 4));
        }
        const Bytes colour = test::FlatColourBlock(flat);
        blocks.insert(blocks.end(), alpha.begin(), alpha.end());
        blocks.insert(blocks.end(), colour.begin(), colour.end());
    }
    return blocks;
}

TEST(DdsReader, EachCodeDecodesItsBlocksInRasterOrder) {
    struct Case {
        std::string code;
        bool hasAlpha;
        // Alpha of block i, or -1 when the previous alpha stays.
        std::array<int, 4> alphas;
    };
    const std::vector<Case> cases = {
        {"DXT1", false, {-1, -1, -1, -1}},
        {"DXT3", true, {17, 34, 51, 68}},
        {"DXT5", true, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        auto store = test::StoreWithPreviousImage();
        const auto before = test::Snapshot(*store);
        const Bytes file = BuildDds(dds(8, 8, c.code), fourBlocks(c.code));
        test::DecodeDdsBytes(file, c.code, *store);
        for (int row = 1; row <= 8; ++row) {
            for (int column = 1; column <= 8; ++column) {
                const int block = (row - 1) / 4 * 2 + (column - 1) / 4;
                const auto& flat = kFlatBlocks[block];
                const std::size_t at = ((row - 1) * test::kSnapshotSide + (column - 1)) * 4;
                const int alpha = c.alphas[block] < 0 ? before.cells[at + 3] : c.alphas[block];
                EXPECT_EQ(CellBytes(*store, row, column),
                          (std::vector<int>{flat.rgb[0], flat.rgb[1], flat.rgb[2], alpha}))
                    << c.code << " at row " << row << ", column " << column;
            }
        }
        EXPECT_EQ(store->HasAlpha, c.hasAlpha) << c.code;
        EXPECT_TRUE(store->IsBlockCompressed) << c.code;
        // The open command takes the file for what its code says, and DDS
        // files carry no fade colour.
        auto opened = test::StoreWithPreviousImage();
        MemorySource source(file);
        const TextureRead read = ReadTexture(source, *opened);
        EXPECT_EQ(read.container, Container::Dds) << c.code;
        EXPECT_EQ(read.format,
                  FormatOfFourCC(std::span(reinterpret_cast<const std::uint8_t*>(c.code.data()),
                                           c.code.size())))
            << c.code;
        EXPECT_EQ(read.writtenFade, FadeColour{}) << c.code;
        // The label names the blocks stored, not what the alpha suggests.
        EXPECT_EQ(CompressionName(read), c.code + " compressed");
    }
}

TEST(DdsReader, PropertiesFromTheHeader) {
    struct Case {
        const char* name;
        DdsDescription description;
        std::size_t blockBytes;
        int width, height, mipLevelCount;
    };
    auto withMips = [](DdsDescription d, std::uint32_t mips) {
        d.mipMapCount = mips;
        return d;
    };
    const std::vector<Case> cases = {
        {"plain", withMips(dds(8, 4, "DXT5"), 4), 32, 8, 4, 4},
        {"width field 65552 reads as 16", dds(65552, 4, "DXT1"), 32, 16, 4, 1},
        {"height field 65540 reads as 4", dds(4, 65540, "DXT3"), 16, 4, 4, 1},
        {"mip-map count 255", withMips(dds(4, 4, "DXT1"), 255), 8, 4, 4, 255},
        {"mip-map count 256 keeps its low byte", withMips(dds(4, 4, "DXT1"), 256), 8, 4, 4, 0},
        {"1x1 reads one block", dds(1, 1, "DXT5"), 16, 1, 1, 1},
        {"6x6 reads four blocks", dds(6, 6, "DXT1"), 32, 6, 6, 1},
        {"2048 wide", dds(2048, 4, "DXT1"), 4096, 2048, 4, 1},
        {"2048 x 2048", dds(2048, 2048, "DXT5"), 512 * 512 * 16, 2048, 2048, 1},
    };
    for (const auto& c : cases) {
        auto store = test::StoreWithPreviousImage();
        const ImageProperties before = store->properties();
        // More data than the level needs, as the smaller mip levels follow it.
        test::DecodeDdsBytes(BuildDds(c.description, Bytes(c.blockBytes + 100, 0)),
                             c.description.code, *store);
        ImageProperties expected = before;
        expected.ImageWidth = c.width;
        expected.ImageHeight = c.height;
        expected.MipLevelCount = c.mipLevelCount;
        expected.HasAlpha = c.description.code != "DXT1";
        expected.IsBlockCompressed = true;
        EXPECT_EQ(store->properties(), expected)
            << c.name << ": packing properties belong to PTX and stay";
    }
}

TEST(DdsReader, SidesNotMultiplesOfFourWriteOnlyInsideTheImage) {
    auto store = test::StoreWithPreviousImage();
    const auto before = test::Snapshot(*store);
    test::DecodeDdsBytes(BuildDds(dds(6, 5, "DXT5"), fourBlocks("DXT5")), "DXT5", *store);
    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 8; ++column) {
            const std::size_t at = ((row - 1) * test::kSnapshotSide + (column - 1)) * 4;
            std::vector<int> expected(before.cells.begin() + at, before.cells.begin() + at + 4);
            if (row <= 5 && column <= 6) {
                const auto& flat = kFlatBlocks[(row - 1) / 4 * 2 + (column - 1) / 4];
                expected = {flat.rgb[0], flat.rgb[1], flat.rgb[2], flat.alpha};
            }
            EXPECT_EQ(CellBytes(*store, row, column), expected)
                << "row " << row << ", column " << column;
        }
    }
}

TEST(DdsReader, RefusalsChangeNothing) {
    struct Case {
        std::string name;
        Bytes file;
        std::string code;
        Refusal reason;
        std::string text;
    };
    const Bytes full = BuildDds(dds(8, 8, "DXT5"), fourBlocks("DXT5"));
    const std::vector<Case> cases = {
        {"DXT2 is not read", BuildDds(dds(8, 8, "DXT2"), fourBlocks("DXT5")), "DXT2",
         Refusal::UnsupportedKind, "\"DXT2\""},
        {"no code", full, "", Refusal::UnsupportedKind, "DXT1, DXT3 and DXT5"},
        {"unprintable code", full, std::string("\0\0\0\x01", 4), Refusal::UnsupportedKind,
         "\\x00\\x00\\x00\\x01"},
        {"lower-case code", full, "dxt5", Refusal::UnsupportedKind, "dxt5"},
        {"100 bytes", Bytes(full.begin(), full.begin() + 100), "DXT5", Refusal::HeaderTruncated,
         "needs 128 bytes but has only 100"},
        {"empty file", {}, "DXT1", Refusal::HeaderTruncated, "has only 0"},
        {"header only", Bytes(full.begin(), full.begin() + 128), "DXT5", Refusal::PayloadTruncated,
         "needs 192 bytes but has only 128"},
        {"half the blocks", Bytes(full.begin(), full.begin() + 160), "DXT5",
         Refusal::PayloadTruncated, "needs 192 bytes but has only 160"},
        {"DXT1 needs whole blocks", BuildDds(dds(2, 2, "DXT1"), Bytes(7, 0)), "DXT1",
         Refusal::PayloadTruncated, "needs 136 bytes but has only 135"},
        {"zero width", BuildDds(dds(0, 8, "DXT1"), Bytes(64, 0)), "DXT1", Refusal::ZeroSide,
         "0 × 8"},
        {"zero height", BuildDds(dds(8, 0, "DXT1"), Bytes(64, 0)), "DXT1", Refusal::ZeroSide,
         "8 × 0"},
        {"height 2049", BuildDds(dds(4, 2049, "DXT1"), {}), "DXT1", Refusal::TooBig,
         "Big images (2048+) are not supported"},
        {"width 2049", BuildDds(dds(2049, 4, "DXT5"), {}), "DXT5", Refusal::TooBig,
         "Big images (2048+) are not supported"},
    };
    for (const auto& c : cases) {
        auto store = test::StoreWithPreviousImage();
        const auto before = test::Snapshot(*store);
        const auto refusal = test::RefusalOf([&] { test::DecodeDdsBytes(c.file, c.code, *store); });
        ASSERT_TRUE(refusal.has_value()) << c.name << ": accepted";
        EXPECT_EQ(refusal->reason(), c.reason) << c.name << ": " << refusal->what();
        EXPECT_NE(std::string(refusal->what()).find(c.text), std::string::npos)
            << c.name << ": message \"" << refusal->what() << "\" lacks \"" << c.text << "\"";
        EXPECT_TRUE(test::Snapshot(*store) == before) << c.name << ": the store changed";
    }
}

}  // namespace
}  // namespace texmill
