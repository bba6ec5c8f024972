/*
 * Converts between sRGB bytes and linear light through tables built once, on first use: decoding
 * is a lookup by byte, encoding a binary search among thresholds.
 */
#include "image/MipFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace texmill {

namespace {

double decode(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

struct Tables {
    std::array<float, 256> linear{};
    // below[k]: the linear value from which byte k + 1 is nearer than k,
    // the decoding of the midpoint (k + 0.5) / 255.
    std::array<float, 255> below{};

    Tables() {
        for (int k = 0; k < 256; ++k) {
            linear[static_cast<std::size_t>(k)] = static_cast<float>(decode(k / 255.0));
        }
        for (int k = 0; k < 255; ++k) {
            below[static_cast<std::size_t>(k)] = static_cast<float>(decode((k + 0.5) / 255.0));
        }
    }
};

const Tables& tables() {
    static const Tables built;
    return built;
}

}  // namespace

float SrgbToLinear(std::uint8_t stored) {
    return tables().linear[stored];
}

std::uint8_t LinearToSrgb(float linear) {
    const auto& below = tables().below;
    // Counts the thresholds at or below the value, which is the byte itself; 255 thresholds give 0
    // to 255. The search relies on the table ascending, and a value exactly on a threshold takes
    // the upper byte.
    return static_cast<std::uint8_t>(std::upper_bound(below.begin(), below.end(), linear) -
                                     below.begin());
}

}  // namespace texmill
