#include "nvdxt/colour/ColourMaths.h"

#include <cstring>

namespace texmill::dxt::colour_fit {

namespace {

constexpr int kFieldShift[3] = {11, 5, 0};

}  // namespace

// A squared miss w (p - v)^2 summed over both readings is
// w v^2 - 2 v (w p) + w p^2: its first term is the same for every entry,
// so entries are compared on the other two alone, and the first is added
// back once per point. Every term is an integer below 2^24, so floats hold
// it exactly and the comparison runs four texels to an instruction.
int ChooseIndices(const Points& points, const Endpoints& ends, int indices[16]) {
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

Endpoints QuantiseEnds(const Weighing& weighing, const float a[3], const float b[3]) {
    Endpoints ends{};
    for (int c = 0; c < 3; ++c) {
        ends.e[0][c] = weighing.quantise(a[c], c);
        ends.e[1][c] = weighing.quantise(b[c], c);
    }
    return ends;
}

void Pack(const Endpoints& ends, const int indices[16], std::uint8_t* colour) {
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

Endpoints Unpack(const std::uint8_t* colour) {
    Endpoints ends{};
    for (int which = 0; which < 2; ++which) {
        const int word = colour[2 * which] | colour[2 * which + 1] << 8;
        for (int c = 0; c < 3; ++c) {
            ends.e[which][c] = word >> kFieldShift[c] & ((1 << kBits[c]) - 1);
        }
    }
    return ends;
}

}  // namespace texmill::dxt::colour_fit
