// Whole DXT blocks decoded at once for the level decoder: each block part
// gives its four texel rows as four cell words in one SSE2 register, so a
// block row goes to the grid with one 16-byte store. The arithmetic is the
// one of BlockDecoding.h (shift-only widening, thirds and sevenths rounded
// to nearest, the three-colour mode whenever c0 <= c1 with entry 3 equal to
// entry 2), carried out on all texels of a block together and without
// branches, because libsquish and the games' tools mix modes freely from one
// block to the next. Divisions by 3, 5 and 7 are multiplications by a
// rounded-up reciprocal taking the high half; on the small numbers they see
// here they give exactly the quotient.
//
// SSE2 is part of every x86-64 processor. Where SSSE3 is present too, its
// byte shuffle looks texels up in the palettes directly (the Shuffled...
// functions); the level decoder chooses at run time.
#pragma once

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

namespace texmill::block_rows {

namespace detail {

// A register of zeros or of ones, chosen by a condition without a branch.
alignas(16) inline constexpr std::uint32_t kAllOrNone[2][4] = {{0, 0, 0, 0}, {~0u, ~0u, ~0u, ~0u}};

// What differs between the two interpolated alpha modes, in every 16-bit
// lane: the weight of a1 that code 1 stands for (7 or 5 parts), the largest
// code that is interpolated, and the reciprocal of 7 or 5.
struct AlphaMode {
    alignas(16) std::uint16_t codeOneWeight[8];
    alignas(16) std::uint16_t lastInterpolated[8];
    alignas(16) std::uint16_t reciprocal[8];
};

inline constexpr AlphaMode kAlphaModes[2] = {
    // a0 <= a1: fifths, and codes 6 and 7 stand for 0 and 255.
    {{5, 5, 5, 5, 5, 5, 5, 5},
     {5, 5, 5, 5, 5, 5, 5, 5},
     {13108, 13108, 13108, 13108, 13108, 13108, 13108, 13108}},
    // a0 > a1: sevenths for every code.
    {{7, 7, 7, 7, 7, 7, 7, 7},
     {7, 7, 7, 7, 7, 7, 7, 7},
     {9363, 9363, 9363, 9363, 9363, 9363, 9363, 9363}},
};

inline __m128i load(const void* aligned) {
    return _mm_load_si128(static_cast<const __m128i*>(aligned));
}

// Alphas 0..255 in the 16-bit lanes of `low` (texels 0..7) and `high`
// (texels 8..15) moved to the alpha byte of four rows of cell words.
inline void alphaToRows(__m128i low, __m128i high, __m128i rows[4]) {
    const __m128i zero = _mm_setzero_si128();
    low = _mm_slli_epi16(low, 8);
    high = _mm_slli_epi16(high, 8);
    rows[0] = _mm_unpacklo_epi16(zero, low);
    rows[1] = _mm_unpackhi_epi16(zero, low);
    rows[2] = _mm_unpacklo_epi16(zero, high);
    rows[3] = _mm_unpackhi_epi16(zero, high);
}

// The four colours of a colour block as cell words with alpha 0, entry e
// in bytes 4e..4e + 3.
inline __m128i colourPalette(const std::uint8_t* block) {
    std::uint32_t ends;
    std::memcpy(&ends, block, sizeof ends);
    // c0 in 16-bit lanes 0..3, c1 in lanes 4..7.
    __m128i both = _mm_cvtsi32_si128(static_cast<int>(ends));
    both = _mm_unpacklo_epi16(both, both);
    both = _mm_unpacklo_epi32(both, both);
    // 5:6:5 widened by shifting only, no bit replication: lanes R, G, B, 0
    // of c0, then of c1. Red and green move down (high half of a
    // multiplication by 2^8 and 2^13), blue moves up (low half by 2^3).
    const __m128i fields =
        _mm_and_si128(both, _mm_setr_epi16(static_cast<short>(0xF800), 0x07E0, 0x001F, 0,
                                           static_cast<short>(0xF800), 0x07E0, 0x001F, 0));
    const __m128i endpoints = _mm_or_si128(
        _mm_mulhi_epu16(fields, _mm_setr_epi16(1 << 8, 1 << 13, 0, 0, 1 << 8, 1 << 13, 0, 0)),
        _mm_mullo_epi16(fields, _mm_setr_epi16(0, 0, 1 << 3, 0, 0, 0, 1 << 3, 0)));
    const __m128i swapped = _mm_shuffle_epi32(endpoints, _MM_SHUFFLE(1, 0, 3, 2));
    // (2a + b + 1) / 3 with a = c0, b = c1 in lanes 0..3 (entry 2) and the
    // other way round in lanes 4..7 (entry 3); at most 757 / 3 here.
    const __m128i sum = _mm_add_epi16(endpoints, swapped);
    const __m128i thirds = _mm_mulhi_epu16(
        _mm_add_epi16(_mm_add_epi16(sum, endpoints), _mm_set1_epi16(1)), _mm_set1_epi16(21846));
    // Three-colour mode: the exact midpoint in both entries, so entry 3
    // is entry 2 and never black or transparent.
    const __m128i halves = _mm_srli_epi16(sum, 1);
    const __m128i fourColours = load(kAllOrNone[(ends & 0xFFFF) > ends >> 16]);
    const __m128i mixed =
        _mm_xor_si128(halves, _mm_and_si128(fourColours, _mm_xor_si128(thirds, halves)));
    // Entries 0..3 as cell words.
    return _mm_packus_epi16(endpoints, mixed);
}

}  // namespace detail

// The colour half of any block: cell words with alpha 0. The block's four
// colours are set out as all sixteen ordered pairs, pair (i, j) being entry
// i then entry j at index 4j + i, so that each nibble of an index byte, two
// texels, picks one 8-byte pair and a texel row is two loads.
class ColourRows {
public:
    explicit ColourRows(const std::uint8_t* block) : indices_(block + 4) {
        // Each two pairs are one lane shuffle of the palette.
        const __m128i palette = detail::colourPalette(block);
        storePairs<0>(palette);
        storePairs<1>(palette);
        storePairs<2>(palette);
        storePairs<3>(palette);
    }

