#include "nvdxt/ColourEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "nvdxt/FlatColour.h"

namespace texmill::dxt {

namespace {

constexpr int kBits[3] = {5, 6, 5};
constexpr int kFieldShift[3] = {11, 5, 0};
// The splits Best scores with rounded endpoints, chosen by their
// least-squares miss, and the splits of those it refines.
constexpr int kContinuousSplits = 16;
constexpr int kBestSplits = 4;
// The second start is refined too when its miss is within this fraction of
// the first's.
constexpr int kCloseStart = 8;
// Weight of each palette entry's first endpoint: entries 0 and 1 are the
// endpoints, 2 lies two thirds of the way to e0, 3 one third.
constexpr float kShare[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
// Four floats or ints side by side, one texel each.
using Lanes = float __attribute__((vector_size(16)));
using Masks = int __attribute__((vector_size(16)));

// Rounds an 8-bit value to the 5- or 6-bit endpoint whose widenings, one
// step 8 or 4 apart (shifting) and one 255 / 31 or 255 / 63 (repeating),
// land closest to it as the two readings are weighted.
struct ChannelScale {
    float toEndpoint;  // 1 / the weighted step
    float shifted;     // one step when shifting
    float repeated;    // one step when repeating
    int top;
};

// How much a squared miss counts under each reading, and the rounding to
// endpoints that goes with it.
struct Weighing {
    int shifting;
    int repeating;
    ChannelScale scales[3];

    Weighing(int shiftingWeight, int repeatingWeight)
        : shifting(shiftingWeight),
          repeating(repeatingWeight),
          scales{scaleOf(5), scaleOf(6), scaleOf(5)} {}

    int quantise(float value, int channel) const {
        const ChannelScale& scale = scales[channel];
        return std::clamp(static_cast<int>(value * scale.toEndpoint + 0.5f), 0, scale.top);
    }

private:
    ChannelScale scaleOf(int bits) const {
        const float shifted = static_cast<float>(1 << (8 - bits));
        const float repeated = 255.0f / static_cast<float>((1 << bits) - 1);
        const float step =
            (static_cast<float>(shifting) * shifted + static_cast<float>(repeating) * repeated) /
            static_cast<float>(shifting + repeating);
        return {1.0f / step, shifted, repeated, (1 << bits) - 1};
    }
};

// Fast's and Normal's weighing, and the one Best tries beside it (see the
// header), with how much more Best lets the second miss under the
// repeating reading: kLeaningSlack sixteenths of what the first misses.
const Weighing kBalanced(kShiftingWeight, kRepeatingWeight);
const Weighing kViewerLeaning(kLeaningShiftingWeight, kLeaningRepeatingWeight);
constexpr int kLeaningSlack = 3;

// The texels inside the level, as ints, and again as floats channel by
// channel with every slot past `count` repeating the first texel, so that
// index choice runs over all sixteen slots at once.
struct Points {
    Weighing weighing = kBalanced;
    int count = 0;
    int v[16][3];
    alignas(16) float channel[3][16];
    // The sum of the squares, weighted by both readings: the part of every
    // miss that no choice of endpoints changes.
    int squares = 0;

    void add(const int* texel) { std::copy(texel, texel + 3, v[count++]); }

    void seal() {
        squares = 0;
        if (count == 0) {
            return;
        }
        for (int k = 0; k < 16; ++k) {
            const int* p = v[k < count ? k : 0];
            for (int c = 0; c < 3; ++c) {
                channel[c][k] = static_cast<float>(p[c]);
            }
            if (k < count) {
                squares += (weighing.shifting + weighing.repeating) *
                           (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            }
        }
    }
};

struct Endpoints {
    int e[2][3];  // [endpoint][channel], 5 or 6 bits

    bool operator==(const Endpoints&) const = default;
};

// The four entries of one channel under both readings.
struct ChannelPalette {
    int shifted[4];
    int repeated[4];

    ChannelPalette(int e0, int e1, int bits) {
        const int up = 8 - bits;
        const int s0 = e0 << up, s1 = e1 << up;
        const int r0 = s0 | e0 >> (bits - up), r1 = s1 | e1 >> (bits - up);
        shifted[0] = s0;
        shifted[1] = s1;
        // The viewer rounds thirds to the nearest integer; common decoders truncate.
        shifted[2] = (2 * s0 + s1 + 1) / 3;
        shifted[3] = (s0 + 2 * s1 + 1) / 3;
        repeated[0] = r0;
        repeated[1] = r1;
        repeated[2] = (2 * r0 + r1) / 3;
        repeated[3] = (r0 + 2 * r1) / 3;
    }
};

// Each point's best entry under `ends`; returns the total miss. A squared
// miss w (p - v)^2 summed over both readings is w v^2 - 2 v (w p) + w p^2:
// its first term is the same for every entry, so entries are compared on
// the other two alone, and the first is added back once per point. Every
// term is an integer below 2^24, so floats hold it exactly and the
// comparison runs four texels to an instruction.
int chooseIndices(const Points& points, const Endpoints& ends, int indices[16]) {
    float linear[4][3], constant[4] = {0, 0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        const ChannelPalette palette(ends.e[0][c], ends.e[1][c], kBits[c]);
        for (int e = 0; e < 4; ++e) {
            const int s = palette.shifted[e], r = palette.repeated[e];
            const Weighing& w = points.weighing;
            linear[e][c] = static_cast<float>(2 * (w.shifting * s + w.repeating * r));
            constant[e] += static_cast<float>(w.shifting * s * s + w.repeating * r * r);
        }
    }
    alignas(16) float misses[16];
    alignas(16) int chosen[16];
    for (int k = 0; k < 16; k += 4) {
        Lanes r, g, b;
        std::memcpy(&r, points.channel[0] + k, sizeof r);
        std::memcpy(&g, points.channel[1] + k, sizeof g);
        std::memcpy(&b, points.channel[2] + k, sizeof b);
        Lanes least = constant[0] - linear[0][0] * r - linear[0][1] * g - linear[0][2] * b;
        Masks best = {0, 0, 0, 0};
        for (int e = 1; e < 4; ++e) {
            const Lanes miss = constant[e] - linear[e][0] * r - linear[e][1] * g - linear[e][2] * b;
            const Masks better = miss < least;
            best = better ? Masks{e, e, e, e} : best;
            least = better ? miss : least;
        }
        std::memcpy(misses + k, &least, sizeof least);
        std::memcpy(chosen + k, &best, sizeof best);
    }
    int total = points.squares;
    for (int k = 0; k < points.count; ++k) {
        total += static_cast<int>(misses[k]);
    }
    std::copy(chosen, chosen + 16, indices);
    return total;
}

// What a channel's miss needs once the indices are fixed: per entry, how
// many points take it and the sum of their values in each channel (the
// squares of the values are the same for every pair and are left out).
struct IndexSums {
    const Weighing& weighing;
    int count[4] = {0, 0, 0, 0};
    int sum[4][3] = {};

    IndexSums(const Points& points, const int indices[16]) : weighing(points.weighing) {
        for (int k = 0; k < points.count; ++k) {
            const int e = indices[k];
            ++count[e];
            for (int c = 0; c < 3; ++c) {
                sum[e][c] += points.v[k][c];
            }
        }
    }

    int miss(int channel, const ChannelPalette& palette) const {
        int total = 0;
        for (int e = 0; e < 4; ++e) {
            const int s = palette.shifted[e], r = palette.repeated[e];
            total += weighing.shifting * s * (count[e] * s - 2 * sum[e][channel]) +
                     weighing.repeating * r * (count[e] * r - 2 * sum[e][channel]);
        }
        return total;
    }
};

Lanes truncated(Lanes value) {
    return __builtin_convertvector(__builtin_convertvector(value, Masks), Lanes);
}

// Moves every channel's pair to the best within one step for fixed indices,
// the three channels side by side (the fourth lane repeats blue); a tie
// keeps the pair where it was, then takes the first in order of e0, e1.
// Entries 0 and 1 cost the same for every partner, so they are priced once
// per endpoint, and only the thirds once per pair. Every widening and third
// is exact in floats; the largest prices may round, which only guides the
// step: the exact miss judges it afterwards.
void refitChannels(const IndexSums& sums, Endpoints& ends) {
    constexpr int kChannel[4] = {0, 1, 2, 2};
    const Lanes widen = {8, 4, 8, 8};                      // 1 << (8 - bits)
    const Lanes topBits = {0.25f, 0.0625f, 0.25f, 0.25f};  // 1 / (1 << (2 bits - 8))
    const Lanes top = {31, 63, 31, 31};
    const float third = 1.0f / 3.0f;
    const auto shifting = static_cast<float>(sums.weighing.shifting);
    const auto repeating = static_cast<float>(sums.weighing.repeating);
    Lanes from[2], sum[4];
    for (int lane = 0; lane < 4; ++lane) {
        const int c = kChannel[lane];
        from[0][lane] = static_cast<float>(ends.e[0][c]);
        from[1][lane] = static_cast<float>(ends.e[1][c]);
        for (int e = 0; e < 4; ++e) {
            sum[e][lane] = static_cast<float>(sums.sum[e][c]);
        }
    }
    // Per endpoint and step (-1, 0, +1): its value, both widenings and the
    // price of its own entry.
    Lanes value[2][3], shifted[2][3], repeated[2][3], own[2][3];
    for (int which = 0; which < 2; ++which) {
        const auto n = static_cast<float>(sums.count[which]);
        for (int step = 0; step < 3; ++step) {
            Lanes e = from[which] + static_cast<float>(step - 1);
            e = e < 0.0f ? Lanes{} : e;
            e = e > top ? top : e;
            const Lanes sv = e * widen;
            // The top bits repeated below the shifted ones add without carry.
            const Lanes rv = sv + truncated(e * topBits);
            value[which][step] = e;
            shifted[which][step] = sv;
            repeated[which][step] = rv;
            own[which][step] = shifting * sv * (n * sv - 2.0f * sum[which]) +
                               repeating * rv * (n * rv - 2.0f * sum[which]);
        }
    }
    const auto n2 = static_cast<float>(sums.count[2]);
    const auto n3 = static_cast<float>(sums.count[3]);
    const auto price = [&](int i, int j) {
        const Lanes s0 = shifted[0][i], s1 = shifted[1][j];
        const Lanes r0 = repeated[0][i], r1 = repeated[1][j];
        // The viewer rounds thirds to the nearest integer; common decoders truncate.
        const Lanes s2 = truncated((2.0f * s0 + s1 + 1.0f) * third);
        const Lanes s3 = truncated((s0 + 2.0f * s1 + 1.0f) * third);
        const Lanes r2 = truncated((2.0f * r0 + r1) * third);
        const Lanes r3 = truncated((r0 + 2.0f * r1) * third);
        return own[0][i] + own[1][j] +
               shifting * (s2 * (n2 * s2 - 2.0f * sum[2]) + s3 * (n3 * s3 - 2.0f * sum[3])) +
               repeating * (r2 * (n2 * r2 - 2.0f * sum[2]) + r3 * (n3 * r3 - 2.0f * sum[3]));
    };
    Lanes bestMiss = price(1, 1);
    Masks best0 = {1, 1, 1, 1}, best1 = {1, 1, 1, 1};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) {
                continue;  // priced already
            }
            // A step off the range repeats the pair at the edge.
            Masks valid = {-1, -1, -1, -1};
            if (i != 1) {
                valid &= value[0][i] != from[0];
            }
            if (j != 1) {
                valid &= value[1][j] != from[1];
            }
            const Lanes miss = price(i, j);
            const Masks better = valid & (miss < bestMiss);
            bestMiss = better ? miss : bestMiss;
            best0 = better ? Masks{i, i, i, i} : best0;
            best1 = better ? Masks{j, j, j, j} : best1;
        }
    }
    for (int c = 0; c < 3; ++c) {
        ends.e[0][c] = static_cast<int>(value[0][best0[c]][c]);
        ends.e[1][c] = static_cast<int>(value[1][best1[c]][c]);
    }
}

// A candidate with its indices and exact miss.
struct Fit {
    Endpoints ends{};
    int indices[16] = {};
    int miss = -1;

