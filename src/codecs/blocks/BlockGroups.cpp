#include "codecs/blocks/BlockGroups.h"

#include <immintrin.h>

#include <cstddef>

// Every function that touches AVX-512 is built for it alone; they all have
// internal linkage, so nothing built for AVX-512 can stand in for code the
// rest of the program shares.
#define TEXMILL_AVX512 gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")

// GCC 12's AVX-512 headers pass a deliberately undefined register to the
// unmasked forms of many instructions and then warn that it may be used
// uninitialized; the instructions never read it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace texmill {

namespace {

// Lane constants: the same 16 bytes in each block's lane.
template <char... Bytes>
[[TEXMILL_AVX512]] inline __m512i perLane() {
    static_assert(sizeof...(Bytes) == 16);
    return _mm512_broadcast_i32x4(_mm_setr_epi8(Bytes...));
}

template <short... Words>
[[TEXMILL_AVX512]] inline __m512i perLaneWords() {
    static_assert(sizeof...(Words) == 8);
    return _mm512_broadcast_i32x4(_mm_setr_epi16(Words...));
}

// The four colours of each block, entry e in bytes 4e..4e + 3 of its lane
// with alpha 0. `colour` holds each block's colour half in both halves of
// its lane.
[[TEXMILL_AVX512]] inline __m512i colourPalettes(__m512i colour) {
    // 5:6:5 widened by shifting only, to 16-bit lanes R, G, B, 0 of c0 and
    // then of c1: each channel's byte is picked at the bit offset that puts
    // its field in the top bits (blue's offset -3 wraps round to 61), and
    // the mask drops the neighbouring fields.
    const __m512i picked = _mm512_multishift_epi64_epi8(
        perLane<8, 0, 3, 0, 61, 0, 0, 0, 24, 0, 19, 0, 13, 0, 0, 0>(), colour);
    const __m512i endpoints =
        _mm512_and_si512(picked, perLaneWords<0xF8, 0xFC, 0xF8, 0, 0xF8, 0xFC, 0xF8, 0>());
    const __m512i swapped = _mm512_shuffle_epi32(endpoints, _MM_PERM_BADC);
    // (2a + b + 1) / 3 with a = c0, b = c1 for entry 2 and the other way
    // round for entry 3, by the reciprocal exact below 768.
    const __m512i sum = _mm512_add_epi16(endpoints, swapped);
    const __m512i thirds =
        _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(sum, endpoints), _mm512_set1_epi16(1)),
                           _mm512_set1_epi16(21846));
    // Three-colour mode whenever c0 <= c1: the exact midpoint in both
    // entries, so entry 3 is entry 2 and never black or transparent. The
    // comparison of c0 with c1 sits in the first 16-bit lane of each block
    // and spreads to all eight.
    const __m512i halves = _mm512_srli_epi16(sum, 1);
    const std::uint32_t greater =
        _cvtmask32_u32(_mm512_cmpgt_epu16_mask(colour, _mm512_srli_epi64(colour, 16)));
    const __mmask32 fourColours = _cvtu32_mask32((greater & 0x01010101u) * 0xFFu);
    const __m512i mixed = _mm512_mask_mov_epi16(halves, fourColours, thirds);
    return _mm512_packus_epi16(endpoints, mixed);
}

// Texel row R of each block as cell words with alpha 0. The index of texel
// (R, c) sits at bit 32 + 8R + 2c of the colour half; each byte of a cell
// picks it two bits up, so that it lands as the index times 4, and adds its
// channel.
template <int R>
[[TEXMILL_AVX512]] inline __m512i colourRow(__m512i palettes, __m512i colour) {
    constexpr char b = 30 + 8 * R;
    const __m512i picked =
        _mm512_multishift_epi64_epi8(perLane<b, b, b, b, b + 2, b + 2, b + 2, b + 2, b + 4, b + 4,
                                             b + 4, b + 4, b + 6, b + 6, b + 6, b + 6>(),
                                     colour);
    // (picked & 12) | channel
    const __m512i channels = perLane<0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3>();
    const __m512i offsets = _mm512_ternarylogic_epi32(picked, _mm512_set1_epi8(12), channels, 0xEA);
    return _mm512_shuffle_epi8(palettes, offsets);
}

