// Two neighbouring DXT blocks decoded at once with AVX2, for processors
// that have AVX2 but not the AVX-512 of BlockGroups.h. Each block takes one
// 128-bit lane, so a texel row of the pair is one 32-byte register and one
// store. The steps are those of the SSSE3 functions in BlockRows.h, lane by
// lane; AVX2's byte shuffles stay inside a lane, which is what they need.
// The level decoder takes the blocks of a block row two at a time and
// leaves an odd last block and the blocks past the edges to BlockRows.h.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codecs/formats/PixelFormat.h"

namespace texmill::pair_rows {

namespace detail {

// The same 16 bytes in each block's lane.
[[gnu::target("avx2")]] inline __m256i perLane(__m128i lane) {
    return _mm256_broadcastsi128_si256(lane);
}

// The four colours of each block, entry e in bytes 4e..4e + 3 of its lane
// with alpha 0; `colour` holds each block's colour half in both halves of
// its lane. The arithmetic of block_rows::detail::colourPalette.
[[gnu::target("avx2")]] inline __m256i colourPalettes(__m256i colour) {
    // c0 in 16-bit lanes 0..3, c1 in lanes 4..7.
    const __m256i both = _mm256_shuffle_epi8(
        colour, perLane(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3)));
    // 5:6:5 widened by shifting only: red and green move down (high half of
    // a multiplication by 2^8 and 2^13), blue moves up (low half by 2^3).
    const __m256i fields = _mm256_and_si256(
        both, perLane(_mm_setr_epi16(static_cast<short>(0xF800), 0x07E0, 0x001F, 0,
                                     static_cast<short>(0xF800), 0x07E0, 0x001F, 0)));
    const __m256i endpoints = _mm256_or_si256(
        _mm256_mulhi_epu16(fields,
                           perLane(_mm_setr_epi16(1 << 8, 1 << 13, 0, 0, 1 << 8, 1 << 13, 0, 0))),
        _mm256_mullo_epi16(fields, perLane(_mm_setr_epi16(0, 0, 1 << 3, 0, 0, 0, 1 << 3, 0))));
    const __m256i swapped = _mm256_shuffle_epi32(endpoints, _MM_SHUFFLE(1, 0, 3, 2));
    // (2a + b + 1) / 3: entry 2 in lanes 0..3, entry 3 in lanes 4..7.
    const __m256i sum = _mm256_add_epi16(endpoints, swapped);
    const __m256i thirds =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(sum, endpoints), _mm256_set1_epi16(1)),
                           _mm256_set1_epi16(21846));
    // Three-colour mode whenever c0 <= c1: the exact midpoint in both
    // entries. c0 > c1 is compared as signed numbers with the top bit
    // flipped, in lanes 0..3, and spread over the block's eight.
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i greater = _mm256_cmpgt_epi16(
        _mm256_xor_si256(both, flip),
        _mm256_xor_si256(_mm256_shuffle_epi32(both, _MM_SHUFFLE(1, 0, 3, 2)), flip));
    const __m256i fourColours = _mm256_shuffle_epi32(greater, _MM_SHUFFLE(0, 0, 0, 0));
    const __m256i mixed = _mm256_blendv_epi8(_mm256_srli_epi16(sum, 1), thirds, fourColours);
    return _mm256_packus_epi16(endpoints, mixed);
}

// The sixteen alphas of each interpolated alpha block, texel k in byte k of
// its lane; `blocks` holds whole DXT5 blocks, one to a lane. Code c stands
// for ((n - t) a0 + t a1 + n / 2) / n with t = 0 for code 0, n for code 1
// and c - 1 for the others, n = 7 parts when a0 > a1 and 5 otherwise; one
// multiply-add of the bytes a0, a1 with each code's two weights gives the
// sum.
[[gnu::target("avx2")]] inline __m256i interpolatedAlphas(__m256i blocks) {
    const __m256i ends = _mm256_shuffle_epi8(
        blocks, perLane(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1)));
    const __m256i sevenths = _mm256_cmpgt_epi16(_mm256_and_si256(ends, _mm256_set1_epi16(0xFF)),
                                                _mm256_srli_epi16(ends, 8));
    const __m256i weights = _mm256_blendv_epi8(
        perLane(_mm_setr_epi8(5, 0, 0, 5, 4, 1, 3, 2, 2, 3, 1, 4, 0, 0, 0, 0)),
        perLane(_mm_setr_epi8(7, 0, 0, 7, 6, 1, 5, 2, 4, 3, 3, 4, 2, 5, 1, 6)), sevenths);
    const __m256i half = _mm256_blendv_epi8(_mm256_set1_epi16(2), _mm256_set1_epi16(3), sevenths);
    // Reciprocals of 5 and 7, exact on sums below 1,800.
    const __m256i reciprocal =
        _mm256_blendv_epi8(_mm256_set1_epi16(13108), _mm256_set1_epi16(9363), sevenths);
    __m256i values =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(ends, weights), half), reciprocal);
    // Six-value blocks: code 6 is 0, which its zero weights give, and code 7
    // is 255.
    values = _mm256_or_si256(
        values, _mm256_andnot_si256(sevenths, perLane(_mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 255))));
    const __m256i palette = _mm256_packus_epi16(values, values);

    // Texel k's code starts at bit 3k of bytes 2..7. Each 16-bit lane gets
    // the two bytes its code lies in, and a multiplication lifts the code
    // to bits 13..15, dropping the bits above it.
    const __m256i lift =
        perLane(_mm_setr_epi16(1 << 13, 1 << 10, 1 << 7, 1 << 12, 1 << 9, 1 << 6, 1 << 11, 1 << 8));
    const __m256i low = _mm256_shuffle_epi8(
        blocks, perLane(_mm_setr_epi8(2, 3, 2, 3, 2, 3, 3, 4, 3, 4, 3, 4, 4, 5, 4, 5)));
    const __m256i high = _mm256_shuffle_epi8(
        blocks, perLane(_mm_setr_epi8(5, 6, 5, 6, 5, 6, 6, 7, 6, 7, 6, 7, 7, -1, 7, -1)));
    const __m256i codes =
        _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(low, lift), 13),
                            _mm256_srli_epi16(_mm256_mullo_epi16(high, lift), 13));
    return _mm256_shuffle_epi8(palette, codes);
}