    void offer(const Points& points, const Endpoints& candidate) {
        int candidateIndices[16];
        const int candidateMiss = chooseIndices(points, candidate, candidateIndices);
        if (miss < 0 || candidateMiss < miss) {
            ends = candidate;
            miss = candidateMiss;
            std::copy(candidateIndices, candidateIndices + 16, indices);
        }
    }
};

Endpoints quantiseEnds(const Weighing& weighing, const float a[3], const float b[3]) {
    Endpoints ends{};
    for (int c = 0; c < 3; ++c) {
        ends.e[0][c] = weighing.quantise(a[c], c);
        ends.e[1][c] = weighing.quantise(b[c], c);
    }
    return ends;
}

// Least-squares endpoints for the indices summed in `sums`; false when
// every point takes the same share of e0, which leaves the pair
// undetermined. Points on one entry share their weights, so the sums run
// over the four entries rather than the sixteen texels.
bool leastSquares(const IndexSums& sums, Endpoints& ends) {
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
    ends = quantiseEnds(sums.weighing, a, b);
    return true;
}

// Alternates least squares and index choice while the miss falls.
void iterateLeastSquares(const Points& points, Fit& fit, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        Endpoints moved{};
        if (!leastSquares(IndexSums(points, fit.indices), moved) || moved == fit.ends) {
            return;
        }
        const int before = fit.miss;
        fit.offer(points, moved);
        if (fit.miss >= before) {
            return;
        }
    }
}

