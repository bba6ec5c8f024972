/*
 * Decodes a DXT1, DXT3 or DXT5 level into the grid with a chosen instruction set. DecodeBlockLevel
 * checks the payload size, then two switches, on layout and on decoder, turn the run-time choices
 * into template arguments, so the loops carry no branches on either. Except on the AVX-512 path,
 * which has its own walk, decodeLevel steps through the block rows, turns blocks into rows of cell
 * words and stores them. DXT1 stores merge with the alpha bytes already in the grid, so those must
 * be in place before decoding.
 */
#include "codecs/blocks/BlockLevel.h"

#include <immintrin.h>

#include <algorithm>
#include <string>

#include "codecs/blocks/BlockGroups.h"
#include "codecs/blocks/BlockPairRows.h"
#include "codecs/blocks/BlockRows.h"
#include "image/CellWord.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

// Counts a started block as a whole one: a side of 10 gives 13 / 4 = 3 blocks.
int blocksAcross(int side) {
    return (side + 3) / 4;
}

// DXT1 blocks carry no alpha and leave each cell's own.
template <PixelFormat Layout>
constexpr bool kKeepsAlpha = Layout == PixelFormat::Dxt1;

// One block of a layout as four rows of cell words.
template <PixelFormat Layout, BlockDecoder Decoder>
struct BlockRows {
    static constexpr std::size_t kBytes = Layout == PixelFormat::Dxt1 ? 8 : 16;

    // Fills `rows` with the decoded block. For DXT3 and DXT5 the alpha half is written first and
    // the colours are ORed in, which works only while each half leaves the other's bytes zero.
    explicit BlockRows(const std::uint8_t* block) {
        if constexpr (Decoder == BlockDecoder::Ssse3) {
            shuffled(block);
        } else if constexpr (Layout == PixelFormat::Dxt1) {
            const block_rows::ColourRows colour(block);
            for (int r = 0; r < 4; ++r) {
                rows[r] = colour.row(r);
            }
        } else {
            if constexpr (Layout == PixelFormat::Dxt3) {
                block_rows::ExplicitAlphaRows(block, rows);
            } else {
                block_rows::InterpolatedAlphaRows(block, rows);
            }
            // The colour half follows the 8 alpha bytes.
            const block_rows::ColourRows colour(block + 8);
            for (int r = 0; r < 4; ++r) {
                rows[r] = _mm_or_si128(rows[r], colour.row(r));
            }
        }
    }

    // Carries its own target because the struct is also built for plain SSE2. Constructing an
    // Ssse3 block therefore requires a processor with SSSE3. Explicit alphas use the same routine
    // as in the SSE2 path; only colours and interpolated alphas have shuffled forms.
    [[gnu::target("ssse3")]] void shuffled(const std::uint8_t* block) {
        if constexpr (Layout == PixelFormat::Dxt1) {
            block_rows::ShuffledColourRows(block, rows);
        } else {
            __m128i colour[4];
            block_rows::ShuffledColourRows(block + 8, colour);
            if constexpr (Layout == PixelFormat::Dxt3) {
                block_rows::ExplicitAlphaRows(block, rows);
            } else {
                block_rows::ShuffledInterpolatedAlphaRows(block, rows);
            }
            for (int r = 0; r < 4; ++r) {
                rows[r] = _mm_or_si128(rows[r], colour[r]);
            }
        }
    }

    __m128i rows[4];
};

// Four cells starting at `cells`.
template <PixelFormat Layout>
void putRow(std::uint8_t* cells, __m128i row) {
    auto* at = reinterpret_cast<__m128i*>(cells);
    if constexpr (kKeepsAlpha<Layout>) {
        // The decoded row has alpha 0, so ORing in the masked grid bytes keeps each cell's alpha
        // and replaces its colours. The unaligned load and store make no demand on where a row
        // starts.
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(kCellAlphaMask));
        row = _mm_or_si128(row, _mm_and_si128(_mm_loadu_si128(at), alpha));
    }
    _mm_storeu_si128(at, row);
}

