// The three DXT1/DXT3/DXT5 corpus files against the pictures their authors
// published beside them (stored as raw RGBA in data/). Our endpoints are
// widened by shifting only, so red and blue may read up to 8 lower and
// green up to 4; alpha must match within rounding. DXT1 carries no alpha,
// so only its colour is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "codecs/Zentra_PTX_Decode.h"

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
        test::RecordingSink sink;
        test::DecodeDdsBytes(test::ReadFileBytes(corpus / "dds" / (c.name + ".dds")), c.code,
                             *store, sink);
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

}  // namespace
}  // namespace texmill
