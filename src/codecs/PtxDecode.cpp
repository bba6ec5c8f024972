// The PTX reader: the first level read under the viewer's policy (see
// ReadPolicy.h), decoded into the grid. Later levels are never read. An
// uncompressed level that is also packed takes its rows from the unpacked
// data, which has the same layout.
#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/blocks/LevelDecode.h"

namespace texmill {

void DecodeFirstLevel(const TextureLevels& read, ImageStore& store) {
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

    DecodeLevel(read.level(0), read.format, read.masks, read.width, read.height, store.PixelGrid);
    store.commit(accepted);
}

FadeColour DecodePTX(ByteSource& file, ImageStore& store) {
    const TextureLevels read =
        ReadPtxLevels(file, ReadPolicy::Viewer,
                      {store.ScratchBuffer.span(0, store.ScratchBuffer.size()),
                       store.PackedBuffer.span(0, store.PackedBuffer.size())});
    DecodeFirstLevel(read, store);
    return read.fade;
}

}  // namespace texmill
