// The mip chain: the rounded 2 x 2 mean worked out by hand, sides that halve
// to 1 and stay there on a non-square picture, a side of 1 averaging two
// cells instead of four, and odd sides whose every pixel counts alike; in
// linear light, stripes that keep their brightness and levels that stay
// within half a step of a linear-light box of the picture.
#include "nvdxt/MipChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace texmill::dxt {
namespace {

std::vector<int> cellOf(const RgbaImage& level, int x, int y) {
    const std::uint8_t* p = level.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(MipChain, TwoByTwoMeanRoundedToNearest) {
    RgbaImage level(4, 2);
    // Left 2 x 2: per channel sums 6 (1.5 -> 2), 2 (0.5 -> 1), 1 (0.25 -> 0), 1020 (255).
    const std::vector<std::vector<std::uint8_t>> left = {
        {0, 0, 0, 255}, {2, 1, 0, 255}, {2, 0, 0, 255}, {2, 1, 1, 255}};
    // Right 2 x 2: sums 7 (1.75 -> 2), 203 (50.75 -> 51), 400 (100), 0.
    const std::vector<std::vector<std::uint8_t>> right = {
        {1, 50, 100, 0}, {2, 51, 100, 0}, {2, 51, 100, 0}, {2, 51, 100, 0}};
    for (int k = 0; k < 4; ++k) {
        std::copy(left[k].begin(), left[k].end(), level.pixel(k % 2, k / 2));
        std::copy(right[k].begin(), right[k].end(), level.pixel(2 + k % 2, k / 2));
    }
    const RgbaImage half = HalveLevel(level);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(cellOf(half, 0, 0), (std::vector<int>{2, 1, 0, 255}));
    EXPECT_EQ(cellOf(half, 1, 0), (std::vector<int>{2, 51, 100, 0}));
}

TEST(MipChain, NonSquareChainReachesOneByOne) {
    // Column x holds 16 * x in red; the rows of a column are alike, so each
    // level keeps the column means and the last levels average across a row.
    RgbaImage top(16, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = top.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(16 * x);
            p[1] = static_cast<std::uint8_t>(y);  // rows 0..3 -> 0.5, 2.5 -> 1, 3
            p[2] = 77;
            p[3] = 255;
        }
    }
    const std::vector<RgbaImage> chain = BuildMipChain(std::move(top));
    std::vector<std::pair<int, int>> sides;
    for (const RgbaImage& level : chain) {
        sides.emplace_back(level.width, level.height);
    }
    EXPECT_EQ(sides, (std::vector<std::pair<int, int>>{{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}));
    ASSERT_EQ(chain.size(), 5u);
    // 8 x 2: red (16 * 2x + 16 * (2x + 1)) / 2 = 32x + 8; green 1 and 3 (0.5 and 2.5 rounded up).
    EXPECT_EQ(cellOf(chain[1], 3, 0), (std::vector<int>{104, 1, 77, 255}));
    EXPECT_EQ(cellOf(chain[1], 3, 1), (std::vector<int>{104, 3, 77, 255}));
    // 4 x 1: red 64x + 24, green mean of 1 and 3.
    EXPECT_EQ(cellOf(chain[2], 1, 0), (std::vector<int>{88, 2, 77, 255}));
    // 2 x 1 and 1 x 1 average two cells of a single row.
    EXPECT_EQ(cellOf(chain[3], 0, 0), (std::vector<int>{56, 2, 77, 255}));
    EXPECT_EQ(cellOf(chain[3], 1, 0), (std::vector<int>{184, 2, 77, 255}));
    EXPECT_EQ(cellOf(chain[4], 0, 0), (std::vector<int>{120, 2, 77, 255}));
}

TEST(MipChain, TallPictureHalvesWidthToOneFirst) {
    RgbaImage top(8, 32);
    std::fill(top.rgba.begin(), top.rgba.end(), std::uint8_t{9});
    const std::vector<RgbaImage> chain = BuildMipChain(std::move(top));
    ASSERT_EQ(chain.size(), 6u);
    EXPECT_EQ(chain[3].width, 1);
    EXPECT_EQ(chain[3].height, 4);
    EXPECT_EQ(chain[5].width, 1);
    EXPECT_EQ(chain[5].height, 1);
    EXPECT_EQ(cellOf(chain[5], 0, 0), (std::vector<int>{9, 9, 9, 9}));
}

// An odd side: 5 -> 2 covers two and a half pixels per output pixel, the
// middle one shared (shares 2, 2, 1 and 1, 2, 2 in halves); 3 -> 1 takes all
// three alike. Worked out by hand in red; a single bright pixel anywhere in
// an odd picture adds the same to the sum of the next level.
TEST(MipChain, OddSidesCountEveryPixelAlike) {
    RgbaImage row(5, 1);
    const std::uint8_t reds[5] = {10, 20, 40, 80, 160};
    for (int x = 0; x < 5; ++x) {
        row.pixel(x, 0)[0] = reds[x];
    }
    const RgbaImage half = HalveLevel(row);
    ASSERT_EQ(half.width, 2);
    // (2*10 + 2*20 + 40) / 5 = 20; (40 + 2*80 + 2*160) / 5 = 104.
    EXPECT_EQ(half.pixel(0, 0)[0], 20);
    EXPECT_EQ(half.pixel(1, 0)[0], 104);

    RgbaImage three(3, 3);
    for (int k = 0; k < 9; ++k) {
        three.pixel(k % 3, k / 3)[1] = static_cast<std::uint8_t>(10 * k);  // mean 40
    }
    EXPECT_EQ(HalveLevel(three).pixel(0, 0)[1], 40);

    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{7, 5}, {13, 3}, {5, 300}}) {
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{0, 0}, {w / 2, h / 2}, {w - 1, h - 1}}) {
            RgbaImage one(w, h);
            one.pixel(x, y)[2] = 255;
            const RgbaImage next = HalveLevel(one);
            double sum = 0;
            for (int j = 0; j < next.height; ++j) {
                for (int i = 0; i < next.width; ++i) {
                    sum += next.pixel(i, j)[2];
                }
            }
            // 255 spread over w*h / (next's pixels), before rounding.
            const double expected = 255.0 * next.width * next.height / (double(w) * h);
            EXPECT_NEAR(sum, expected, next.width * next.height * 0.5 + 1e-9)
                << w << " x " << h << " at " << x << ", " << y;
        }
    }
}

