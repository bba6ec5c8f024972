#include "nvdxt/AlphaEncoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace texmill::dxt {

namespace {

// Four floats or ints side by side, one texel each.
using Lanes = float __attribute__((vector_size(16)));
using Masks = int __attribute__((vector_size(16)));

// The texels' alphas; every slot past `count` repeats the first, so that
// codes are chosen for all sixteen slots at once.
struct Values {
    int count = 0;
    int v[16];
    alignas(16) float lanes[16];

    void seal() {
        for (int k = 0; k < 16; ++k) {
            lanes[k] = static_cast<float>(v[k < count ? k : 0]);
        }
    }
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
    int codes[16] = {};
};

// Each value's best code under (a0, a1); the miss summed over both
// readings. Every term is an integer far below 2^24, exact in a float.
long chooseCodes(const Values& values, int a0, int a1, int codes[16], int count) {
    const AlphaPalette rounded(a0, a1, true);
    const AlphaPalette truncated(a0, a1, false);
    alignas(16) float misses[16];
    alignas(16) int chosen[16];
    for (int k = 0; k < 16; k += 4) {
        Lanes v;
        std::memcpy(&v, values.lanes + k, sizeof v);
        Lanes least = {1e9f, 1e9f, 1e9f, 1e9f};
        Masks best = {0, 0, 0, 0};
        for (int c = 0; c < 8; ++c) {
            const Lanes x = static_cast<float>(rounded.value[c]) - v;
            const Lanes y = static_cast<float>(truncated.value[c]) - v;
            const Lanes miss = x * x + y * y;
            const Masks better = miss < least;
            best = better ? Masks{c, c, c, c} : best;
            least = better ? miss : least;
        }
        std::memcpy(misses + k, &least, sizeof least);
        std::memcpy(chosen + k, &best, sizeof best);
    }
    long total = 0;
    for (int k = 0; k < count; ++k) {
        total += static_cast<long>(misses[k]);
    }
    std::copy(chosen, chosen + 16, codes);
    return total;
}

void offer(const Values& values, int a0, int a1, AlphaFit& fit) {
    int codes[16];
    const long miss = chooseCodes(values, a0, a1, codes, values.count);
    if (fit.miss < 0 || miss < fit.miss) {
        fit.a0 = a0;
        fit.a1 = a1;
        fit.miss = miss;
        std::copy(codes, codes + 16, fit.codes);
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
    inside.seal();
    const int low = *std::min_element(inside.v, inside.v + inside.count);
    const int high = *std::max_element(inside.v, inside.v + inside.count);

    AlphaFit fit;
    if (low == high) {
        // Both endpoints on the one value: every code 0 reads it exactly.
        fit.a0 = fit.a1 = low;
        fit.miss = 0;
    } else {
        // The extremes alone read a narrow or evenly spread block exactly,
        // and nothing beats that.
        offer(inside, high, low, fit);
    }
    if (fit.miss > 0) {
        const int reach = quality == Quality::Best ? 4 : 1;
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
                for (int a1 = std::max(innerHigh - reach, a0);
                     a1 <= std::min(innerHigh + reach, 255); ++a1) {
                    offer(inside, a0, a1, fit);
                }
            }
        }
    }
    // Texels past the edge of the level take their codes too.
    if (inside.count < 16) {
        all.seal();
        chooseCodes(all, fit.a0, fit.a1, fit.codes, 16);
    }
    const int* codes = fit.codes;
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
