/*
 * Sends a level's bytes to the decoder for its pixel format, and tells how many bytes such a level
 * takes. Both functions choose by the same format value, so a caller can size the payload with
 * StoredLevelBytes and pass it to DecodeLevel with the same masks and sides.
 */
#include "codecs/LevelDecode.h"

#include "codecs/Bc45Block.h"
#include "codecs/Bc7Block.h"
#include "codecs/BcLevel.h"
#include "codecs/BgraRows.h"
#include "codecs/BlockLevel.h"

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

std::size_t StoredLevelBytes(PixelFormat format, const PixelMasks& masks, int width, int height) {
    // The format alone does not fix the size of masked pixels, whose bit count varies from file to
    // file, so their masks are needed.
    return format == PixelFormat::Masked ? MaskedLevelSize(masks, width, height)
                                         : LevelBytes(format, width, height);
}

}  // namespace texmill
