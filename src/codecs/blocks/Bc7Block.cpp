#include "codecs/blocks/Bc7Block.h"

#include <bit>
#include <cstddef>
#include <utility>

#include "image/CellWord.h"

namespace texmill {

namespace {

enum class PBits { None, PerEndpoint, PerSubset };

// The fields of a mode, in the order they follow the mode prefix.
struct Mode {
    int subsets;
    int partitionBits;
    int rotationBits;
    int selectorBits;
    int colourBits;
    int alphaBits;  // 0: alpha is 255
    PBits pBits;
    int indexBits;
    int alphaIndexBits;  // 0: colour and alpha share one index per texel
};

constexpr Mode kModes[8] = {
    {3, 4, 0, 0, 4, 0, PBits::PerEndpoint, 3, 0}, {2, 6, 0, 0, 6, 0, PBits::PerSubset, 3, 0},
    {3, 6, 0, 0, 5, 0, PBits::None, 2, 0},        {2, 6, 0, 0, 7, 0, PBits::PerEndpoint, 2, 0},
    {1, 0, 2, 1, 5, 6, PBits::None, 2, 3},        {1, 0, 2, 0, 7, 8, PBits::None, 2, 2},
    {1, 0, 0, 0, 7, 7, PBits::PerEndpoint, 4, 0}, {2, 6, 0, 0, 5, 5, PBits::PerEndpoint, 2, 0},
};

// Two subsets: bit k set when texel k belongs to subset 1.
constexpr std::uint16_t kPartitions2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80,
    0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310,
    0x3100, 0x8CCE, 0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA,
    0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696, 0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC,
    0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720, 0xC936, 0x936C, 0x39C6,
    0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};

// Three subsets: texel k's subset in bits 2k and 2k + 1.
constexpr std::uint32_t kPartitions3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};

