#include "image/FadeMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace texmill {
namespace {

struct Cell {
    std::uint8_t r, g, b, a;
};

// Fills a W x H image cell by cell from `pixel(x, y)` (both from 1).
void paint(ImageStore& store, int width, int height, const std::function<Cell(int, int)>& pixel) {
    store.ImageWidth = width;
    store.ImageHeight = height;
    for (int y = 1; y <= height; ++y) {
        for (int x = 1; x <= width; ++x) {
            const Cell c = pixel(x, y);
            auto cell = store.PixelGrid.cell(y, x);
            cell[0] = c.r;
            cell[1] = c.g;
            cell[2] = c.b;
            cell[3] = c.a;
        }
    }
}

TEST(MeasureFadeColour, AveragesEachColourChannelRoundingHalvesToEven) {
    ImageStore store;
    struct Case {
        const char* name;
        int width, height;
        std::function<Cell(int, int)> pixel;
        FadeColour expected;
    };
    const std::vector<Case> cases = {
        {"uniform",
         16,
         8,
         [](int, int) {
             return Cell{10, 20, 30, 99};
         },
         {10, 20, 30}},
        {"half 0 half 255 gives 127.5 -> 128",
         8,
         8,
         [](int x, int) {
             return Cell{std::uint8_t(x <= 4 ? 0 : 255), 0, 0, 0};
         },
         {128, 0, 0}},
        {"one red pixel in 64 gives 3.98 -> 4",
         8,
         8,
         [](int x, int y) {
             return Cell{std::uint8_t(x == 1 && y == 1 ? 255 : 0), 0, 0, 0};
         },
         {4, 0, 0}},
        // 253 and 0 average to 126.5 exactly: the even neighbour is 126.
        {"126.5 -> 126",
         2,
         1,
         [](int x, int) {
             return Cell{0, std::uint8_t(x == 1 ? 253 : 0), 0, 0};
         },
         {0, 126, 0}},
        {"alpha 0 counts like alpha 255",
         4,
         4,
         [](int x, int) {
             return Cell{200, 100, 50, std::uint8_t(x % 2 ? 0 : 255)};
         },
         {200, 100, 50}},
        {"2048 x 2048 white",
         2048,
         2048,
         [](int, int) {
             return Cell{255, 255, 255, 0};
         },
         {255, 255, 255}},
    };
    for (const auto& c : cases) {
        paint(store, c.width, c.height, c.pixel);
        EXPECT_EQ(MeasureFadeColour(store), c.expected) << c.name;
    }
}

// The measure's definition, pixel by pixel in doubles: whatever the measure
// does to be fast must give exactly this.
FadeColour definingPass(const ImageStore& store) {
    double sums[3] = {0, 0, 0};
    for (int y = 1; y <= store.ImageHeight; ++y) {
        for (int x = 1; x <= store.ImageWidth; ++x) {
            const auto cell = store.PixelGrid.cell(y, x);
            for (int c = 0; c < 3; ++c) {
                sums[c] += cell[c] / 255.0;
            }
        }
    }
    const std::int32_t pixels = store.ImageWidth * store.ImageHeight;
    const auto round = [&](double sum) {
        return static_cast<std::uint8_t>(std::nearbyint(255.0 * sum / pixels));
    };
    return {round(sums[0]), round(sums[1]), round(sums[2])};
}

// Random images, and images whose channel means sit exactly on a half or
// one unit of the byte sum beside it, where a shortcut through integer sums
// and the floating pass could part.
TEST(MeasureFadeColour, GivesTheDefiningPassExactlyOnRandomAndNearHalfImages) {
    ImageStore store;
    std::mt19937 random(2024);
    struct Size {
        int width, height;
    };
    const std::vector<Size> sizes = {{1, 1},     {2, 1},   {3, 5},    {255, 7},
                                     {256, 256}, {257, 3}, {2047, 9}, {2048, 2048}};
    int checked = 0;
    for (const Size size : sizes) {
        const std::int64_t pixels = std::int64_t(size.width) * size.height;
        for (int variant = 0; variant < 4; ++variant) {
            // 0: uniform noise; 1: noise over a narrow range; 2 and 3: a
            // mean of k + 1/2 exactly (when N is even), then nudged by one.
            paint(store, size.width, size.height, [&](int, int) {
                const auto narrow = [&] { return std::uint8_t(120 + random() % 16); };
                return variant == 1 ? Cell{narrow(), narrow(), narrow(), 0}
                                    : Cell{std::uint8_t(random()), std::uint8_t(random()),
                                           std::uint8_t(random()), std::uint8_t(random())};
            });
            if (variant >= 2) {
                // Shift the byte sum of each channel to (2k+1)N/2 (+1 in
                // variant 3) by moving single bytes up or down.
                for (int c = 0; c < 3; ++c) {
                    std::int64_t sum = 0;
                    for (int y = 1; y <= size.height; ++y) {
                        for (int x = 1; x <= size.width; ++x) {
                            sum += store.PixelGrid.cell(y, x)[c];
                        }
                    }
                    const std::int64_t k = sum / pixels;
                    std::int64_t target = ((2 * k + 1) * pixels) / 2 + (variant == 3 ? 1 : 0);
                    target = std::min(target, 255 * pixels);
                    std::int64_t change = target - sum;
                    for (int y = 1; y <= size.height && change != 0; ++y) {
                        for (int x = 1; x <= size.width && change != 0; ++x) {
                            auto cell = store.PixelGrid.cell(y, x);
                            const int step =
                                change > 0 ? int(std::min<std::int64_t>(change, 255 - cell[c]))
                                           : -int(std::min<std::int64_t>(-change, cell[c]));
                            cell[c] = std::uint8_t(cell[c] + step);
                            change -= step;
                        }
                    }
                }
            }
            EXPECT_EQ(MeasureFadeColour(store), definingPass(store))
                << size.width << " x " << size.height << ", variant " << variant;
            ++checked;
        }
    }
    EXPECT_EQ(checked, int(sizes.size()) * 4);
}

TEST(MeasureFadeColour, AnEmptyImageGivesBlackWithoutDividing) {
    ImageStore store;
    EXPECT_EQ(MeasureFadeColour(store), FadeColour{});
    store.ImageWidth = 5;
    EXPECT_EQ(MeasureFadeColour(store), FadeColour{});
}

}  // namespace
}  // namespace texmill