// Steps every channel's pair while the exact miss falls.
void refine(const Points& points, Fit& fit, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        Endpoints moved = fit.ends;
        refitChannels(IndexSums(points, fit.indices), moved);
        if (moved == fit.ends) {
            return;
        }
        const int before = fit.miss;
        fit.offer(points, moved);
        if (fit.miss >= before) {
            return;
        }
    }
}

// Steps each endpoint channel alone by one and two levels, and each
// channel's pair together both ways by one, every texel taking its best
// entry anew, while the exact miss falls.
void polish(const Points& points, Fit& fit) {
    struct Move {
        int d0, d1;
    };
    constexpr Move kMoves[] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1}, {-2, 0}, {2, 0},
                               {0, -2}, {0, 2}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (bool moved = true; moved;) {
        moved = false;
        for (int c = 0; c < 3; ++c) {
            const int top = (1 << kBits[c]) - 1;
            for (const Move& move : kMoves) {
                Endpoints ends = fit.ends;
                ends.e[0][c] += move.d0;
                ends.e[1][c] += move.d1;
                if (ends.e[0][c] < 0 || ends.e[0][c] > top || ends.e[1][c] < 0 ||
                    ends.e[1][c] > top) {
                    continue;
                }
                const int before = fit.miss;
                fit.offer(points, ends);
                moved = moved || fit.miss < before;
            }
        }
    }
}

