// Corpus DDS files against the pictures their authors published beside
// them. The three DXT1/DXT3/DXT5 files (pictures stored as raw RGBA in
// data/): our endpoints are widened by shifting only, so red and blue may
// read up to 8 lower and green up to 4; alpha must match within rounding.
// DXT1 carries no alpha, so only its colour is compared. The other formats
// (PNG pictures beside them in the corpus) must match exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "ReferencePicture.h"
#include "codecs/ReadTexture.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/ByteSource.h"

#ifndef TEXMILL_CODEC_TEST_DATA
#error "TEXMILL_CODEC_TEST_DATA must name tests/codecs/data"
#endif

namespace texmill {
namespace {

namespace fs = std::filesystem;

TEST(ReferenceImages, DxtFilesMatchTheirPictures) {
    struct Case {
        std::string name;
        std::string code;
        bool compareAlpha;
    };
    const std::vector<Case> cases = {
        {"dxt1-rgb-4bbp-noalpha_MipMaps-1", "DXT1", false},
        {"dxt3-argb-8bbp-explicitalpha_MipMaps-1", "DXT3", true},
        {"dxt5-argb-8bbp-interpolatedalpha_MipMaps-1", "DXT5", true},
    };
    constexpr int kSide = 256;
    const std::array<int, 4> limits = {8, 4, 8, 1};
    const fs::path corpus = test::CorpusDir();
    ASSERT_FALSE(corpus.empty());
    for (const auto& c : cases) {
        const fs::path referencePath = fs::path(TEXMILL_CODEC_TEST_DATA) / (c.name + ".rgba");
        const auto reference = test::ReadFileBytes(referencePath);
        ASSERT_EQ(reference.size(), std::size_t{kSide * kSide * 4})
            << "reference pixels missing or damaged: " << referencePath;

        auto store = test::StoreWithPreviousImage();
        test::DecodeDdsBytes(test::ReadFileBytes(corpus / "dds" / (c.name + ".dds")), c.code,
                             *store);
        ASSERT_EQ(store->ImageWidth, kSide);
        ASSERT_EQ(store->ImageHeight, kSide);

        std::array<int, 4> largest = {0, 0, 0, 0};
        const int channels = c.compareAlpha ? 4 : 3;
        for (int row = 1; row <= kSide; ++row) {
            const auto cells = store->PixelGrid.cells(row, 1, kSide);
            const std::size_t rowStart = static_cast<std::size_t>(row - 1) * kSide * 4;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const int channel = static_cast<int>(i % 4);
                if (channel < channels) {
                    largest[channel] =
                        std::max(largest[channel], std::abs(cells[i] - reference[rowStart + i]));
                }
            }
        }
        std::cout << c.name << ": largest difference R " << largest[0] << ", G " << largest[1]
                  << ", B " << largest[2];
        if (c.compareAlpha) {
            std::cout << ", A " << largest[3];
        }
        std::cout << "\n";
        for (int channel = 0; channel < channels; ++channel) {
            EXPECT_LE(largest[channel], limits[channel]) << c.name << ", channel " << channel;
        }
    }
}

// The other DDS formats of the corpus against their published pictures:
// BC7, BC4 and BC5, 8-bit RGBA, and uncompressed files by their masks
// (5-bit channels, grey, grey with alpha). Every byte must match.
TEST(ReferenceImages, OtherDdsFormatsMatchTheirPicturesExactly) {
    const std::vector<std::string> names = {
        "DXGI_FORMAT_BC7_UNORM_SRGB",
        "bc7-argb-8bpp_MipMaps-1",
        "ati1",
        "bc4_unorm",
        "bc5_unorm",
        "DXGI_FORMAT_R8G8B8A8_UNORM_SRGB",
        "argb-32bpp_MipMaps-1",
        "bgr15",
        "hopper",
        "uncompressed_l",
        "uncompressed_la",
    };
    const fs::path dds = test::CorpusDir() / "dds";
    ASSERT_FALSE(dds.empty());
    auto store = test::StoreWithPreviousImage();
    for (const std::string& name : names) {
        const auto picture = test::ReadPicture(dds / (name + ".png"));
        const auto file = test::ReadFileBytes(dds / (name + ".dds"));
        MemorySource source(file);
        ReadTexture(source, *store);
        ASSERT_EQ(store->ImageWidth, picture.width) << name;
        ASSERT_EQ(store->ImageHeight, picture.height) << name;
        int differing = 0;
        for (int row = 1; row <= picture.height; ++row) {
            const auto cells = store->PixelGrid.cells(row, 1, picture.width);
            const std::size_t rowStart = static_cast<std::size_t>(row - 1) * cells.size();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                differing += cells[i] != picture.rgba[rowStart + i];
            }
        }
        EXPECT_EQ(differing, 0) << name << ": bytes that differ from the picture";
    }
}

}  // namespace
}  // namespace texmill
