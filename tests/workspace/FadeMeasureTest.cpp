#include "workspace/FadeMeasure.h"

#include <gtest/gtest.h>

#include <functional>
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

TEST(MeasureFadeColour, AnEmptyImageGivesBlackWithoutDividing) {
    ImageStore store;
    EXPECT_EQ(MeasureFadeColour(store), FadeColour{});
    store.ImageWidth = 5;
    EXPECT_EQ(MeasureFadeColour(store), FadeColour{});
}

}  // namespace
}  // namespace texmill
