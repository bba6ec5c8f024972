#include "nvdxt/AlphaEncoder.h"

#include <algorithm>
#include <cstdint>

namespace texmill::dxt {

namespace {

struct Values {
    int count = 0;
    int v[16];
};

// The eight values of a block under one reading.
struct AlphaPalette {
    int value[8];

    AlphaPalette(int a0, int a1, bool rounded) {
        value[0] = a0;
        value[1] = a1;
        if (a0 > a1) {
            for (int c = 2; c < 8; ++c) {
                value[c] = ((8 - c) * a0 + (c - 1) * a1 + (rounded ? 3 : 0)) / 7;
            }
        } else {
            for (int c = 2; c < 6; ++c) {
                value[c] = ((6 - c) * a0 + (c - 1) * a1 + (rounded ? 2 : 0)) / 5;
            }
            value[6] = 0;
            value[7] = 255;
        }
    }
};

struct AlphaFit {
    int a0 = 0;
    int a1 = 0;
    long miss = -1;
};

// Each value's best code under (a0, a1); the miss summed over both readings.
long chooseCodes(const Values& values, int a0, int a1, int codes[16], int count) {
    const AlphaPalette rounded(a0, a1, true);
    const AlphaPalette truncated(a0, a1, false);
    long total = 0;
    for (int k = 0; k < count; ++k) {
        int best = 0;
        int bestMiss = 1 << 30;
        for (int c = 0; c < 8; ++c) {
            const int x = rounded.value[c] - values.v[k];
            const int y = truncated.value[c] - values.v[k];
            const int miss = x * x + y * y;
            if (miss < bestMiss) {
                bestMiss = miss;
                best = c;
            }
        }
        codes[k] = best;
        total += bestMiss;
    }
    return total;
}

void offer(const Values& values, int a0, int a1, AlphaFit& fit) {
    int codes[16];
    const long miss = chooseCodes(values, a0, a1, codes, values.count);
    if (fit.miss < 0 || miss < fit.miss) {
        fit = {a0, a1, miss};
    }
}

}  // namespace

void EncodeAlphaBlock(const BlockTexels& texels, Quality quality, std::uint8_t* alpha) {
    Values inside;
    Values all;
    all.count = 16;
    for (int k = 0; k < 16; ++k) {
        all.v[k] = texels.rgba[4 * k + 3];
        if (texels.inside[k]) {
            inside.v[inside.count++] = all.v[k];
        }
    }
    if (inside.count == 0) {
        inside = all;
    }
    const int low = *std::min_element(inside.v, inside.v + inside.count);
    const int high = *std::max_element(inside.v, inside.v + inside.count);

    AlphaFit fit;
    if (low == high) {
        // Both endpoints on the one value: every code 0 reads it exactly.
        fit = {low, low, 0};
    } else {
        const int reach = quality == Quality::Best ? 4 : (quality == Quality::Normal ? 1 : 0);
        // Eight values: a0 > a1, around the extremes.
        for (int a0 = std::max(high - reach, 1); a0 <= std::min(high + reach, 255); ++a0) {
            for (int a1 = std::max(low - reach, 0); a1 <= std::min(low + reach, a0 - 1); ++a1) {
                offer(inside, a0, a1, fit);
            }
        }
        // Six values: a0 <= a1 around the extremes of what 0 and 255 leave,
        // for blocks that hold 0 or 255 (elsewhere eight values always do
        // better) and at any block for Best.
        int innerLow = 255, innerHigh = 0;
        for (int k = 0; k < inside.count; ++k) {
            if (inside.v[k] != 0 && inside.v[k] != 255) {
                innerLow = std::min(innerLow, inside.v[k]);
                innerHigh = std::max(innerHigh, inside.v[k]);
            }
        }
        const bool extremes = low == 0 || high == 255;
        if (!extremes && quality != Quality::Best) {
            // Leave the six-value mode out.
        } else if (innerLow > innerHigh) {
            offer(inside, 0, 0, fit);
        } else {
            for (int a0 = std::max(innerLow - reach, 0); a0 <= std::min(innerLow + reach, 255);
                 ++a0) {
                for (int a1 = std::max(innerHigh - reach, a0); a1 <= std::min(innerHigh + reach, 255);
                     ++a1) {
                    offer(inside, a0, a1, fit);
                }
            }
        }
    }
    int codes[16];
    chooseCodes(all, fit.a0, fit.a1, codes, 16);
    alpha[0] = static_cast<std::uint8_t>(fit.a0);
    alpha[1] = static_cast<std::uint8_t>(fit.a1);
    std::uint64_t packed = 0;
    for (int k = 15; k >= 0; --k) {
        packed = packed << 3 | static_cast<std::uint64_t>(codes[k]);
    }
    for (int i = 0; i < 6; ++i) {
        alpha[2 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
}

}  // namespace texmill::dxt