// The anchor texel of subset 1 (two subsets), and of subsets 1 and 2
// (three subsets); texel 0 anchors subset 0. An anchor's index is stored
// one bit short, its top bit being 0.
constexpr std::uint8_t kAnchors2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2, 8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2, 2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};
constexpr std::uint8_t kAnchors3Second[64] = {
    3,  3,  15, 15, 8, 3,  15, 15, 8,  8,  6, 6,  6, 5,  3, 3,  3,  3,  8,  15, 3,  3,
    6,  10, 5,  8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5,  6, 10, 8,  15, 15, 3,  15, 5,
    15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8, 13, 15, 12, 3,  3,
};
constexpr std::uint8_t kAnchors3Third[64] = {
    15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

// Interpolation weights out of 64 for 2-, 3- and 4-bit indices.
constexpr std::uint8_t kWeights2[4] = {0, 21, 43, 64};
constexpr std::uint8_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr std::uint8_t kWeights4[16] = {0,  4,  9,  13, 17, 21, 26, 30,
                                        34, 38, 43, 47, 51, 55, 60, 64};

constexpr const std::uint8_t* weightsFor(int indexBits) {
    return indexBits == 2 ? kWeights2 : indexBits == 3 ? kWeights3 : kWeights4;
}

// The block as one 128-bit little-endian number, read from bit 0 upwards.
class BlockBits {
public:
    explicit BlockBits(const std::uint8_t* block) {
        for (int i = 7; i >= 0; --i) {
            low_ = low_ << 8 | block[i];
            high_ = high_ << 8 | block[8 + i];
        }
    }

    // The next `count` bits, 1 to 32.
    unsigned take(int count) {
        const auto value = static_cast<unsigned>(low_ & ((std::uint64_t{1} << count) - 1));
        low_ = low_ >> count | high_ << (64 - count);
        high_ >>= count;
        return value;
    }

private:
    std::uint64_t low_ = 0;
    std::uint64_t high_ = 0;
};

// An endpoint of `bits` bits (p-bit included) widened to 8 by repeating its
// top bits below it.
constexpr unsigned widen(unsigned value, int bits) {
    value <<= 8 - bits;
    return value | value >> bits;
}

constexpr unsigned mix(unsigned e0, unsigned e1, unsigned weight) {
    return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
}

constexpr std::uint32_t place(unsigned value, int channel) {
    return static_cast<std::uint32_t>(value) << cell_word_detail::shiftOf(channel);
}

template <int Subsets>
unsigned subsetOf(unsigned partition, int k) {
    if constexpr (Subsets == 1) {
        return 0;
    } else if constexpr (Subsets == 2) {
        return (kPartitions2[partition] >> k) & 1;
    } else {
        return (kPartitions3[partition] >> (2 * k)) & 3;
    }
}

// Endpoints per channel (R, G, B, A), two per subset, widened to 8 bits.
template <int M>
struct Endpoints {
    static constexpr Mode kMode = kModes[M];
    static constexpr int kCount = 2 * kMode.subsets;

    explicit Endpoints(BlockBits& bits) {
        for (int c = 0; c < 3; ++c) {
            for (int e = 0; e < kCount; ++e) {
                value[c][e] = bits.take(kMode.colourBits);
            }
        }
        constexpr bool kHasAlpha = kMode.alphaBits > 0;
        if constexpr (kHasAlpha) {
            for (int e = 0; e < kCount; ++e) {
                value[3][e] = bits.take(kMode.alphaBits);
            }
        }
        // A p-bit is the lowest bit of every channel of its endpoint.
        constexpr int kChannels = kHasAlpha ? 4 : 3;
        if constexpr (kMode.pBits == PBits::PerEndpoint) {
            for (int e = 0; e < kCount; ++e) {
                const unsigned p = bits.take(1);
                for (int c = 0; c < kChannels; ++c) {
                    value[c][e] = value[c][e] << 1 | p;
                }
            }
        } else if constexpr (kMode.pBits == PBits::PerSubset) {
            for (int s = 0; s < kMode.subsets; ++s) {
                const unsigned p = bits.take(1);
                for (int c = 0; c < kChannels; ++c) {
                    value[c][2 * s] = value[c][2 * s] << 1 | p;
                    value[c][2 * s + 1] = value[c][2 * s + 1] << 1 | p;
                }
            }
        }
        constexpr int kExtra = kMode.pBits == PBits::None ? 0 : 1;
        for (int e = 0; e < kCount; ++e) {
            for (int c = 0; c < 3; ++c) {
                value[c][e] = widen(value[c][e], kMode.colourBits + kExtra);
            }
            value[3][e] = kHasAlpha ? widen(value[3][e], kMode.alphaBits + kExtra) : 255;
        }
    }

    unsigned value[4][kCount];
};

// Modes 0-3, 6 and 7: one index per texel picks a colour with its alpha
// from its subset's palette.
template <int M>
void decodeSharedIndex(BlockBits& bits, Bc7Texels& texels) {
    constexpr Mode m = kModes[M];
    unsigned partition = 0;
    if constexpr (m.partitionBits > 0) {
        partition = bits.take(m.partitionBits);
    }
    const Endpoints<M> ends(bits);

    constexpr int kEntries = 1 << m.indexBits;
    constexpr const std::uint8_t* kWeights = weightsFor(m.indexBits);
    std::uint32_t palette[m.subsets][kEntries];
    for (int s = 0; s < m.subsets; ++s) {
        for (int i = 0; i < kEntries; ++i) {
            std::uint32_t word = 0;
            for (int c = 0; c < 4; ++c) {
                word |= place(mix(ends.value[c][2 * s], ends.value[c][2 * s + 1], kWeights[i]), c);
            }
            palette[s][i] = word;
        }
    }

    int anchorB = 0;
    int anchorC = 0;
    if constexpr (m.subsets == 2) {
        anchorB = kAnchors2[partition];
    } else if constexpr (m.subsets == 3) {
        anchorB = kAnchors3Second[partition];
        anchorC = kAnchors3Third[partition];
    }
    texels[0] = palette[0][bits.take(m.indexBits - 1)];
    for (int k = 1; k < 16; ++k) {
        const bool anchor = (m.subsets > 1 && k == anchorB) || (m.subsets > 2 && k == anchorC);
        const unsigned index = bits.take(m.indexBits - (anchor ? 1 : 0));
        texels[k] = palette[subsetOf<m.subsets>(partition, k)][index];
    }
}

// Modes 4 and 5: one subset with separate colour and alpha indices, after
// which a channel may trade places with alpha (rotation). Mode 4's selector
// bit gives colour the 3-bit indices and alpha the 2-bit ones.
template <int M>
void decodeSeparateAlpha(BlockBits& bits, Bc7Texels& texels) {
    constexpr Mode m = kModes[M];
    const unsigned rotation = bits.take(m.rotationBits);
    unsigned selector = 0;
    if constexpr (m.selectorBits > 0) {
        selector = bits.take(m.selectorBits);
    }
    const Endpoints<M> ends(bits);

    unsigned first[16];
    unsigned second[16];
    first[0] = bits.take(m.indexBits - 1);
    for (int k = 1; k < 16; ++k) {
        first[k] = bits.take(m.indexBits);
    }
    second[0] = bits.take(m.alphaIndexBits - 1);
    for (int k = 1; k < 16; ++k) {
        second[k] = bits.take(m.alphaIndexBits);
    }

    // Where each interpolated channel lands in the texel.
    int position[4] = {0, 1, 2, 3};
    if (rotation != 0) {
        std::swap(position[rotation - 1], position[3]);
    }
    const bool swapped = selector != 0;
    const unsigned* colourIndex = swapped ? second : first;
    const unsigned* alphaIndex = swapped ? first : second;
    const std::uint8_t* colourWeights = weightsFor(swapped ? m.alphaIndexBits : m.indexBits);
    const std::uint8_t* alphaWeights = weightsFor(swapped ? m.indexBits : m.alphaIndexBits);
    const int colourEntries = 1 << (swapped ? m.alphaIndexBits : m.indexBits);
    const int alphaEntries = 1 << (swapped ? m.indexBits : m.alphaIndexBits);

    std::uint32_t colours[8];
    std::uint32_t alphas[8];
    for (int i = 0; i < colourEntries; ++i) {
        std::uint32_t word = 0;
        for (int c = 0; c < 3; ++c) {
            word |= place(mix(ends.value[c][0], ends.value[c][1], colourWeights[i]), position[c]);
        }
        colours[i] = word;
    }
    for (int i = 0; i < alphaEntries; ++i) {
        alphas[i] = place(mix(ends.value[3][0], ends.value[3][1], alphaWeights[i]), position[3]);
    }
    for (int k = 0; k < 16; ++k) {
        texels[k] = colours[colourIndex[k]] | alphas[alphaIndex[k]];
    }
}

}  // namespace

void DecodeBc7Block(const std::uint8_t* block, Bc7Texels& texels) {
    if (block[0] == 0) {
        texels.fill(0);
        return;
    }
    // The mode is the number of zero bits below the first set bit.
    const int mode = std::countr_zero(block[0]);
    BlockBits bits(block);
    bits.take(mode + 1);
    switch (mode) {
        case 0:
            decodeSharedIndex<0>(bits, texels);
            break;
        case 1:
            decodeSharedIndex<1>(bits, texels);
            break;
        case 2:
            decodeSharedIndex<2>(bits, texels);
            break;
        case 3:
            decodeSharedIndex<3>(bits, texels);
            break;
        case 4:
            decodeSeparateAlpha<4>(bits, texels);
            break;
        case 5:
            decodeSeparateAlpha<5>(bits, texels);
            break;
        case 6:
            decodeSharedIndex<6>(bits, texels);
            break;
        default:
            decodeSharedIndex<7>(bits, texels);
            break;
    }
}

}  // namespace texmill
