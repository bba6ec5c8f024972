/*
 * Picks the decoder for a level's pixel format and hands it the payload, the sides and the grid.
 * DecodeLevel chooses by format; for the DXT formats it also looks at the reading, and in the
 * standard one asks standardDecoder for the block function that DecodeBcLevel is to run. Errors
 * thrown by the chosen decoder pass through to the caller.
 */
#include "codecs/blocks/LevelDecode.h"

#include "codecs/blocks/Bc45Block.h"
#include "codecs/blocks/Bc7Block.h"
#include "codecs/blocks/BcLevel.h"
#include "codecs/blocks/BgraRows.h"
#include "codecs/blocks/BlockLevel.h"
#include "codecs/blocks/StandardBlocks.h"

namespace texmill {

namespace {

// The standard reading's decoder of a DXT layout.
BcBlockDecoder standardDecoder(PixelFormat format) {
    switch (format) {
        case PixelFormat::Dxt1:
            return DecodeStandardDxt1Block;
        case PixelFormat::Dxt3:
            return DecodeStandardDxt3Block;
        // Stands for Dxt5. DecodeLevel calls this for the three DXT formats alone, so another
        // format arriving here would be decoded as DXT5.
        default:
            return DecodeStandardDxt5Block;
    }
}

}  // namespace

void DecodeLevel(std::span<const std::uint8_t> payload, PixelFormat format, const PixelMasks& masks,
                 int width, int height, CellGrid& grid, BlockReading reading) {
    switch (format) {
        case PixelFormat::Dxt1:
        case PixelFormat::Dxt3:
        case PixelFormat::Dxt5:
            // The reading matters in this branch alone; BC4, BC5 and BC7 go through DecodeBcLevel
            // whichever one is asked for.
            if (reading == BlockReading::Standard) {
                return DecodeBcLevel(payload, format, standardDecoder(format), width, height, grid);
            }
            return DecodeBlockLevel(payload, format, width, height, grid);
        case PixelFormat::Bc4:
            return DecodeBcLevel(payload, format, DecodeBc4Block, width, height, grid);
        case PixelFormat::Bc5:
            return DecodeBcLevel(payload, format, DecodeBc5Block, width, height, grid);
        case PixelFormat::Bc7:
            return DecodeBcLevel(payload, format, DecodeBc7Block, width, height, grid);
        case PixelFormat::PtxBgra:
            return CopyBgraLevel(payload, width, height, grid);
        // The one case that passes the masks on.
        case PixelFormat::Masked:
            return DecodeMaskedLevel(payload, masks, width, height, grid);
    }
}

}  // namespace texmill
