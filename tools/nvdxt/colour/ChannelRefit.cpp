#include "nvdxt/colour/ChannelRefit.h"

namespace texmill::dxt::colour_fit {

namespace {

Lanes Truncated(Lanes value) {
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
            const Lanes rv = sv + Truncated(e * topBits);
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
        const Lanes s2 = Truncated((2.0f * s0 + s1 + 1.0f) * third);
        const Lanes s3 = Truncated((s0 + 2.0f * s1 + 1.0f) * third);
        const Lanes r2 = Truncated((2.0f * r0 + r1) * third);
        const Lanes r3 = Truncated((r0 + 2.0f * r1) * third);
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

}  // namespace

void Refine(const Points& points, Fit& fit, int rounds) {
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

}  // namespace texmill::dxt::colour_fit
