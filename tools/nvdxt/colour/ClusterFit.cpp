#include "nvdxt/colour/ClusterFit.h"

#include <algorithm>

#include "nvdxt/colour/ChannelRefit.h"
#include "nvdxt/colour/LeastSquaresFit.h"
#include "nvdxt/colour/RangeFit.h"

namespace texmill::dxt::colour_fit {

namespace {

// The splits Best scores with rounded endpoints, chosen by their
// least-squares miss, and the splits of those it refines.
constexpr int kContinuousSplits = 16;
constexpr int kBestSplits = 4;

struct Split {
    float miss;
    float a[3];
    float b[3];
    // What the rounded pair's miss needs: the sums of the least squares.
    float aa, bb, ab;
    float ax[3], bx[3];
};

// Keeps the `room` splits of least miss in `kept`, best first.
void keep(const Split& split, Split* kept, int& count, int room) {
    if (count == room && split.miss >= kept[count - 1].miss) {
        return;
    }
    int place = count < room ? count++ : count - 1;
    while (place > 0 && kept[place - 1].miss > split.miss) {
        kept[place] = kept[place - 1];
        --place;
    }
    kept[place] = split;
}

// Least squares over every split of the points, in their order along
// `axis`, into runs taking entries 1, 3, 2 and 0. The splits of least
// continuous miss are then scored again with their pairs rounded to
// endpoints and widened both ways, and the best kBestSplits of those land
// in `out`, best first.
int bestSplits(const Points& points, const float axis[3], const int window, const int from[3],
               Split* out) {
    const int n = points.count;
    int order[16];
    float at[16];
    for (int k = 0; k < n; ++k) {
        order[k] = k;
        at[k] = Project(points.v[k], axis);
    }
    std::sort(order, order + n, [&](int x, int y) { return at[x] < at[y]; });
    // prefix[i] = sum of the first i points in axis order.
    float prefix[17][3];
    prefix[0][0] = prefix[0][1] = prefix[0][2] = 0;
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            prefix[i + 1][c] = prefix[i][c] + static_cast<float>(points.v[order[i]][c]);
        }
    }
    Split continuous[kContinuousSplits];
    int found = 0;
    // The runs' ends searched: all, or within `window` of `from`.
    const auto low = [&](int run, int floor) {
        return window == 0 ? floor : std::max(floor, from[run] - window);
    };
    const auto high = [&](int run) { return window == 0 ? n : std::min(n, from[run] + window); };
    for (int i = low(0, 0); i <= high(0); ++i) {
        for (int j = low(1, i); j <= high(1); ++j) {
            for (int k = low(2, j); k <= high(2); ++k) {
                // Runs [0,i) entry 1, [i,j) entry 3, [j,k) entry 2, [k,n) entry 0.
                const float nA = float(i), nB = float(j - i), nC = float(k - j), nD = float(n - k);
                Split split;
                split.aa = nB / 9 + nC * 4 / 9 + nD;
                split.bb = nA + nB * 4 / 9 + nC / 9;
                split.ab = (nB + nC) * 2 / 9;
                const float det = split.aa * split.bb - split.ab * split.ab;
                if (det < 1e-4f) {
                    continue;
                }
                const float inverse = 1.0f / det;
                // The least-squares miss less the constant sum of squares.
                float miss = 0;
                for (int c = 0; c < 3; ++c) {
                    const float sA = prefix[i][c];
                    const float sB = prefix[j][c] - prefix[i][c];
                    const float sC = prefix[k][c] - prefix[j][c];
                    const float sD = prefix[n][c] - prefix[k][c];
                    split.ax[c] = sB / 3 + sC * 2 / 3 + sD;
                    split.bx[c] = sA + sB * 2 / 3 + sC / 3;
                    split.a[c] = (split.ax[c] * split.bb - split.bx[c] * split.ab) * inverse;
                    split.b[c] = (split.bx[c] * split.aa - split.ax[c] * split.ab) * inverse;
                    miss -= split.a[c] * split.ax[c] + split.b[c] * split.bx[c];
                }
                split.miss = miss;
                keep(split, continuous, found, kContinuousSplits);
            }
        }
    }
    // Per channel, the weighted sums of the steps and of their squares: a
    // rounded pair (e0, e1) misses by -2 (e0 ax + e1 bx) linear +
    // (aa e0^2 + 2 ab e0 e1 + bb e1^2) quadratic, less the sum of squares.
    float linear[3], quadratic[3];
    for (int c = 0; c < 3; ++c) {
        const Weighing& w = points.weighing;
        const ChannelScale& scale = w.scales[c];
        linear[c] = static_cast<float>(w.shifting) * scale.shifted +
                    static_cast<float>(w.repeating) * scale.repeated;
        quadratic[c] = static_cast<float>(w.shifting) * scale.shifted * scale.shifted +
                       static_cast<float>(w.repeating) * scale.repeated * scale.repeated;
    }
    int kept = 0;
    for (int s = 0; s < found; ++s) {
        Split split = continuous[s];
        float miss = 0;
        for (int c = 0; c < 3; ++c) {
            const float e0 = static_cast<float>(points.weighing.quantise(split.a[c], c));
            const float e1 = static_cast<float>(points.weighing.quantise(split.b[c], c));
            miss +=
                -2 * (e0 * split.ax[c] + e1 * split.bx[c]) * linear[c] +
                (split.aa * e0 * e0 + 2 * split.ab * e0 * e1 + split.bb * e1 * e1) * quadratic[c];
        }
        split.miss = miss;
        keep(split, out, kept, kBestSplits);
    }
    return kept;
}

}  // namespace

void ClusterFit(const Points& points, const float axis[3], const ClusterEffort& effort, Fit& fit) {
    // Where the held fit's runs end, by how many points take each entry.
    int counts[4] = {0, 0, 0, 0};
    for (int k = 0; k < points.count; ++k) {
        ++counts[fit.indices[k]];
    }
    const int from[3] = {counts[1], counts[1] + counts[3], counts[1] + counts[3] + counts[2]};
    Split splits[kBestSplits];
    const int count =
        std::min(bestSplits(points, axis, effort.window, from, splits), effort.splits);
    for (int s = 0; s < count; ++s) {
        Fit candidate;
        candidate.offer(points, QuantiseEnds(points.weighing, splits[s].a, splits[s].b));
        IterateLeastSquares(points, candidate, 2);
        Refine(points, candidate, effort.refineRounds);
        if (candidate.miss < fit.miss) {
            fit = candidate;
        }
    }
}

}  // namespace texmill::dxt::colour_fit