// The principal axis of the points about their mean, by power iteration;
// false for points of one colour.
bool principalAxis(const Points& points, float mean[3], float axis[3]) {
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
    if (cov[0] + cov[3] + cov[5] <= 0) {
        return false;
    }
    // Start from the row of the widest channel, which is never orthogonal
    // to the principal axis.
    const int widest = cov[0] >= cov[3] && cov[0] >= cov[5] ? 0 : (cov[3] >= cov[5] ? 1 : 2);
    const float rows[3][3] = {
        {cov[0], cov[1], cov[2]}, {cov[1], cov[3], cov[4]}, {cov[2], cov[4], cov[5]}};
    float v[3] = {rows[widest][0], rows[widest][1], rows[widest][2]};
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

float project(const int* p, const float axis[3]) {
    return static_cast<float>(p[0]) * axis[0] + static_cast<float>(p[1]) * axis[1] +
           static_cast<float>(p[2]) * axis[2];
}

// The points at both ends of the axis as endpoints.
Endpoints extremes(const Points& points, const float axis[3]) {
    int low = 0, high = 0;
    float lowAt = project(points.v[0], axis), highAt = lowAt;
    for (int k = 1; k < points.count; ++k) {
        const float at = project(points.v[k], axis);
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
    return quantiseEnds(points.weighing, a, b);
}

// Least squares from indices that split the points evenly along the axis:
// each takes the entry nearest its place between the two extremes.
Endpoints evenSplit(const Points& points, const float axis[3], const Endpoints& fallback) {
    float at[16];
    float low = 0, high = 0;
    for (int k = 0; k < points.count; ++k) {
        at[k] = project(points.v[k], axis);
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
    leastSquares(IndexSums(points, indices), ends);
    return ends;
}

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
int bestSplits(const Points& points, const float axis[3], Split* out) {
    const int n = points.count;
    int order[16];
    float at[16];
    for (int k = 0; k < n; ++k) {
        order[k] = k;
        at[k] = project(points.v[k], axis);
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
    for (int i = 0; i <= n; ++i) {
        for (int j = i; j <= n; ++j) {
            for (int k = j; k <= n; ++k) {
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

void clusterFit(const Points& points, const float axis[3], Fit& fit) {
    Split splits[kBestSplits];
    const int count = bestSplits(points, axis, splits);
    for (int s = 0; s < count; ++s) {
        Fit candidate;
        candidate.offer(points, quantiseEnds(points.weighing, splits[s].a, splits[s].b));
        iterateLeastSquares(points, candidate, 2);
        refine(points, candidate, 8);
        if (candidate.miss < fit.miss) {
            fit = candidate;
        }
    }
}

// Every channel within a few levels across the block: where the flat
// table's pair for the mean can beat a fitted line.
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

void pack(const Endpoints& ends, const int indices[16], std::uint8_t* colour) {
    for (int which = 0; which < 2; ++which) {
        const int word = ends.e[which][0] << 11 | ends.e[which][1] << 5 | ends.e[which][2];
        colour[2 * which] = static_cast<std::uint8_t>(word);
        colour[2 * which + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    std::uint32_t packed = 0;
    for (int k = 15; k >= 0; --k) {
        packed = packed << 2 | static_cast<std::uint32_t>(indices[k]);
    }
    for (int i = 0; i < 4; ++i) {
        colour[4 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
}

Endpoints unpack(const std::uint8_t* colour) {
    Endpoints ends{};
    for (int which = 0; which < 2; ++which) {
        const int word = colour[2 * which] | colour[2 * which + 1] << 8;
        for (int c = 0; c < 3; ++c) {
            ends.e[which][c] = word >> kFieldShift[c] & ((1 << kBits[c]) - 1);
        }
    }
    return ends;
}

// The fit of `points` at `quality`, under their weighing.
Fit search(const Points& points, const float mean[3], const float axis[3], Quality quality) {
    Fit fit;
    fit.offer(points, extremes(points, axis));
    if (quality != Quality::Fast) {
        iterateLeastSquares(points, fit, quality == Quality::Best ? 4 : 2);
        // A second start: indices spread evenly along the axis.
        Fit even;
        even.offer(points, evenSplit(points, axis, fit.ends));
        iterateLeastSquares(points, even, 2);
        if (even.miss < fit.miss) {
            std::swap(fit, even);
        }
        // The better start is refined, and the other too when it came close.
        const int rounds = quality == Quality::Best ? 8 : 2;
        const bool close = even.miss - fit.miss <= fit.miss / kCloseStart;
        refine(points, fit, rounds);
        if (close) {
            refine(points, even, rounds);
            if (even.miss < fit.miss) {
                fit = even;
            }
        }
        // A block close to one colour may do best on the flat table's pair.
        if (nearlyFlat(points)) {
            std::uint8_t flat[8];
            EncodeFlatColour(static_cast<std::uint8_t>(std::lround(mean[0])),
                             static_cast<std::uint8_t>(std::lround(mean[1])),
                             static_cast<std::uint8_t>(std::lround(mean[2])), flat);
            fit.offer(points, unpack(flat));
        }
    }
    if (quality == Quality::Best) {
        clusterFit(points, axis, fit);
        // Once more along the direction the best endpoints found.
        float along[3];
        for (int c = 0; c < 3; ++c) {
            along[c] = static_cast<float>((fit.ends.e[0][c] - fit.ends.e[1][c]) << (8 - kBits[c]));
        }
        if (along[0] != 0 || along[1] != 0 || along[2] != 0) {
            clusterFit(points, along, fit);
        }
        polish(points, fit);
    }
    return fit;
}

// The squared miss of a fit under the repeating reading alone.
int repeatingMiss(const Points& points, const Fit& fit) {
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        const ChannelPalette palette(fit.ends.e[0][c], fit.ends.e[1][c], kBits[c]);
        for (int k = 0; k < points.count; ++k) {
            const int miss = palette.repeated[fit.indices[k]] - points.v[k][c];
            total += miss * miss;
        }
    }
    return total;
}

// Best's choice between the balanced fit and the one leaning to the viewer:
// the leaning one, unless the repeating reading would lose too much by it.
const Fit& choose(const Points& points, const Fit& balanced, const Fit& leaning) {
    const int guard = repeatingMiss(points, balanced);
    return repeatingMiss(points, leaning) <= guard + guard * kLeaningSlack / 16 ? leaning
                                                                                : balanced;
}

}  // namespace

void EncodeColourBlock(const BlockTexels& texels, Quality quality, std::uint8_t* colour) {
    Points points;
    Points all;
    for (int k = 0; k < 16; ++k) {
        const int texel[3] = {texels.rgba[4 * k], texels.rgba[4 * k + 1], texels.rgba[4 * k + 2]};
        all.add(texel);
        if (texels.inside[k]) {
            points.add(texel);
        }
    }
    points.seal();
    float mean[3], axis[3];
    if (points.count == 0 || !principalAxis(points, mean, axis)) {
        const int* p = points.count > 0 ? points.v[0] : all.v[0];
        EncodeFlatColour(static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                         static_cast<std::uint8_t>(p[2]), colour);
        return;
    }

    Fit fit = search(points, mean, axis, quality);
    if (quality == Quality::Best) {
        Points leaning = points;
        leaning.weighing = kViewerLeaning;
        leaning.seal();
        fit = choose(points, fit, search(leaning, mean, axis, quality));
    }
    // Every texel, those past the edge too, takes its nearest entry.
    if (points.count < 16) {
        all.seal();
        chooseIndices(all, fit.ends, fit.indices);
    }
    pack(fit.ends, fit.indices, colour);
}

}  // namespace texmill::dxt
