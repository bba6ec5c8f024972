/*
 * Reduces a block's points to a line through their mean, then to the two points furthest apart
 * along it. The covariance supplies the direction, and projections on it supply the order. The
 * axis is written only when PrincipalAxis returns true, so that result must be checked before
 * Extremes is given the axis.
 */
#include "nvdxt/colour/RangeFit.h"

#include <algorithm>
#include <cmath>

namespace texmill::dxt::colour_fit {

bool PrincipalAxis(const Points& points, float mean[3], float axis[3]) {
    for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (int k = 0; k < points.count; ++k) {
            sum += static_cast<float>(points.v[k][c]);
        }
        mean[c] = sum / static_cast<float>(points.count);
    }
    float cov[6] = {0, 0, 0, 0, 0, 0};  // rr, rg, rb, gg, gb, bb
    for (int k = 0; k < points.count; ++k) {
        const float r = static_cast<float>(points.v[k][0]) - mean[0];
        const float g = static_cast<float>(points.v[k][1]) - mean[1];
        const float b = static_cast<float>(points.v[k][2]) - mean[2];
        cov[0] += r * r;
        cov[1] += r * g;
        cov[2] += r * b;
        cov[3] += g * g;
        cov[4] += g * b;
        cov[5] += b * b;
    }
    // The sum of the three variances is zero only when no point differs from the mean, and then
    // there is no direction to find.
    if (cov[0] + cov[3] + cov[5] <= 0) {
        return false;
    }
    // Start from the row of the widest channel, which is never orthogonal
    // to the principal axis.
    const int widest = cov[0] >= cov[3] && cov[0] >= cov[5] ? 0 : (cov[3] >= cov[5] ? 1 : 2);
    const float rows[3][3] = {
        {cov[0], cov[1], cov[2]}, {cov[1], cov[3], cov[4]}, {cov[2], cov[4], cov[5]}};
    float v[3] = {rows[widest][0], rows[widest][1], rows[widest][2]};
    // Each multiplication stretches the vector most along the principal axis, and the rescaling
    // keeps it in float range. Points (0,0,0) and (10,20,0) give rows (50,100,0) and (100,200,0);
    // starting from the second, the first round yields (25000,50000,0), scaled to (0.5,1,0).
    for (int i = 0; i < 8; ++i) {
        float w[3];
        for (int c = 0; c < 3; ++c) {
            w[c] = rows[c][0] * v[0] + rows[c][1] * v[1] + rows[c][2] * v[2];
        }
        const float length = std::max({std::fabs(w[0]), std::fabs(w[1]), std::fabs(w[2])});
        if (length <= 0) {
            break;
        }
        const float shrink = 1.0f / length;
        for (int c = 0; c < 3; ++c) {
            v[c] = w[c] * shrink;
        }
    }
    std::copy(v, v + 3, axis);
    return true;
}

Endpoints Extremes(const Points& points, const float axis[3]) {
    // Needs at least one point. Ties keep the earlier texel, and if all project alike both ends
    // are texel 0.
    int low = 0, high = 0;
    float lowAt = Project(points.v[0], axis), highAt = lowAt;
    for (int k = 1; k < points.count; ++k) {
        const float at = Project(points.v[k], axis);
        if (at < lowAt) {
            lowAt = at;
            low = k;
        }
        if (at > highAt) {
            highAt = at;
            high = k;
        }
    }
    float a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = static_cast<float>(points.v[high][c]);
        b[c] = static_cast<float>(points.v[low][c]);
    }
    return QuantiseEnds(points.weighing, a, b);
}

}  // namespace texmill::dxt::colour_fit
