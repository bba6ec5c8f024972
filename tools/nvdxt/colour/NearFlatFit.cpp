/*
 * Puts one more candidate before a fit in progress when no channel spans more than twelve levels:
 * the rounded mean is encoded as a flat block, and that block's endpoints are read back and
 * offered.
 */
#include "nvdxt/colour/NearFlatFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "nvdxt/colour/FlatColour.h"

namespace texmill::dxt::colour_fit {

namespace {

// Every channel within a few levels across the block.
bool nearlyFlat(const Points& points) {
    constexpr int kFlatSpread = 12;
    for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (int k = 0; k < points.count; ++k) {
            low = std::min(low, points.v[k][c]);
            high = std::max(high, points.v[k][c]);
        }
        if (high - low > kFlatSpread) {
            return false;
        }
    }
    return true;
}

}  // namespace

void OfferFlatPair(const Points& points, const float mean[3], Fit& fit) {
    if (!nearlyFlat(points)) {
        return;
    }
    std::uint8_t flat[8];
    // The mean comes from the caller and must lie within 0 to 255, since the cast to a byte would
    // wrap anything else.
    EncodeFlatColour(static_cast<std::uint8_t>(std::lround(mean[0])),
                     static_cast<std::uint8_t>(std::lround(mean[1])),
                     static_cast<std::uint8_t>(std::lround(mean[2])), flat);
    fit.offer(points, Unpack(flat));
}

}  // namespace texmill::dxt::colour_fit
