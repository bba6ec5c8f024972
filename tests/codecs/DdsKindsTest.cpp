// DDS files beyond the legacy DXT codes: which pixel format each DX10 code,
// four-character code and mask layout names; the refusals that name what a
// file is; and the reader's promises: a refused file leaves the previous
// image and sides are whole 32-bit fields. Small files of these kinds are
// mutated byte by byte in the DDS row of the reader contract.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "TextureBuilder.h"
#include "codecs/ReadTexture.h"
#include "codecs/formats/DdsPixels.h"
#include "util/ByteSource.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = PixelMasks::Kind;

test::DdsDescription dx10(std::uint32_t dxgi) {
    test::DdsDescription d;
    d.code = "DX10";
    d.dx10 = test::Dx10Description{dxgi};
    return d;
}

test::DdsDescription legacyMasks(std::uint32_t flags, std::uint32_t bits,
                                 std::array<std::uint32_t, 4> masks) {
    test::DdsDescription d;
    d.code = std::string(4, '\0');
    d.pixelFlags = flags;
    d.bitCount = bits;
    std::copy(masks.begin(), masks.end(), d.masks);
    return d;
}

test::DdsDescription fourCC(const std::string& code) {
    test::DdsDescription d;
    d.code = code;
    return d;
}

DdsPixelLayout describe(const test::DdsDescription& d) {
    return DescribeDdsPixels(test::BuildDds(d, {}));
}