// The sixteen alphas of each interpolated alpha block, texel k in byte k of
// its lane. `blocks` holds whole DXT5 blocks, one to a lane.
[[TEXMILL_AVX512]] inline __m512i interpolatedAlphas(__m512i blocks) {
    // Each 16-bit lane holds a0 and a1 as bytes, so one multiply-add gives
    // w0 a0 + w1 a1 for the weights of its code: code c stands for
    // ((n - t) a0 + t a1 + n / 2) / n with t = 0 for code 0, n for code 1
    // and c - 1 for the others, in n = 7 parts when a0 > a1 and 5 otherwise.
    const __m512i ends =
        _mm512_shuffle_epi8(blocks, perLane<0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1>());
    const __m512i flipped =
        _mm512_shuffle_epi8(blocks, perLane<1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0>());
    // `flipped` holds a1 | a0 << 8 and `ends` a0 | a1 << 8, so the first
    // is larger exactly when a0 > a1.
    const __mmask32 sevenths = _mm512_cmpgt_epu16_mask(flipped, ends);
    const __m512i weights =
        _mm512_mask_blend_epi16(sevenths, perLane<5, 0, 0, 5, 4, 1, 3, 2, 2, 3, 1, 4, 0, 0, 0, 0>(),
                                perLane<7, 0, 0, 7, 6, 1, 5, 2, 4, 3, 3, 4, 2, 5, 1, 6>());
    const __m512i half =
        _mm512_mask_blend_epi16(sevenths, _mm512_set1_epi16(2), _mm512_set1_epi16(3));
    // Reciprocals of 5 and 7, exact on sums below 1,800.
    const __m512i reciprocal =
        _mm512_mask_blend_epi16(sevenths, _mm512_set1_epi16(13108), _mm512_set1_epi16(9363));
    __m512i values =
        _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_maddubs_epi16(ends, weights), half), reciprocal);
    // Six-value blocks: code 6 is 0, which its zero weights give, and code 7
    // is 255.
    values = _mm512_mask_mov_epi16(values, _cvtu32_mask32(~_cvtmask32_u32(sevenths) & 0x80808080u),
                                   _mm512_set1_epi16(255));
    // The four blocks' eight values side by side, block i's at 8i; the
    // codes below stay under 32, so the register's upper half is never read.
    const __m512i table = _mm512_castsi256_si512(_mm512_cvtepi16_epi8(values));

    // Texel k's code sits at bit 16 + 3k of the alpha half.
    const __m512i alphaHalf = _mm512_unpacklo_epi64(blocks, blocks);
    const __m512i picked = _mm512_multishift_epi64_epi8(
        perLane<16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 52, 55, 58, 61>(), alphaHalf);
    // (picked & 7) | 8 * block
    const __m512i blockStarts = _mm512_setr_epi32(
        0, 0, 0, 0, 0x08080808, 0x08080808, 0x08080808, 0x08080808, 0x10101010, 0x10101010,
        0x10101010, 0x10101010, 0x18181818, 0x18181818, 0x18181818, 0x18181818);
    const __m512i codes = _mm512_ternarylogic_epi32(picked, _mm512_set1_epi8(7), blockStarts, 0xEA);
    return _mm512_permutexvar_epi8(codes, table);
}

// The sixteen alphas of each explicit alpha block (DXT3), texel k in byte k
// of its lane: nibble k widened by 17 so that 0..15 spans 0..255.
[[TEXMILL_AVX512]] inline __m512i explicitAlphas(__m512i blocks) {
    const __m512i alphaHalf = _mm512_unpacklo_epi64(blocks, blocks);
    const __m512i nibbles = _mm512_and_si512(
        _mm512_multishift_epi64_epi8(
            perLane<0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60>(), alphaHalf),
        _mm512_set1_epi8(15));
    return _mm512_or_si512(nibbles, _mm512_slli_epi16(nibbles, 4));
}

// Texel row R of each block: the colours with the alphas of the row's four
// texels moved into the alpha bytes.
template <int R>
[[TEXMILL_AVX512]] inline __m512i withAlphas(__m512i colours, __m512i alphas) {
    constexpr char t = 4 * R;
    return _mm512_mask_shuffle_epi8(
        colours, _cvtu64_mask64(0x8888888888888888u), alphas,
        perLane<0, 0, 0, t, 0, 0, 0, t + 1, 0, 0, 0, t + 2, 0, 0, 0, t + 3>());
}

// Bytes of the 16 cells a group of four blocks covers in one texel row.
constexpr std::size_t kGroupRowBytes = 64;

template <PixelFormat Layout>
constexpr std::size_t kBlockBytes = Layout == PixelFormat::Dxt1 ? 8 : 16;

