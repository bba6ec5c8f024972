#include "codecs/blocks/LevelDecode.h"

#include "codecs/blocks/Bc45Block.h"
#include "codecs/blocks/Bc7Block.h"
#include "codecs/blocks/BcLevel.h"
#include "codecs/blocks/BgraRows.h"
#include "codecs/blocks/BlockLevel.h"

namespace texmill {

void DecodeLevel(std::span<const std::uint8_t> payload, PixelFormat format, const PixelMasks& masks,
                 int width, int height, CellGrid& grid) {
    switch (format) {
        case PixelFormat::Dxt1:
        case PixelFormat::Dxt3:
        case PixelFormat::Dxt5:
            return DecodeBlockLevel(payload, format, width, height, grid);
        case PixelFormat::Bc4:
            return DecodeBcLevel(payload, format, DecodeBc4Block, width, height, grid);
        case PixelFormat::Bc5:
            return DecodeBcLevel(payload, format, DecodeBc5Block, width, height, grid);
        case PixelFormat::Bc7:
            return DecodeBcLevel(payload, format, DecodeBc7Block, width, height, grid);
        case PixelFormat::PtxBgra:
            return CopyBgraLevel(payload, width, height, grid);
        case PixelFormat::Masked:
            return DecodeMaskedLevel(payload, masks, width, height, grid);
    }
}

}  // namespace texmill
