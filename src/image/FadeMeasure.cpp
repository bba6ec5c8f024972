// The measured fade colour is defined by a floating-point pass: byte / 255
// summed in doubles per channel, pixel by pixel and row by row, then
// 255 x sum / (W x H) rounded half to even. That pass is a serial chain of
// dependent additions; this file takes the same value from exact integer
// sums almost always, and runs the pass itself only where the two could
// disagree.
//
// Why the integer result is the pass's result away from halves: with T the
// exact byte sum and N = W x H <= 2049^2 < 2^22.01 pixels, the pass computes
// 255 x S / N where S is N rounded quotients added one by one. Each quotient
// is within u = 2^-53 of byte / 255 relatively, recursive summation adds at
// most gamma(N-1) x sum|x| (gamma(n) = n u / (1 - n u)), and the final
// multiply and divide add two more roundings, so the result lies within
// gamma(N+3) x T / N <= 255 x gamma(N+3) < 2^-22.9 of the exact mean T / N.
// Rounding to nearest differs from the exact mean's rounding only when the
// mean lies that close to a half; the exact mean's distance from the half
// k + 1/2 is |2T - (2k+1) N| / 2N, an integer over 2N. When that distance
// is more than 2^-20 (eight times the bound) the integer rounding is the
// pass's rounding; otherwise, and for exact halves, the pass itself decides.
#include "image/FadeMeasure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "image/CellWord.h"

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

// The defining pass: doubles, in pixel order.
std::array<double, 3> floatingSums(const ImageStore& store, int width, int height) {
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
    return {red, green, blue};
}

// Two channels per 32-bit word in 16-bit lanes: 256 pixels of 255 fit a lane.
constexpr int kLaneRun = 256;
constexpr std::uint32_t kEvenBytes = 0x00FF00FF;

// Exact sums of R, G and B.
std::array<std::uint64_t, 3> integerSums(const ImageStore& store, int width, int height) {
    // Which lane holds which channel follows from where CellWord puts them.
    constexpr bool little = std::endian::native == std::endian::little;
    std::uint64_t lowLanes[2] = {0, 0};   // word & 0x00FF00FF: bytes 0 and 2 of the word
    std::uint64_t highLanes[2] = {0, 0};  // (word >> 8) & 0x00FF00FF: bytes 1 and 3
    for (int y = 1; y <= height; ++y) {
        const std::uint8_t* cell = store.PixelGrid.cells(y, 1, width).data();
        for (int start = 0; start < width; start += kLaneRun) {
            const int end = std::min(width, start + kLaneRun);
            std::uint32_t low = 0, high = 0;
            for (int x = start; x < end; ++x) {
                const std::uint32_t word = LoadCell(cell + 4 * static_cast<std::size_t>(x));
                low += word & kEvenBytes;
                high += (word >> 8) & kEvenBytes;
            }
            lowLanes[0] += low & 0xFFFF;
            lowLanes[1] += low >> 16;
            highLanes[0] += high & 0xFFFF;
            highLanes[1] += high >> 16;
        }
    }
    // Little-endian words hold R, G, B, A from bit 0; big-endian from bit 24.
    if constexpr (little) {
        return {lowLanes[0], highLanes[0], lowLanes[1]};
    } else {
        return {highLanes[1], lowLanes[1], highLanes[0]};
    }
}

// The rounded mean of `sum` over `pixels`, or nullopt when it lies within
// 2^-20 of a half and the floating pass must decide.
std::optional<std::uint8_t> clearRounding(std::uint64_t sum, std::uint64_t pixels) {
    const std::uint64_t whole = sum / pixels;
    const std::int64_t twice =
        2 * static_cast<std::int64_t>(sum) - static_cast<std::int64_t>((2 * whole + 1) * pixels);
    const std::uint64_t distance = static_cast<std::uint64_t>(twice < 0 ? -twice : twice);
    // distance / 2N > 2^-20  <=>  distance * 2^19 > N
    if ((distance << 19) <= pixels) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(twice > 0 ? whole + 1 : whole);
}

}  // namespace

FadeColour MeasureFadeColour(const ImageStore& store) {
    const int width = store.ImageWidth;
    const int height = store.ImageHeight;
    if (width <= 0 || height <= 0) {
        return {};
    }
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::array<std::uint64_t, 3> sums = integerSums(store, width, height);
    std::array<std::optional<std::uint8_t>, 3> channels;
    bool clear = true;
    for (int c = 0; c < 3; ++c) {
        channels[c] = clearRounding(sums[c], pixels);
        clear = clear && channels[c].has_value();
    }
    if (!clear) {
        const std::array<double, 3> floating = floatingSums(store, width, height);
        const auto count = static_cast<std::int32_t>(pixels);
        for (int c = 0; c < 3; ++c) {
            if (!channels[c]) {
                channels[c] = roundHalfEven(255.0 * floating[c] / count);
            }
        }
    }
    return {*channels[0], *channels[1], *channels[2]};
}

}  // namespace texmill