TEST(MipChainLinear, StripesKeepTheirBrightnessAndAlphaItsStoredMean) {
    RgbaImage stripes(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t v = x % 2 == 0 ? 0 : 255;
            std::uint8_t* p = stripes.pixel(x, y);
            p[0] = p[1] = p[2] = p[3] = v;
        }
    }
    EXPECT_EQ(cellOf(HalveLevel(stripes), 1, 2), (std::vector<int>{128, 128, 128, 128}));
    EXPECT_EQ(cellOf(HalveLevel(stripes, MipFilter::Linear), 1, 2),
              (std::vector<int>{188, 188, 188, 128}));
}

// Every level of a linear chain against the mean in linear light of the
// pixels of the picture it covers (2^k x 2^k until a side reaches 1), encoded without rounding:
// within half a step on average, for noise as for ramps.
TEST(MipChainLinear, EveryLevelIsCloseToALinearBoxOfThePicture) {
    RgbaImage top(64, 32);
    unsigned noise = 7;
    for (int y = 0; y < top.height; ++y) {
        for (int x = 0; x < top.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            std::uint8_t* p = top.pixel(x, y);
            p[0] = static_cast<std::uint8_t>((noise >> 16) & 0xFF);
            p[1] = static_cast<std::uint8_t>(x * 4);
            p[2] = static_cast<std::uint8_t>((x + y) % 2 == 0 ? 10 : 240);
            p[3] = 255;
        }
    }
    const std::vector<RgbaImage> chain = BuildMipChain(top, MipFilter::Linear);
    ASSERT_EQ(chain.size(), 7u);
    for (std::size_t k = 1; k < chain.size(); ++k) {
        const RgbaImage& level = chain[k];
        // 2^k x 2^k until the shorter side has reached 1.
        const int across = top.width / level.width;
        const int down = top.height / level.height;
        double difference = 0;
        for (int y = 0; y < level.height; ++y) {
            for (int x = 0; x < level.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    double sum = 0;
                    for (int j = 0; j < down; ++j) {
                        for (int i = 0; i < across; ++i) {
                            sum += SrgbToLinear(top.pixel(x * across + i, y * down + j)[c]);
                        }
                    }
                    const double linear = sum / (across * down);
                    const double encoded = linear <= 0.0031308
                                               ? linear * 12.92
                                               : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
                    difference += std::abs(encoded * 255 - level.pixel(x, y)[c]);
                }
            }
        }
        EXPECT_LE(difference / (3.0 * level.width * level.height), 0.5) << "level " << k;
    }
}

}  // namespace
}  // namespace texmill::dxt