    // Texel row r: byte 4 + r holds its four 2-bit indices, texel 0 lowest.
    __m128i row(int r) const {
        const unsigned indices = indices_[r];
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_load_sd(pairs_ + (indices & 15)), pairs_ + (indices >> 4)));
    }

private:
    // Pairs (0, j), (1, j), (2, j), (3, j).
    template <int J>
    void storePairs(__m128i palette) {
        _mm_store_pd(pairs_ + 4 * J,
                     _mm_castsi128_pd(_mm_shuffle_epi32(palette, _MM_SHUFFLE(J, 1, J, 0))));
        _mm_store_pd(pairs_ + 4 * J + 2,
                     _mm_castsi128_pd(_mm_shuffle_epi32(palette, _MM_SHUFFLE(J, 3, J, 2))));
    }

    const std::uint8_t* indices_;
    // Kept as doubles only because SSE2 loads either half of a register
    // through its double-precision moves; the bits are cell words.
    alignas(16) double pairs_[16];
};

// An interpolated alpha block (DXT5) as alpha bytes of cell words.
inline void InterpolatedAlphaRows(const std::uint8_t* block, __m128i rows[4]) {
    using detail::kAlphaModes;
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    const detail::AlphaMode& mode = kAlphaModes[a0 > a1 ? 1 : 0];
    std::uint64_t bits;
    std::memcpy(&bits, block, sizeof bits);
    bits >>= 16;
    // Bytes 2..7 are one 48-bit number of 3-bit codes, texel k at bit 3k.
    // Lane r gets the number shifted down to row r (12 bits a row); the
    // multiplications below then lift each texel's code to bits 13..15,
    // dropping the bits above it.
    const std::uint64_t rowBits = (bits & 0xFFFF) | ((bits << 4) & 0xFFFF0000u) |
                                  ((bits << 8) & 0xFFFF00000000u) |
                                  ((bits << 12) & 0xFFFF000000000000u);
    __m128i spread = _mm_cvtsi64_si128(static_cast<long long>(rowBits));
    spread = _mm_unpacklo_epi16(spread, spread);
    const __m128i lift =
        _mm_setr_epi16(1 << 13, 1 << 10, 1 << 7, 1 << 4, 1 << 13, 1 << 10, 1 << 7, 1 << 4);
    const __m128i codes[2] = {
        _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi32(spread, spread), lift), 13),
        _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi32(spread, spread), lift), 13),
    };
    // A texel's alpha is ((n - t) a0 + t a1 + n / 2) / n in n = 7 or 5 parts,
    // with t = 0 for code 0, n for code 1 and code - 1 for the others; the
    // sum stays below 1,800, where the reciprocal is exact.
    const unsigned parts = mode.codeOneWeight[0];
    const __m128i base = _mm_set1_epi16(static_cast<short>(parts * a0 + parts / 2));
    const __m128i step = _mm_set1_epi16(static_cast<short>(a1 - a0));
    const __m128i codeOneWeight = detail::load(mode.codeOneWeight);
    const __m128i lastInterpolated = detail::load(mode.lastInterpolated);
    const __m128i reciprocal = detail::load(mode.reciprocal);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i seven = _mm_set1_epi16(7);
    __m128i alphas[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i code = codes[half];
        const __m128i weight = _mm_add_epi16(
            _mm_subs_epu16(code, one), _mm_and_si128(_mm_cmpeq_epi16(code, one), codeOneWeight));
        const __m128i mixed =
            _mm_mulhi_epu16(_mm_add_epi16(base, _mm_mullo_epi16(weight, step)), reciprocal);
        // Six-value blocks: code 6 is 0 and code 7 is 255.
        const __m128i fixed = _mm_cmpgt_epi16(code, lastInterpolated);
        const __m128i opaque = _mm_srli_epi16(_mm_cmpeq_epi16(code, seven), 8);
        alphas[half] = _mm_or_si128(_mm_andnot_si128(fixed, mixed), _mm_and_si128(fixed, opaque));
    }
    detail::alphaToRows(alphas[0], alphas[1], rows);
}

