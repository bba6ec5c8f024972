// What every colour fit shares: the texels as points, endpoints and the
// palette they make under both readings of our files, and the exact miss
// that judges every candidate. The viewer widens endpoints by shifting
// alone and rounds thirds; common decoders repeat the top bits and
// truncate. A candidate's miss is counted under both readings, each texel
// taking the palette entry that misses least, so rounding an endpoint to 5
// or 6 bits is never guessed at. A squared miss under the common reading
// counts kRepeatingWeight times one under the viewer's: the two part by up
// to 7 levels near full intensity, and the common reading, being exact
// there, would lose more than the viewer gains. Best also searches with
// kLeaningRepeatingWeight to kLeaningShiftingWeight, which leans to the
// viewer (see ColourEncoder.h).
#pragma once

#include <algorithm>
#include <cstdint>

namespace texmill::dxt::colour_fit {

constexpr int kRepeatingWeight = 8;
constexpr int kShiftingWeight = 1;
constexpr int kLeaningRepeatingWeight = 2;
constexpr int kLeaningShiftingWeight = 1;

constexpr int kBits[3] = {5, 6, 5};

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

// Fast's and Normal's weighing, and the one Best tries beside it.
inline const Weighing kBalanced(kShiftingWeight, kRepeatingWeight);
inline const Weighing kViewerLeaning(kLeaningShiftingWeight, kLeaningRepeatingWeight);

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

// Each point's best entry under `ends`; returns the total miss under the
// points' weighing.
int ChooseIndices(const Points& points, const Endpoints& ends, int indices[16]);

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
};

// A candidate with its indices and exact miss.
struct Fit {
    Endpoints ends{};
    int indices[16] = {};
    int miss = -1;

    // Takes `candidate` when it misses less than what is held.
    void offer(const Points& points, const Endpoints& candidate) {
        int candidateIndices[16];
        const int candidateMiss = ChooseIndices(points, candidate, candidateIndices);
        if (miss < 0 || candidateMiss < miss) {
            ends = candidate;
            miss = candidateMiss;
            std::copy(candidateIndices, candidateIndices + 16, indices);
        }
    }
};

// The 8-bit pair `a` (e0) and `b` (e1) rounded to endpoints under `weighing`.
Endpoints QuantiseEnds(const Weighing& weighing, const float a[3], const float b[3]);

// The 8 bytes of a colour block, and back to the endpoints.
void Pack(const Endpoints& ends, const int indices[16], std::uint8_t* colour);
Endpoints Unpack(const std::uint8_t* colour);

}  // namespace texmill::dxt::colour_fit