// The first `columns` cells of a row at `cells`, for blocks past the edge.
template <PixelFormat Layout>
void putPartialRow(std::uint8_t* cells, __m128i row, int columns) {
    // The aligned store below needs this 16-byte alignment. Going through a buffer keeps the write
    // inside the row: with 2 columns left, a full store would run 8 bytes past the last cell.
    alignas(16) std::uint32_t words[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), row);
    for (int c = 0; c < columns; ++c) {
        std::uint8_t* cell = cells + 4 * c;
        if constexpr (kKeepsAlpha<Layout>) {
            StoreCell(cell, (LoadCell(cell) & kCellAlphaMask) | words[c]);
        } else {
            StoreCell(cell, words[c]);
        }
    }
}

// Two blocks at `block` into eight cells of each of four rows, starting
// `offset` bytes into them.
template <PixelFormat Layout>
[[gnu::target("avx2")]] void putPair(std::uint8_t* const rowStart[4], std::size_t offset,
                                     const std::uint8_t* block) {
    // Each decoded row is 32 bytes, eight cells, so the caller must have two whole blocks left in
    // a full block row.
    const pair_rows::PairRows<Layout> decoded(block);
    for (int r = 0; r < 4; ++r) {
        auto* at = reinterpret_cast<__m256i*>(rowStart[r] + offset);
        __m256i row = decoded.rows[r];
        if constexpr (kKeepsAlpha<Layout>) {
            const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kCellAlphaMask));
            row = _mm256_or_si256(row, _mm256_and_si256(_mm256_loadu_si256(at), alpha));
        }
        _mm256_storeu_si256(at, row);
    }
}

// Walks the level one block row at a time. `block` is advanced by every loop and never reset, so
// the three loops together must consume exactly blocksWide blocks per block row, or all later rows
// would be read from the wrong place.
template <PixelFormat Layout, BlockDecoder Decoder>
void decodeLevel(const std::uint8_t* block, int width, int height, CellGrid& grid) {
    // The AVX2 decoder takes whole blocks in pairs and leaves the rest to
    // the SSSE3 one.
    constexpr BlockDecoder kSingle = Decoder == BlockDecoder::Avx2 ? BlockDecoder::Ssse3 : Decoder;
    using Block = BlockRows<Layout, kSingle>;
    const int blocksWide = blocksAcross(width);
    // At width 10 there are 3 blocks across but only 2 whole ones; the third covers 2 columns.
    const int wholeBlocksWide = width / 4;

    for (int top = 0; top < height; top += 4) {
        // The grid checks each row once; blocks then write inside those spans.
        const int rows = std::min(4, height - top);
        // Entries for texel rows below the image stay null, so the edge loop stops at `rows`.
        std::uint8_t* rowStart[4] = {};
        for (int r = 0; r < rows; ++r) {
            rowStart[r] = grid.cells(top + r + 1, 1, width).data();
        }
        int bx = 0;
        // A short bottom row skips both fast loops, which write four texel rows without checking.
        // bx then stays 0 and the edge loop takes every block.
        if (rows == 4) {
            if constexpr (Decoder == BlockDecoder::Avx2) {
                // With 5 whole blocks the pairs take blocks 0 to 3, and the single-block loop
                // takes block 4. A block spans 16 bytes of a grid row, so the pair at bx = 2
                // starts at byte 32.
                for (; bx + 2 <= wholeBlocksWide; bx += 2, block += 2 * Block::kBytes) {
                    putPair<Layout>(rowStart, static_cast<std::size_t>(bx) * 16, block);
                }
            }
            for (; bx < wholeBlocksWide; ++bx, block += Block::kBytes) {
                const Block decoded(block);
                const std::size_t offset = static_cast<std::size_t>(bx) * 16;
                for (int r = 0; r < 4; ++r) {
                    putRow<Layout>(rowStart[r] + offset, decoded.rows[r]);
                }
            }
        }
        // Blocks that reach past the right or bottom edge.
        for (; bx < blocksWide; ++bx, block += Block::kBytes) {
            const Block decoded(block);
            const int columns = std::min(4, width - 4 * bx);
            const std::size_t offset = static_cast<std::size_t>(bx) * 16;
            for (int r = 0; r < rows; ++r) {
                // In a short bottom row most blocks can still be four columns wide, and those keep
                // the full-row store.
                if (columns == 4) {
                    putRow<Layout>(rowStart[r] + offset, decoded.rows[r]);
                } else {
                    putPartialRow<Layout>(rowStart[r] + offset, decoded.rows[r], columns);
                }
            }
        }
    }
}

