#include "nvdxt/colour/FlatColour.h"

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace texmill::dxt {

namespace {

using PairTable = std::array<EndpointPair, 256>;

// Weights of a squared miss under each widening; see the header.
constexpr int kFlatRepeating = 16;
constexpr int kFlatShifting = 1;

// Entry 2 of a block under each widening: the viewer rounds thirds to the
// nearest integer, the usual decoders truncate.
int shiftedThird(int e0, int e1, int shift) {
    return (2 * (e0 << shift) + (e1 << shift) + 1) / 3;
}
int replicatedThird(int e0, int e1, int bits) {
    const int shift = 8 - bits;
    const auto widen = [&](int e) { return e << shift | e >> (bits - shift); };
    return (2 * widen(e0) + widen(e1)) / 3;
}

// The three-colour midpoint under each widening: exact when shifting, truncated
// when repeating.
int shiftedMidpoint(int e0, int e1, int shift) {
    return ((e0 << shift) + (e1 << shift)) / 2;
}
int replicatedMidpoint(int e0, int e1, int bits) {
    const int shift = 8 - bits;
    const auto widen = [&](int e) { return e << shift | e >> (bits - shift); };
    return (widen(e0) + widen(e1)) / 2;
}

// Which entry a table aims: four-colour entry 2 or the three-colour midpoint.
enum class Entry { Third, Midpoint };

PairTable buildTable(int bits, Entry entry) {
    const int shift = 8 - bits;
    const int top = (1 << bits) - 1;
    // Each pair's entry 2 under both widenings and its spread, worked out
    // once rather than once per value.
    struct Candidate {
        int shifted;
        int replicated;
        int spread;
    };
    std::vector<Candidate> candidates;
    for (int e0 = 0; e0 <= top; ++e0) {
        for (int e1 = 0; e1 <= top; ++e1) {
            candidates.push_back(entry == Entry::Third
                                     ? Candidate{shiftedThird(e0, e1, shift),
                                                 replicatedThird(e0, e1, bits), std::abs(e0 - e1)}
                                     : Candidate{shiftedMidpoint(e0, e1, shift),
                                                 replicatedMidpoint(e0, e1, bits),
                                                 std::abs(e0 - e1)});
        }
    }
    PairTable table{};
    for (int value = 0; value < 256; ++value) {
        int bestMiss = 1 << 30;
        int bestSpread = 1 << 30;
        std::size_t best = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& candidate = candidates[i];
            const int a = candidate.shifted - value;
            const int b = candidate.replicated - value;
            const int miss = kFlatShifting * a * a + kFlatRepeating * b * b;
            if (miss < bestMiss || (miss == bestMiss && candidate.spread < bestSpread)) {
                bestMiss = miss;
                bestSpread = candidate.spread;
                best = i;
            }
        }
        // Candidates run e0 by e0, e1 by e1 within.
        table[static_cast<std::size_t>(value)] = {static_cast<std::uint8_t>(best >> bits),
                                                  static_cast<std::uint8_t>(best & top)};
    }
    return table;
}

const PairTable& table5() {
    static const PairTable table = buildTable(5, Entry::Third);
    return table;
}
const PairTable& table6() {
    static const PairTable table = buildTable(6, Entry::Third);
    return table;
}

const PairTable& midpoints5() {
    static const PairTable table = buildTable(5, Entry::Midpoint);
    return table;
}

const PairTable& midpoints6() {
    static const PairTable table = buildTable(6, Entry::Midpoint);
    return table;
}

}  // namespace

EndpointPair FlatPair5(std::uint8_t value) {
    return table5()[value];
}

EndpointPair FlatPair6(std::uint8_t value) {
    return table6()[value];
}

EndpointPair MidpointPair5(std::uint8_t value) {
    return midpoints5()[value];
}

EndpointPair MidpointPair6(std::uint8_t value) {
    return midpoints6()[value];
}

void EncodeFlatColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* colour) {
    const EndpointPair pr = FlatPair5(r);
    const EndpointPair pg = FlatPair6(g);
    const EndpointPair pb = FlatPair5(b);
    unsigned c0 = static_cast<unsigned>(pr.first << 11 | pg.first << 5 | pb.first);
    unsigned c1 = static_cast<unsigned>(pr.second << 11 | pg.second << 5 | pb.second);
    std::uint32_t indices = 0xAAAAAAAAu;  // every texel on entry 2
    if (c0 < c1) {
        // Entry 3 of the swapped pair is the same two-thirds point, and the
        // viewer reads c0 > c1 as four-colour mode, as every decoder does.
        std::swap(c0, c1);
        indices = 0xFFFFFFFFu;
    } else if (c0 == c1) {
        indices = 0;
    }
    colour[0] = static_cast<std::uint8_t>(c0);
    colour[1] = static_cast<std::uint8_t>(c0 >> 8);
    colour[2] = static_cast<std::uint8_t>(c1);
    colour[3] = static_cast<std::uint8_t>(c1 >> 8);
    for (int i = 0; i < 4; ++i) {
        colour[4 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
    }
}

}  // namespace texmill::dxt
