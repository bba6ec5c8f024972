#include "workspace/PreviewRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace texmill {
namespace {

TEST(FitPreviewRect, FollowsTheRatioRuleNeverDividesByZeroAndShowsEveryImage) {
    struct Case {
        int width, height, right, bottom;
    };
    const std::vector<Case> cases = {
        {256, 256, 256, 256},
        {1024, 256, 256, 64},
        {256, 1024, 64, 256},
        {512, 128, 256, 64},
        {128, 512, 64, 256},
        {2048, 8, 256, 1},
        {8, 2048, 1, 256},
        {2048, 2048, 256, 256},
        {1, 1, 256, 256},
        // a ratio over 256: a line one pixel thick, never nothing
        {2048, 1, 256, 1},
        {1, 2048, 1, 256},
        {1024, 2, 256, 1},
        {512, 1, 256, 1},
        {5, 2, 256, 128},
        // width between the height and twice the height: fitted keeping the aspect
        {3, 2, 256, 171},
        {2047, 2046, 256, 256},
        {2048, 1025, 256, 128},
        {3, 3, 256, 256},
        // a side of 0: nothing to fit
        {0, 0, 256, 256},
        {0, 5, 256, 256},
        {5, 0, 256, 256},
    };
    for (const auto& c : cases) {
        const PreviewRect rect = fitPreviewRect(c.width, c.height);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, c.right) << c.width << "x" << c.height;
        EXPECT_EQ(rect.bottom, c.bottom) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace texmill
