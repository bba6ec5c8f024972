#include "nvdxt/colour/LeastSquaresFit.h"

#include <algorithm>
#include <cmath>

#include "nvdxt/colour/RangeFit.h"

namespace texmill::dxt::colour_fit {

namespace {

// Weight of each palette entry's first endpoint: entries 0 and 1 are the
// endpoints, 2 lies two thirds of the way to e0, 3 one third.
constexpr float kShare[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};

}  // namespace

// Points on one entry share their weights, so the sums run over the four
// entries rather than the sixteen texels.
bool LeastSquares(const IndexSums& sums, Endpoints& ends) {
    float aa = 0, bb = 0, ab = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
    for (int e = 0; e < 4; ++e) {
        const float n = static_cast<float>(sums.count[e]);
        const float alpha = kShare[e];
        const float beta = 1.0f - alpha;
        aa += n * alpha * alpha;
        bb += n * beta * beta;
        ab += n * alpha * beta;
        for (int c = 0; c < 3; ++c) {
            ax[c] += alpha * static_cast<float>(sums.sum[e][c]);
            bx[c] += beta * static_cast<float>(sums.sum[e][c]);
        }
    }
    return SolveEnds(aa, bb, ab, ax, bx, sums.weighing, ends);
}

bool SolveEnds(float aa, float bb, float ab, const float ax[3], const float bx[3],
               const Weighing& weighing, Endpoints& ends) {
    const float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-4f) {
        return false;
    }
    const float inverse = 1.0f / det;
    float a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = (ax[c] * bb - bx[c] * ab) * inverse;
        b[c] = (bx[c] * aa - ax[c] * ab) * inverse;
    }
    ends = QuantiseEnds(weighing, a, b);
    return true;
}

void IterateLeastSquares(const Points& points, Fit& fit, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        Endpoints moved{};
        if (!LeastSquares(IndexSums(points, fit.indices), moved) || moved == fit.ends) {
            return;
        }
        const int before = fit.miss;
        fit.offer(points, moved);
        if (fit.miss >= before) {
            return;
        }
    }
}

Endpoints EvenSplit(const Points& points, const float axis[3], const Endpoints& fallback) {
    float at[16];
    float low = 0, high = 0;
    for (int k = 0; k < points.count; ++k) {
        at[k] = Project(points.v[k], axis);
        low = k == 0 ? at[k] : std::min(low, at[k]);
        high = k == 0 ? at[k] : std::max(high, at[k]);
    }
    // Thirds along the axis from e1 (low) to e0 (high): entries 1, 3, 2, 0.
    constexpr int kEntryAt[4] = {1, 3, 2, 0};
    int indices[16];
    for (int k = 0; k < points.count; ++k) {
        const float t = high > low ? (at[k] - low) / (high - low) : 0.0f;
        indices[k] = kEntryAt[std::clamp(static_cast<int>(t * 3 + 0.5f), 0, 3)];
    }
    Endpoints ends = fallback;
    LeastSquares(IndexSums(points, indices), ends);
    return ends;
}

}  // namespace texmill::dxt::colour_fit