// An explicit alpha block (DXT3): 4-bit values, the even texel in the low
// nibble, widened by 17 so that 0..15 spans 0..255.
inline void ExplicitAlphaRows(const std::uint8_t* block, __m128i rows[4]) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block));
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    const __m128i even = _mm_and_si128(bytes, lowNibble);
    const __m128i odd = _mm_and_si128(_mm_srli_epi16(bytes, 4), lowNibble);
    const __m128i nibbles = _mm_unpacklo_epi8(even, odd);
    const __m128i alphas = _mm_or_si128(nibbles, _mm_slli_epi16(nibbles, 4));
    const __m128i zero = _mm_setzero_si128();
    detail::alphaToRows(_mm_unpacklo_epi8(alphas, zero), _mm_unpackhi_epi8(alphas, zero), rows);
}

// Colour rows by byte shuffles: texel k's index times 4 goes to byte k,
// then each row's four offsets are spread over their cells' bytes and
// look the palette up.
[[gnu::target("ssse3")]] inline void ShuffledColourRows(const std::uint8_t* block,
                                                        __m128i rows[4]) {
    const __m128i palette = detail::colourPalette(block);
    std::uint32_t indices;
    std::memcpy(&indices, block + 4, sizeof indices);
    // Byte k holds row k / 4's index byte, masked to texel k % 4's two bits.
    const __m128i spread =
        _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(indices)),
                         _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
    const __m128i masked = _mm_and_si128(spread, _mm_set1_epi32(static_cast<int>(0xC0300C03)));
    // Texels 2 and 3 of a row move down a nibble, so every byte holds its
    // index either as is (texels 0, 2) or times 4 (texels 1, 3); one table
    // maps both to the index times 4.
    const __m128i nibbles =
        _mm_and_si128(_mm_or_si128(masked, _mm_srli_epi16(masked, 4)), _mm_set1_epi8(0x0F));
    const __m128i offsets =
        _mm_shuffle_epi8(_mm_setr_epi8(0, 4, 8, 12, 4, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0), nibbles);
    const __m128i channels = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    for (int r = 0; r < 4; ++r) {
        const char t = static_cast<char>(4 * r);
        const __m128i spreadRow = _mm_shuffle_epi8(
            offsets, _mm_setr_epi8(t, t, t, t, t + 1, t + 1, t + 1, t + 1, t + 2, t + 2, t + 2,
                                   t + 2, t + 3, t + 3, t + 3, t + 3));
        rows[r] = _mm_shuffle_epi8(palette, _mm_add_epi8(spreadRow, channels));
    }
}