// The sixteen alphas of each explicit alpha block (DXT3), texel k in byte k
// of its lane: nibble k widened by 17 so that 0..15 spans 0..255.
[[gnu::target("avx2")]] inline __m256i explicitAlphas(__m256i blocks) {
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i even = _mm256_and_si256(blocks, lowNibble);
    const __m256i odd = _mm256_and_si256(_mm256_srli_epi16(blocks, 4), lowNibble);
    const __m256i nibbles = _mm256_unpacklo_epi8(even, odd);
    return _mm256_or_si256(nibbles, _mm256_slli_epi16(nibbles, 4));
}

}  // namespace detail

// The four texel rows of two neighbouring blocks of a layout, as cell
// words: row r of block i in lane i of rows[r]. DXT1 rows carry alpha 0.
template <PixelFormat Layout>
struct PairRows {
    [[gnu::target("avx2")]] explicit PairRows(const std::uint8_t* at) {
        __m256i colour;
        __m256i alphas;
        if constexpr (Layout == PixelFormat::Dxt1) {
            // Each 8-byte block goes to both halves of its lane.
            const __m128i blocks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            colour =
                _mm256_permute4x64_epi64(_mm256_castsi128_si256(blocks), _MM_SHUFFLE(1, 1, 0, 0));
        } else {
            const __m256i blocks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            colour = _mm256_unpackhi_epi64(blocks, blocks);
            if constexpr (Layout == PixelFormat::Dxt3) {
                alphas = detail::explicitAlphas(blocks);
            } else {
                alphas = detail::interpolatedAlphas(blocks);
            }
        }
        const __m256i palettes = detail::colourPalettes(colour);
        // Byte k holds row k / 4's index byte, masked to texel k % 4's two
        // bits; texels 2 and 3 move down a nibble, and one table maps the
        // index, as is or times 4, to its palette offset.
        const __m256i spread = _mm256_shuffle_epi8(
            colour, detail::perLane(_mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7)));
        const __m256i masked =
            _mm256_and_si256(spread, _mm256_set1_epi32(static_cast<int>(0xC0300C03)));
        const __m256i nibbles = _mm256_and_si256(
            _mm256_or_si256(masked, _mm256_srli_epi16(masked, 4)), _mm256_set1_epi8(0x0F));
        const __m256i offsets = _mm256_shuffle_epi8(
            detail::perLane(_mm_setr_epi8(0, 4, 8, 12, 4, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0)),
            nibbles);
        const __m256i channels =
            detail::perLane(_mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3));
        for (int r = 0; r < 4; ++r) {
            const char t = static_cast<char>(4 * r);
            const __m256i spreadRow = _mm256_shuffle_epi8(
                offsets,
                detail::perLane(_mm_setr_epi8(t, t, t, t, t + 1, t + 1, t + 1, t + 1, t + 2, t + 2,
                                              t + 2, t + 2, t + 3, t + 3, t + 3, t + 3)));
            rows[r] = _mm256_shuffle_epi8(palettes, _mm256_add_epi8(spreadRow, channels));
            if constexpr (Layout != PixelFormat::Dxt1) {
                rows[r] = _mm256_or_si256(
                    rows[r], _mm256_shuffle_epi8(alphas, detail::perLane(_mm_setr_epi8(
                                                             -1, -1, -1, t, -1, -1, -1, t + 1, -1,
                                                             -1, -1, t + 2, -1, -1, -1, t + 3))));
            }
        }
    }

    __m256i rows[4];
};

}  // namespace texmill::pair_rows
