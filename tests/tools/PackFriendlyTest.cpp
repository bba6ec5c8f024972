// Borrowing earlier colour for packing, on photographs and smooth and noisy
// pictures in both block formats: the level keeps within its PSNR budget
// under the standard reading, packs no larger than the plain encoding (and
// smaller on a photograph), keeps every colour block in the encoder's form
// (c0 > c1, or equal endpoints with every index 0, or in DXT1 c0 <= c1 with
// no index 3), and comes out the same
// on one thread as on several.
#include "nvdxt/PackFriendly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ToolsTestSupport.h"
#include "codecs/formats/LzssPack.h"

namespace texmill::dxt {
namespace {

// RGB PSNR of `blocks` against `picture` under the standard reading.
double psnrOf(const RgbaImage& picture, const LevelBlocks& blocks, BlockFormat format) {
    if (format == BlockFormat::Dxt5) {
        return test::RgbPsnr(picture,
                             test::DecodeFourColourLevel(blocks, picture.width, picture.height));
    }
    return test::RgbPsnr(picture,
                         test::DecodeStandardDxt1Level(blocks, picture.width, picture.height));
}

TEST(PackFriendly, StaysWithinBudgetPacksSmallerAndKeepsTheBlockForm) {
    struct Row {
        std::string name;
        RgbaImage picture;
        bool mustShrink;
    };
    const std::vector<Row> rows = {
        {"rose photo", test::MagickPicture({"rose:"}, 140, 92), true},
        {"plasma",
         test::MagickPicture({"-seed", "2", "-size", "128x128", "plasma:fractal"}, 128, 128), true},
        {"gradient", test::Gradient(96, 64), false},
        {"noise", test::Noise(64, 64, 3), false},
    };
    for (const Row& row : rows) {
        for (const BlockFormat format : {BlockFormat::Dxt5, BlockFormat::Dxt1}) {
            for (const double budget : {0.25, 1.0}) {
                SCOPED_TRACE(row.name + (format == BlockFormat::Dxt5 ? " DXT5 " : " DXT1 ") +
                             std::to_string(budget));
                ASSERT_FALSE(row.picture.rgba.empty());
                EncodeOptions options;
                options.format = format;
                const LevelBlocks plain = EncodeChain({row.picture}, options, 1)[0];
                LevelBlocks borrowed = plain;
                BorrowEarlierColour(row.picture, format, budget, 1, borrowed);
                LevelBlocks onTwo = plain;
                BorrowEarlierColour(row.picture, format, budget, 2, onTwo);
                EXPECT_EQ(onTwo, borrowed);

                const double plainPsnr = psnrOf(row.picture, plain, format);
                EXPECT_GE(psnrOf(row.picture, borrowed, format), plainPsnr - budget - 1e-9);
                const std::size_t plainPacked = PackLzss(plain).size();
                const std::size_t packed = PackLzss(borrowed).size();
                EXPECT_LE(packed, plainPacked);
                if (row.mustShrink && format == BlockFormat::Dxt5) {
                    EXPECT_LT(packed * 100, plainPacked * 97) << "less than 3% smaller";
                }
                const std::size_t step = format == BlockFormat::Dxt5 ? 16 : 8;
                for (std::size_t at = step - 8; at < borrowed.size(); at += step) {
                    const std::uint8_t* c = &borrowed[at];
                    const int c0 = c[0] | c[1] << 8, c1 = c[2] | c[3] << 8;
                    bool entry3 = false;
                    for (int k = 0; k < 16; ++k) {
                        entry3 = entry3 || (c[4 + k / 4] >> (2 * (k % 4)) & 3) == 3;
                    }
                    const bool fourColour =
                        c0 > c1 || (c0 == c1 && c[4] == 0 && c[5] == 0 && c[6] == 0 && c[7] == 0);
                    const bool threeColour = format == BlockFormat::Dxt1 && !entry3;
                    EXPECT_TRUE(fourColour || threeColour) << "block at " << at;
                }
            }
        }
    }
}

}  // namespace
}  // namespace texmill::dxt