// The whole level in one function built for SSSE3, so that the shuffles
// inline into the loop.
template <PixelFormat Layout>
[[gnu::target("ssse3"), gnu::flatten]] void decodeLevelShuffled(const std::uint8_t* block,
                                                                int width, int height,
                                                                CellGrid& grid) {
    decodeLevel<Layout, BlockDecoder::Ssse3>(block, width, height, grid);
}

// The same for AVX2, pairs of blocks and the SSSE3 rest alike.
template <PixelFormat Layout>
[[gnu::target("avx2"), gnu::flatten]] void decodeLevelPaired(const std::uint8_t* block, int width,
                                                             int height, CellGrid& grid) {
    decodeLevel<Layout, BlockDecoder::Avx2>(block, width, height, grid);
}

// Picks the function built for the decoder. Nothing here asks the processor, so the caller must
// pass a decoder for which BlockDecoderSupported holds; otherwise the program may stop on an
// illegal instruction.
template <PixelFormat Layout>
void decodeLevelWith(BlockDecoder decoder, const std::uint8_t* block, int width, int height,
                     CellGrid& grid) {
    switch (decoder) {
        case BlockDecoder::Avx512:
            DecodeBlockGroups<Layout>(block, width, height, grid);
            break;
        case BlockDecoder::Avx2:
            decodeLevelPaired<Layout>(block, width, height, grid);
            break;
        case BlockDecoder::Ssse3:
            decodeLevelShuffled<Layout>(block, width, height, grid);
            break;
        case BlockDecoder::Sse2:
            decodeLevel<Layout, BlockDecoder::Sse2>(block, width, height, grid);
            break;
    }
}

}  // namespace

bool BlockDecoderSupported(BlockDecoder decoder) {
    switch (decoder) {
        case BlockDecoder::Avx512:
            return HasBlockGroupInstructions();
        case BlockDecoder::Avx2:
            return __builtin_cpu_supports("avx2");
        case BlockDecoder::Ssse3:
            return __builtin_cpu_supports("ssse3");
        // SSE2 belongs to the x86-64 baseline, so it needs no query and falls through to true.
        case BlockDecoder::Sse2:
            break;
    }
    return true;
}

BlockDecoder FastestBlockDecoder() {
    // The processor is queried on the first call only, and the initialization of a local static is
    // thread-safe. The list runs from widest to narrowest, so the first supported entry wins.
    static const BlockDecoder fastest = [] {
        for (const BlockDecoder decoder :
             {BlockDecoder::Avx512, BlockDecoder::Avx2, BlockDecoder::Ssse3}) {
            if (BlockDecoderSupported(decoder)) {
                return decoder;
            }
        }
        return BlockDecoder::Sse2;
    }();
    return fastest;
}

void DecodeBlockLevel(std::span<const std::uint8_t> payload, PixelFormat layout, int width,
                      int height, CellGrid& grid) {
    DecodeBlockLevel(payload, layout, width, height, grid, FastestBlockDecoder());
}

void DecodeBlockLevel(std::span<const std::uint8_t> payload, PixelFormat layout, int width,
                      int height, CellGrid& grid, BlockDecoder decoder) {
    // The signs come first, so LevelBytes gets no negative side. This is the only size check
    // before the decoders read through raw pointers.
    if (width < 0 || height < 0 || payload.size() < LevelBytes(layout, width, height)) {
        throw CommandError("Block data of " + std::to_string(payload.size()) +
                           " bytes does not cover a " + std::to_string(width) + "x" +
                           std::to_string(height) + " level");
    }
    switch (layout) {
        case PixelFormat::Dxt1:
            decodeLevelWith<PixelFormat::Dxt1>(decoder, payload.data(), width, height, grid);
            break;
        case PixelFormat::Dxt3:
            decodeLevelWith<PixelFormat::Dxt3>(decoder, payload.data(), width, height, grid);
            break;
        case PixelFormat::Dxt5:
            decodeLevelWith<PixelFormat::Dxt5>(decoder, payload.data(), width, height, grid);
            break;
        // Layouts other than the three DXT ones end here, though a payload too short for them
        // already fails the size check above.
        default:
            throw CommandError(std::string(FormatName(layout)) + " is no DXT block layout");
    }
}

}  // namespace texmill