TEST(DdsKinds, CodesAndMasksNameTheirPixels) {
    struct Row {
        std::string name;
        test::DdsDescription description;
        PixelFormat format;
        bool hasAlpha;
        std::size_t dataOffset;
    };
    const std::vector<Row> rows = {
        {"BC1 typeless", dx10(70), PixelFormat::Dxt1, false, 148},
        {"BC1 sRGB", dx10(72), PixelFormat::Dxt1, false, 148},
        {"BC2", dx10(74), PixelFormat::Dxt3, true, 148},
        {"BC3 sRGB", dx10(78), PixelFormat::Dxt5, true, 148},
        {"BC4", dx10(80), PixelFormat::Bc4, false, 148},
        {"BC5", dx10(83), PixelFormat::Bc5, false, 148},
        {"BC7 typeless", dx10(97), PixelFormat::Bc7, true, 148},
        {"BC7 sRGB", dx10(99), PixelFormat::Bc7, true, 148},
        {"ATI1", fourCC("ATI1"), PixelFormat::Bc4, false, 128},
        {"BC5U", fourCC("BC5U"), PixelFormat::Bc5, false, 128},
        {"R8G8B8A8 sRGB", dx10(29), PixelFormat::Masked, true, 148},
        {"B8G8R8X8", dx10(88), PixelFormat::Masked, false, 148},
        {"R5G6B5", legacyMasks(0x40, 16, {0xF800, 0x7E0, 0x1F, 0}), PixelFormat::Masked, false,
         128},
        {"alpha mask without its flag", legacyMasks(0x40, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
         PixelFormat::Masked, false, 128},
        {"A8", legacyMasks(0x2, 8, {0, 0, 0, 0xFF}), PixelFormat::Masked, true, 128},
    };
    for (const Row& row : rows) {
        const DdsPixelLayout format = describe(row.description);
        EXPECT_EQ(format.format, row.format) << row.name;
        EXPECT_EQ(format.hasAlpha, row.hasAlpha) << row.name;
        EXPECT_EQ(format.dataOffset, row.dataOffset) << row.name;
    }
    EXPECT_EQ(describe(dx10(87)).masks,
              (PixelMasks{Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}));
    // Some writers give 8-bit grey files the 32-bit mask; grey is the low byte.
    EXPECT_EQ(describe(legacyMasks(0x20000, 8, {0xFF000000, 0xFF000000, 0xFF000000, 0})).masks,
              (PixelMasks{Kind::Luminance, 8, 0xFF, 0, 0, 0}));
}

TEST(DdsKinds, RefusalsNameWhatTheFileIs) {
    auto cube = legacyMasks(0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    cube.caps2 = 0xFE00;
    auto volume = dx10(98);
    volume.caps2 = 0x200000;
    auto dx10Cube = dx10(98);
    dx10Cube.dx10->miscFlag = 0x4;
    auto dx10Volume = dx10(98);
    dx10Volume.dx10->dimension = 4;
    auto array = dx10(98);
    array.dx10->arraySize = 0xFFFFFFFF;
    Bytes extensionCut = test::BuildDds(dx10(98), {});
    extensionCut.resize(140);
    struct Row {
        std::string name;
        Bytes file;
        Refusal refusal;
        std::string words;
    };
    const std::vector<Row> rows = {
        {"cube map", test::BuildDds(cube, {}), Refusal::UnsupportedKind, "a cube map"},
        {"volume", test::BuildDds(volume, {}), Refusal::UnsupportedKind, "a volume texture"},
        {"DX10 cube map", test::BuildDds(dx10Cube, {}), Refusal::UnsupportedKind, "a cube map"},
        {"DX10 volume", test::BuildDds(dx10Volume, {}), Refusal::UnsupportedKind,
         "a volume texture"},
        {"DX10 array", test::BuildDds(array, {}), Refusal::UnsupportedKind,
         "an array of 4294967295 textures"},
        {"unknown DXGI code", test::BuildDds(dx10(0xFFFFFFFF), {}), Refusal::UnsupportedKind,
         "DXGI format 4294967295"},
        {"BC5 signed", test::BuildDds(dx10(84), {}), Refusal::UnsupportedKind,
         "DXGI format 84 (BC5_SNORM)"},
        {"BC6H", test::BuildDds(dx10(95), {}), Refusal::UnsupportedKind,
         "DXGI format 95 (BC6H_UF16), which"},
        {"unknown code", test::BuildDds(fourCC("DXT2"), {}), Refusal::UnsupportedKind, "\"DXT2\""},
        {"palette", test::BuildDds(legacyMasks(0x20, 8, {0, 0, 0, 0}), {}),
         Refusal::UnsupportedKind, "palette"},
        {"no colour masks", test::BuildDds(legacyMasks(0x40, 24, {0, 0, 0, 0}), {}),
         Refusal::UnsupportedKind, "no colour masks"},
        {"24-bit grey", test::BuildDds(legacyMasks(0x20000, 24, {0xFF, 0, 0, 0}), {}),
         Refusal::UnsupportedKind, "grey pixels of 24 bits"},
        {"bit count", test::BuildDds(legacyMasks(0x40, 0xFFFFFFFF, {0xFF, 0, 0, 0}), {}),
         Refusal::UnsupportedKind, "4294967295 bits"},
        {"no known flags", test::BuildDds(legacyMasks(0, 32, {0xFF, 0, 0, 0}), {}),
         Refusal::UnsupportedKind, "unknown layout"},
        {"extension cut", extensionCut, Refusal::HeaderTruncated, "DX10 extension"},
    };
    for (const Row& row : rows) {
        const auto refusal = test::RefusalOf([&] { DescribeDdsPixels(row.file); });
        ASSERT_TRUE(refusal) << row.name;
        EXPECT_EQ(refusal->reason(), row.refusal) << row.name;
        EXPECT_NE(std::string(refusal->what()).find(row.words), std::string::npos)
            << row.name << ": " << refusal->what();
    }
}

TEST(DdsKinds, ARefusedFileLeavesThePreviousImage) {
    auto huge = dx10(98);
    huge.width = 0x10010;  // its low 16 bits would say 16
    huge.height = 16;
    auto zero = dx10(98);
    zero.width = 0;
    const Bytes blocks16(16 * 16);
    struct Row {
        std::string name;
        Bytes file;
        Refusal refusal;
    };
    const std::vector<Row> rows = {
        {"sides of 65552", test::BuildDds(huge, Bytes(0x1000 * 4 * 16)), Refusal::TooBig},
        {"zero width", test::BuildDds(zero, blocks16), Refusal::ZeroSide},
        {"blocks cut short", test::BuildDds(dx10(98), Bytes(15)), Refusal::PayloadTruncated},
        {"pixels cut short",
         test::BuildDds(legacyMasks(0x40, 16, {0xF800, 0x7E0, 0x1F, 0}), Bytes(31)),
         Refusal::PayloadTruncated},
        {"cube map", Bytes(), Refusal::UnsupportedKind},
    };
    auto store = test::StoreWithPreviousImage();
    for (Row row : rows) {
        if (row.file.empty()) {
            auto cube = dx10(98);
            cube.dx10->miscFlag = 0x4;
            row.file = test::BuildDds(cube, blocks16);
        }
        const auto before = test::Snapshot(*store);
        MemorySource source(row.file);
        const auto refusal = test::RefusalOf([&] { ReadTexture(source, *store); });
        ASSERT_TRUE(refusal) << row.name;
        EXPECT_EQ(refusal->reason(), row.refusal) << row.name << ": " << refusal->what();
        EXPECT_TRUE(test::Snapshot(*store) == before) << row.name;
    }
}

TEST(DdsKinds, ReadsTheFirstImageWithItsProperties) {
    // A 5x3 BC7 image of reserved-mode blocks (transparent black) with
    // three mip levels, and a 2x1 A1R5G5B5 image.
    auto bc7 = dx10(99);
    bc7.width = 5;
    bc7.height = 3;
    bc7.mipMapCount = 3;
    auto store = test::StoreWithPreviousImage();
    const Bytes bc7File = test::BuildDds(bc7, Bytes(2 * 16 + 2 * 16));
    MemorySource bc7Source(bc7File);
    TextureRead read = ReadTexture(bc7Source, *store);
    EXPECT_EQ(read.container, Container::Dds);
    EXPECT_EQ(read.properties.ImageWidth, 5);
    EXPECT_EQ(read.properties.ImageHeight, 3);
    EXPECT_EQ(read.properties.MipLevelCount, 3);
    EXPECT_TRUE(read.properties.HasAlpha);
    EXPECT_TRUE(read.properties.IsBlockCompressed);
    EXPECT_EQ(CompressionName(read), "BC7 compressed");
    EXPECT_EQ(test::CellBytes(*store, 3, 5), (std::vector<int>{0, 0, 0, 0}));
    // Outside the image the previous picture stays.
    EXPECT_NE(test::CellBytes(*store, 4, 1), (std::vector<int>{0, 0, 0, 0}));

    auto maskedDescription = legacyMasks(0x41, 16, {0x7C00, 0x3E0, 0x1F, 0x8000});
    maskedDescription.width = 2;
    maskedDescription.height = 1;
    const Bytes masked = test::BuildDds(maskedDescription, Bytes{0x1F, 0x80, 0, 0});
    MemorySource maskedSource(masked);
    read = ReadTexture(maskedSource, *store);
    EXPECT_FALSE(read.properties.IsBlockCompressed);
    EXPECT_TRUE(read.properties.HasAlpha);
    EXPECT_EQ(CompressionName(read), "Uncompressed");
    EXPECT_EQ(test::CellBytes(*store, 1, 1), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(test::CellBytes(*store, 1, 2), (std::vector<int>{0, 0, 0, 0}));
}

TEST(DdsKinds, TenBitColourWithRedInTheLowBitsReadsWithRedAndBlueSwapped) {
    // The masks a widely used writer stored for 10:10:10:2 pixels, and the
    // ordinary order; the first pixel's low field is 1023, the rest 0 but
    // alpha 3, the second pixel's high colour field is 1023.
    struct Row {
        const char* name;
        std::array<std::uint32_t, 4> masks;
        std::vector<int> first;
        std::vector<int> second;
    };
    const Row rows[] = {
        {"red in the low bits",
         {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
         {0, 0, 255, 255},
         {255, 0, 0, 0}},
        {"red in the high bits",
         {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
         {0, 0, 255, 255},
         {255, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto description = legacyMasks(0x41, 32, row.masks);
        description.width = 2;
        description.height = 1;
        const Bytes file =
            test::BuildDds(description, Bytes{0xFF, 0x03, 0, 0xC0, 0, 0, 0xF0, 0x3F});
        auto store = test::StoreWithPreviousImage();
        MemorySource source(file);
        ReadTexture(source, *store);
        EXPECT_EQ(test::CellBytes(*store, 1, 1), row.first);
        EXPECT_EQ(test::CellBytes(*store, 1, 2), row.second);
    }
}

}  // namespace
}  // namespace texmill
