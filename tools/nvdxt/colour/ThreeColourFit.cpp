/*
 * Searches for endpoints and indices where the palette is two ends and their midpoint. Two starts
 * are each improved by alternating a least-squares solve with a new choice of indices, and the
 * better one then meets the mean's midpoint pair and the endpoint steps. Each pair is scored
 * through the same offer, which replaces the held one only for a lower miss, so no later stage can
 * make the result worse. The order of the two ends is left free throughout the search and settled
 * only on packing.
 */
#include "nvdxt/colour/ThreeColourFit.h"

#include <algorithm>

#include "nvdxt/colour/FlatColour.h"
#include "nvdxt/colour/LeastSquaresFit.h"
#include "nvdxt/colour/RangeFit.h"

namespace texmill::dxt::colour_fit {

namespace {

// Weight of e0 in entries 0, 1 and 2.
constexpr float kShare[3] = {1.0f, 0.0f, 0.5f};

// Least-squares rounds from each start.
constexpr int kLeastSquaresRounds = 2;

// A three-colour candidate with its indices and exact miss.
struct Candidate {
    Fit fit;

    // A negative miss means nothing is held yet, so the pair is then taken whatever its miss. On a
    // tie the earlier pair stays.
    void offer(const Points& points, const Endpoints& ends) {
        int indices[16];
        const int miss = ChooseThreeColourIndices(points, ends, indices);
        if (fit.miss < 0 || miss < fit.miss) {
            fit.ends = ends;
            fit.miss = miss;
            std::copy(indices, indices + 16, fit.indices);
        }
    }
};

// Least-squares endpoints for the three-colour indices of `indices`; false
// when they leave the pair undetermined.
bool leastSquares(const Points& points, const int indices[16], Endpoints& ends) {
    // Indices must be 0 to 2, the entries kShare covers. A texel on the midpoint adds 0.25 to each
    // of aa, bb and ab, so sixteen of them give 4 * 4 - 4 * 4 = 0 as determinant and no solution.
    float aa = 0, bb = 0, ab = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
    for (int k = 0; k < points.count; ++k) {
        const float alpha = kShare[indices[k]];
        const float beta = 1.0f - alpha;
        aa += alpha * alpha;
        bb += beta * beta;
        ab += alpha * beta;
        for (int c = 0; c < 3; ++c) {
            ax[c] += alpha * static_cast<float>(points.v[k][c]);
            bx[c] += beta * static_cast<float>(points.v[k][c]);
        }
    }
    return SolveEnds(aa, bb, ab, ax, bx, points.weighing, ends);
}

// The candidate must already have taken an offer, since the first round solves for the indices it
// holds. Getting the same pair back ends the rounds, as it would only choose the same indices
// again.
void iterateLeastSquares(const Points& points, Candidate& candidate) {
    for (int round = 0; round < kLeastSquaresRounds; ++round) {
        Endpoints moved{};
        if (!leastSquares(points, candidate.fit.indices, moved) || moved == candidate.fit.ends) {
            return;
        }
        const int before = candidate.fit.miss;
        candidate.offer(points, moved);
        if (candidate.fit.miss >= before) {
            return;
        }
    }
}

// Steps one endpoint channel, or a channel's pair together, while the miss falls.
void polish(const Points& points, Candidate& candidate, int rounds) {
    struct Move {
        int d0, d1;
    };
    constexpr Move kMoves[] = {{-1, 0},  {1, 0}, {0, -1}, {0, 1},
                               {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    // With rounds at 0 only a sweep without a gain ends the loop; another sweep needs a strictly
    // lower integer miss, so it cannot circle among equal pairs.
    for (int round = 0; rounds == 0 || round < rounds; ++round) {
        bool moved = false;
        for (int c = 0; c < 3; ++c) {
            const int top = (1 << kBits[c]) - 1;
            for (const Move& move : kMoves) {
                Endpoints ends = candidate.fit.ends;
                ends.e[0][c] += move.d0;
                ends.e[1][c] += move.d1;
                if (ends.e[0][c] < 0 || ends.e[0][c] > top || ends.e[1][c] < 0 ||
                    ends.e[1][c] > top) {
                    continue;
                }
                const int before = candidate.fit.miss;
                candidate.offer(points, ends);
                moved = moved || candidate.fit.miss < before;
            }
        }
        if (!moved) {
            return;
        }
    }
}

// The endpoint as its 5-6-5 word, red in the top bits, for comparing the two as a decoder does:
// (31,0,0) gives 63488 and (0,63,31) gives 2047.
int word(const Endpoints& ends, int which) {
    return ends.e[which][0] << 11 | ends.e[which][1] << 5 | ends.e[which][2];
}

}  // namespace

// Each component must lie within 0 to 255 to survive the cast. Channels are looked up separately,
// so the resulting ends may come in either word order.
Endpoints MidpointEnds(const int colour[3]) {
    const auto value = [&](int c) { return static_cast<std::uint8_t>(colour[c]); };
    const EndpointPair pairs[3] = {MidpointPair5(value(0)), MidpointPair6(value(1)),
                                   MidpointPair5(value(2))};
    Endpoints ends{};
    for (int c = 0; c < 3; ++c) {
        ends.e[0][c] = pairs[c].first;
        ends.e[1][c] = pairs[c].second;
    }
    return ends;
}

int ChooseThreeColourIndices(const Points& points, const Endpoints& ends, int indices[16]) {
    int shifted[3][3], repeated[3][3];  // [entry][channel]
    for (int c = 0; c < 3; ++c) {
        const ChannelPalette palette(ends.e[0][c], ends.e[1][c], kBits[c]);
        for (int e = 0; e < 2; ++e) {
            shifted[e][c] = palette.shifted[e];
            repeated[e][c] = palette.repeated[e];
        }
        // Shifted endpoints are multiples of 4, so the viewer's midpoint is
        // exact; the standard one truncates.
        shifted[2][c] = (palette.shifted[0] + palette.shifted[1]) / 2;
        // For 5-bit ends 31 and 0 the shifted midpoint is 248 / 2 = 124, and this one is 255 / 2 =
        // 127.
        repeated[2][c] = (palette.repeated[0] + palette.repeated[1]) / 2;
    }
    const Weighing& w = points.weighing;
    int total = 0;
    // Slots past the last point copy point 0's choice, so all sixteen indices are set, but they
    // add nothing to the total.
    for (int k = 0; k < 16; ++k) {
        const int* p = points.v[k < points.count ? k : 0];
        int least = -1;
        for (int e = 0; e < 3; ++e) {
            int miss = 0;
            for (int c = 0; c < 3; ++c) {
                const int s = shifted[e][c] - p[c], r = repeated[e][c] - p[c];
                miss += w.shifting * s * s + w.repeating * r * r;
            }
            // Ties keep the lower entry, so two equal ends put every texel on index 0.
            if (least < 0 || miss < least) {
                least = miss;
                indices[k] = e;
            }
        }
        if (k < points.count) {
            total += least;
        }
    }
    return total;
}

Fit ThreeColourFit(const Points& points, const float axis[3], const Fit& four, int polishRounds) {
    Candidate best;
    // Only the ends are taken from the four-colour fit; its indices and miss belong to a palette
    // with thirds and are worked out again here.
    best.offer(points, four.ends);
    iterateLeastSquares(points, best);
    Candidate extremes;
    extremes.offer(points, Extremes(points, axis));
    iterateLeastSquares(points, extremes);
    if (extremes.fit.miss < best.fit.miss) {
        best = extremes;
    }
    // The midpoint pair of the mean, for blocks close to one colour.
    int mean[3] = {0, 0, 0};
    for (int k = 0; k < points.count; ++k) {
        for (int c = 0; c < 3; ++c) {
            mean[c] += points.v[k][c];
        }
    }
    for (int c = 0; c < 3; ++c) {
        // Adding half the count rounds to nearest: a sum of 38 over 4 texels gives 40 / 4 = 10,
        // not 9. The max keeps an empty set from dividing by zero.
        mean[c] = (mean[c] + points.count / 2) / std::max(points.count, 1);
    }
    best.offer(points, MidpointEnds(mean));
    polish(points, best, polishRounds);
    return best.fit;
}

void PackThreeColour(const Endpoints& ends, const int indices[16], std::uint8_t* colour) {
    // Equal words need no swap, since c0 = c1 already selects the three-colour reading.
    if (word(ends, 0) <= word(ends, 1)) {
        Pack(ends, indices, colour);
        return;
    }
    // Swapping the endpoints swaps entries 0 and 1; the midpoint stays.
    const Endpoints swapped = {
        {{ends.e[1][0], ends.e[1][1], ends.e[1][2]}, {ends.e[0][0], ends.e[0][1], ends.e[0][2]}}};
    int flipped[16];
    for (int k = 0; k < 16; ++k) {
        // Words 63488 and 2047 are written as 2047 and 63488, so a texel on index 0 moves to 1 and
        // keeps its colour. The formula holds for indices 0 to 2 only.
        flipped[k] = indices[k] == 2 ? 2 : 1 - indices[k];
    }
    Pack(swapped, flipped, colour);
}

}  // namespace texmill::dxt::colour_fit