namespace detail {

// The eight alphas of an interpolated alpha block, code c in 16-bit lane
// c, as ((n - t) a0 + t a1 + n / 2) / n: t = 0 for code 0, n for code 1 and
// code - 1 for the others, n = 7 or 5 parts. Six-value blocks then set
// code 6 to 0 and code 7 to 255.
struct AlphaPalette {
    alignas(16) std::uint16_t weight[8];
    alignas(16) std::uint16_t reciprocal[8];
    alignas(16) std::uint16_t interpolated[8];
    alignas(16) std::uint16_t fixed[8];
};

inline constexpr AlphaPalette kAlphaPalettes[2] = {
    // a0 <= a1: fifths.
    {{0, 5, 1, 2, 3, 4, 0, 0},
     {13108, 13108, 13108, 13108, 13108, 13108, 13108, 13108},
     {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 255}},
    // a0 > a1: sevenths for every code.
    {{0, 7, 1, 2, 3, 4, 5, 6},
     {9363, 9363, 9363, 9363, 9363, 9363, 9363, 9363},
     {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 0, 0}},
};

}  // namespace detail

// Interpolated alpha rows by byte shuffles: the 3-bit codes go to one byte
// per texel and look the block's eight alphas up, which then move to the
// alpha bytes of each row.
[[gnu::target("ssse3")]] inline void ShuffledInterpolatedAlphaRows(const std::uint8_t* block,
                                                                   __m128i rows[4]) {
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    const bool sevenths = a0 > a1;
    const detail::AlphaPalette& mode = detail::kAlphaPalettes[sevenths ? 1 : 0];
    const unsigned parts = sevenths ? 7 : 5;
    const __m128i sums = _mm_add_epi16(
        _mm_set1_epi16(static_cast<short>(parts * a0 + parts / 2)),
        _mm_mullo_epi16(detail::load(mode.weight), _mm_set1_epi16(static_cast<short>(a1 - a0))));
    const __m128i alphas16 =
        _mm_or_si128(_mm_and_si128(_mm_mulhi_epu16(sums, detail::load(mode.reciprocal)),
                                   detail::load(mode.interpolated)),
                     detail::load(mode.fixed));
    const __m128i palette = _mm_packus_epi16(alphas16, alphas16);

    // Texel k's code starts at bit 3k of bytes 2..7. Each 16-bit lane gets
    // the two bytes its code lies in, and a multiplication lifts the code
    // to bits 13..15, dropping the bits above it.
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block));
    const __m128i lift =
        _mm_setr_epi16(1 << 13, 1 << 10, 1 << 7, 1 << 12, 1 << 9, 1 << 6, 1 << 11, 1 << 8);
    const __m128i low =
        _mm_shuffle_epi8(bytes, _mm_setr_epi8(2, 3, 2, 3, 2, 3, 3, 4, 3, 4, 3, 4, 4, 5, 4, 5));
    const __m128i high =
        _mm_shuffle_epi8(bytes, _mm_setr_epi8(5, 6, 5, 6, 5, 6, 6, 7, 6, 7, 6, 7, 7, -1, 7, -1));
    const __m128i codes = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(low, lift), 13),
                                           _mm_srli_epi16(_mm_mullo_epi16(high, lift), 13));
    const __m128i alphas = _mm_shuffle_epi8(palette, codes);
    for (int r = 0; r < 4; ++r) {
        const char t = static_cast<char>(4 * r);
        rows[r] = _mm_shuffle_epi8(alphas, _mm_setr_epi8(-1, -1, -1, t, -1, -1, -1, t + 1, -1, -1,
                                                         -1, t + 2, -1, -1, -1, t + 3));
    }
}

}  // namespace texmill::block_rows
