#include "codecs/blocks/Bc45Block.h"

#include "image/CellWord.h"

namespace texmill {

namespace {

// The eight values of a channel block and its 48 bits of indices.
class ChannelBlock {
public:
    // The in-between values are truncated, not rounded: the reading other
    // decoders and the published reference pictures give.
    explicit ChannelBlock(const std::uint8_t* block) {
        const unsigned v0 = block[0];
        const unsigned v1 = block[1];
        values_[0] = static_cast<std::uint8_t>(v0);
        values_[1] = static_cast<std::uint8_t>(v1);
        if (v0 > v1) {
            for (unsigned i = 2; i < 8; ++i) {
                values_[i] = static_cast<std::uint8_t>(((8 - i) * v0 + (i - 1) * v1) / 7);
            }
        } else {
            for (unsigned i = 2; i < 6; ++i) {
                values_[i] = static_cast<std::uint8_t>(((6 - i) * v0 + (i - 1) * v1) / 5);
            }
            values_[6] = 0;
            values_[7] = 255;
        }
        for (int i = 7; i >= 2; --i) {
            indices_ = indices_ << 8 | block[i];
        }
    }

    unsigned texel(int k) const { return values_[(indices_ >> (3 * k)) & 7]; }

private:
    std::uint8_t values_[8];
    std::uint64_t indices_ = 0;
};

}  // namespace

void DecodeBc4Block(const std::uint8_t* block, ChannelTexels& texels) {
    const ChannelBlock grey(block);
    for (int k = 0; k < 16; ++k) {
        const unsigned v = grey.texel(k);
        texels[k] = CellWord(v, v, v, 255);
    }
}

void DecodeBc5Block(const std::uint8_t* block, ChannelTexels& texels) {
    const ChannelBlock red(block);
    const ChannelBlock green(block + 8);
    for (int k = 0; k < 16; ++k) {
        texels[k] = CellWord(red.texel(k), green.texel(k), 0, 255);
    }
}

}  // namespace texmill
