#include "nvdxt/ColourRefine.h"

#include <algorithm>

namespace texmill::dxt {

namespace {

constexpr int kBits[3] = {5, 6, 5};
constexpr int kFieldShift[3] = {11, 5, 0};
constexpr int kRounds = 2;
constexpr int kReach = 1;

// The four entries of one channel under both readings, weighted misses
// ready to add: entries 0 and 1 are the endpoints, 2 and 3 the thirds.
struct ChannelPalette {
    int shifted[4];
    int repeated[4];

    ChannelPalette(int e0, int e1, int bits) {
        const int up = 8 - bits;
        const int s0 = e0 << up, s1 = e1 << up;
        const int r0 = s0 | e0 >> (bits - up), r1 = s1 | e1 >> (bits - up);
        shifted[0] = s0;
        shifted[1] = s1;
        shifted[2] = (2 * s0 + s1 + 1) / 3;
        shifted[3] = (s0 + 2 * s1 + 1) / 3;
        repeated[0] = r0;
        repeated[1] = r1;
        repeated[2] = (2 * r0 + r1) / 3;
        repeated[3] = (r0 + 2 * r1) / 3;
    }

    int miss(int entry, int value) const {
        const int a = shifted[entry] - value;
        const int b = repeated[entry] - value;
        return kShiftingWeight * a * a + kRepeatingWeight * b * b;
    }
};

struct Endpoints {
    int e[2][3];  // [endpoint][channel]
};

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

// Each texel's best entry; returns the block's total miss.
long chooseIndices(const std::uint8_t* texels, const Endpoints& ends, int indices[16]) {
    const ChannelPalette palettes[3] = {ChannelPalette(ends.e[0][0], ends.e[1][0], 5),
                                        ChannelPalette(ends.e[0][1], ends.e[1][1], 6),
                                        ChannelPalette(ends.e[0][2], ends.e[1][2], 5)};
    long total = 0;
    for (int k = 0; k < 16; ++k) {
        const std::uint8_t* p = texels + 4 * k;
        int best = 0;
        int bestMiss = 1 << 30;
        for (int entry = 0; entry < 4; ++entry) {
            const int miss = palettes[0].miss(entry, p[0]) + palettes[1].miss(entry, p[1]) +
                             palettes[2].miss(entry, p[2]);
            if (miss < bestMiss) {
                bestMiss = miss;
                best = entry;
            }
        }
        indices[k] = best;
        total += bestMiss;
    }
    return total;
}

// What a channel's miss needs from its texels once the indices are fixed:
// per entry, how many texels take it and the sum of their values. The miss
// of a pair is then a sum over four entries instead of sixteen texels (the
// squares of the values are the same for every pair and are left out).
struct ChannelSums {
    int count[4] = {0, 0, 0, 0};
    int sum[4] = {0, 0, 0, 0};

    ChannelSums(const std::uint8_t* texels, const int indices[16], int channel) {
        for (int k = 0; k < 16; ++k) {
            ++count[indices[k]];
            sum[indices[k]] += texels[4 * k + channel];
        }
    }

    // The pair's miss less the constant sum of squared values.
    long miss(const ChannelPalette& palette) const {
        long total = 0;
        for (int e = 0; e < 4; ++e) {
            const long s = palette.shifted[e], r = palette.repeated[e];
            total += kShiftingWeight * (count[e] * s * s - 2 * s * sum[e]) +
                     kRepeatingWeight * (count[e] * r * r - 2 * r * sum[e]);
        }
        return total;
    }
};

// Moves one channel's pair to the best within reach for fixed indices; a
// tie keeps the pair where it was.
void refitChannel(const std::uint8_t* texels, const int indices[16], int channel, Endpoints& ends) {
    const int bits = kBits[channel];
    const int top = (1 << bits) - 1;
    const int from0 = ends.e[0][channel], from1 = ends.e[1][channel];
    const ChannelSums sums(texels, indices, channel);
    long bestMiss = sums.miss(ChannelPalette(from0, from1, bits));
    for (int e0 = std::max(0, from0 - kReach); e0 <= std::min(top, from0 + kReach); ++e0) {
        for (int e1 = std::max(0, from1 - kReach); e1 <= std::min(top, from1 + kReach); ++e1) {
            const long miss = sums.miss(ChannelPalette(e0, e1, bits));
            if (miss < bestMiss) {
                bestMiss = miss;
                ends.e[0][channel] = e0;
                ends.e[1][channel] = e1;
            }
        }
    }
}

}  // namespace

void RefineColourBlock(const std::uint8_t* texels, std::uint8_t* colour) {
    Endpoints ends = unpack(colour);
    int indices[16];
    long miss = chooseIndices(texels, ends, indices);
    for (int round = 0; round < kRounds; ++round) {
        Endpoints moved = ends;
        for (int c = 0; c < 3; ++c) {
            refitChannel(texels, indices, c, moved);
        }
        int movedIndices[16];
        const long movedMiss = chooseIndices(texels, moved, movedIndices);
        if (movedMiss >= miss) {
            break;
        }
        ends = moved;
        miss = movedMiss;
        std::copy(movedIndices, movedIndices + 16, indices);
    }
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

}  // namespace texmill::dxt