// The four texel rows of up to four blocks; `bytes` says how many bytes of
// blocks there are, so that a group at the end of a block row reads none
// past it.
template <PixelFormat Layout>
struct GroupRows {
    [[TEXMILL_AVX512]] GroupRows(const std::uint8_t* at, __mmask64 bytes) {
        __m512i colour;
        __m512i alphas;
        if constexpr (Layout == PixelFormat::Dxt1) {
            // Each 8-byte block goes to both halves of its lane.
            const __m256i blocks = _mm256_maskz_loadu_epi8(static_cast<__mmask32>(bytes), at);
            colour = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3),
                                              _mm512_castsi256_si512(blocks));
        } else {
            const __m512i blocks = _mm512_maskz_loadu_epi8(bytes, at);
            colour = _mm512_unpackhi_epi64(blocks, blocks);
            if constexpr (Layout == PixelFormat::Dxt3) {
                alphas = explicitAlphas(blocks);
            } else {
                alphas = interpolatedAlphas(blocks);
            }
        }
        const __m512i palettes = colourPalettes(colour);
        rows[0] = colourRow<0>(palettes, colour);
        rows[1] = colourRow<1>(palettes, colour);
        rows[2] = colourRow<2>(palettes, colour);
        rows[3] = colourRow<3>(palettes, colour);
        if constexpr (Layout != PixelFormat::Dxt1) {
            rows[0] = withAlphas<0>(rows[0], alphas);
            rows[1] = withAlphas<1>(rows[1], alphas);
            rows[2] = withAlphas<2>(rows[2], alphas);
            rows[3] = withAlphas<3>(rows[3], alphas);
        }
    }

    __m512i rows[4];
};

// Stores the cells of a row that `cells` selects by their bytes; DXT1 rows
// leave the alpha bytes alone.
template <PixelFormat Layout>
[[TEXMILL_AVX512]] inline void putRow(std::uint8_t* at, __m512i row, std::uint64_t cells) {
    if constexpr (Layout == PixelFormat::Dxt1) {
        cells &= 0x7777777777777777u;
    }
    _mm512_mask_storeu_epi8(at, _cvtu64_mask64(cells), row);
}

template <PixelFormat Layout>
[[TEXMILL_AVX512]] void decodeGroups(const std::uint8_t* block, int width, int height,
                                     CellGrid& grid) {
    constexpr std::size_t kBytes = kBlockBytes<Layout>;
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    for (int top = 0; top < height; top += 4) {
        // The grid checks each row once; groups then write inside those spans.
        const int rows = height - top < 4 ? height - top : 4;
        std::uint8_t* rowStart[4] = {};
        for (int r = 0; r < rows; ++r) {
            rowStart[r] = grid.cells(top + r + 1, 1, width).data();
        }
        int column = 0;
        std::size_t offset = 0;
        if (rows == 4) {
            for (; width - column >= 16;
                 column += 16, offset += kGroupRowBytes, block += 4 * kBytes) {
                const GroupRows<Layout> group(block, kAll);
                for (int r = 0; r < 4; ++r) {
                    putRow<Layout>(rowStart[r] + offset, group.rows[r], kAll);
                }
            }
        }
        // Groups that reach past the right or bottom edge.
        for (; column < width; column += 16, offset += kGroupRowBytes) {
            const int columns = width - column < 16 ? width - column : 16;
            const int blocks = (columns + 3) / 4;
            const std::uint64_t cells =
                columns == 16 ? kAll : (std::uint64_t{1} << 4 * columns) - 1;
            const std::uint64_t bytes =
                blocks * kBytes == 64 ? kAll : (std::uint64_t{1} << blocks * kBytes) - 1;
            const GroupRows<Layout> group(block, _cvtu64_mask64(bytes));
            for (int r = 0; r < rows; ++r) {
                putRow<Layout>(rowStart[r] + offset, group.rows[r], cells);
            }
            block += blocks * kBytes;
        }
    }
}

}  // namespace

bool HasBlockGroupInstructions() {
    static const bool has =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

template <PixelFormat Layout>
void DecodeBlockGroups(const std::uint8_t* blocks, int width, int height, CellGrid& grid) {
    decodeGroups<Layout>(blocks, width, height, grid);
}

template void DecodeBlockGroups<PixelFormat::Dxt1>(const std::uint8_t*, int, int, CellGrid&);
template void DecodeBlockGroups<PixelFormat::Dxt3>(const std::uint8_t*, int, int, CellGrid&);
template void DecodeBlockGroups<PixelFormat::Dxt5>(const std::uint8_t*, int, int, CellGrid&);

}  // namespace texmill

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef TEXMILL_AVX512
