#include "workspace/FadeMeasure.h"

#include <array>
#include <cfenv>
#include <cmath>

namespace texmill {

namespace {

// byte / 255 for every byte value, so the pass adds exactly the quotients a
// division per term would give without dividing 12 million times.
const std::array<double, 256>& unitTable() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int b = 0; b < 256; ++b) {
            values[b] = b / 255.0;
        }
        return values;
    }();
    return table;
}

std::uint8_t roundHalfEven(double value) {
    // nearbyint follows the current rounding mode; make sure it is to-nearest-even.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return static_cast<std::uint8_t>(rounded);
}

}  // namespace

FadeColour MeasureFadeColour(const ImageStore& store) {
    const int width = store.ImageWidth;
    const int height = store.ImageHeight;
    if (width <= 0 || height <= 0) {
        return {};
    }
    const auto& unit = unitTable();
    double red = 0.0, green = 0.0, blue = 0.0;
    for (int y = 1; y <= height; ++y) {
        const std::uint8_t* cell = store.PixelGrid.cells(y, 1, width).data();
        for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes) {
            red += unit[cell[CellGrid::kRed]];
            green += unit[cell[CellGrid::kGreen]];
            blue += unit[cell[CellGrid::kBlue]];
        }
    }
    const std::int32_t pixels = width * height;
    return {roundHalfEven(255.0 * red / pixels), roundHalfEven(255.0 * green / pixels),
            roundHalfEven(255.0 * blue / pixels)};
}

}  // namespace texmill
