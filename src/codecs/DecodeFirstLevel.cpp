/*
 * Decodes level 0 of a chain already read into the store's grid and then commits the properties
 * that describe it.
 */
#include "codecs/DecodeFirstLevel.h"

#include "codecs/blocks/LevelDecode.h"

namespace texmill {

void DecodeFirstLevel(const TextureLevels& read, ImageStore& store, BlockReading reading) {
    ImageProperties accepted = store.properties();
    if (read.container == Container::Ptx) {
        accepted = ImageProperties{};
        accepted.IsPacked = read.packedSize != 0;
        accepted.PackedSize = read.packedSize;
    }
    accepted.ImageWidth = read.width;
    accepted.ImageHeight = read.height;
    accepted.MipLevelCount = read.statedLevels;
    accepted.HasAlpha = read.hasAlpha;
    accepted.IsBlockCompressed = IsBlockFormat(read.format);

    // Decoding comes before the commit, so if it throws, the store keeps its old properties.
    DecodeLevel(read.level(0), read.format, read.masks, read.width, read.height, store.PixelGrid,
                reading);
    store.commit(accepted);
}

}  // namespace texmill
