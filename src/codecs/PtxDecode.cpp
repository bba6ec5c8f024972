// The PTX reader: the first level read under the viewer's policy (see
// ReadPolicy.h), decoded into the grid. Later levels are never read. An
// uncompressed level that is also packed takes its rows from the unpacked
// data, which has the same layout.
#include "codecs/DecodeFirstLevel.h"
#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"

namespace texmill {

FadeColour DecodePTX(ByteSource& file, ImageStore& store) {
    const TextureLevels read =
        ReadPtxLevels(file, ReadPolicy::Viewer,
                      {store.ScratchBuffer.span(0, store.ScratchBuffer.size()),
                       store.PackedBuffer.span(0, store.PackedBuffer.size())});
    DecodeFirstLevel(read, store);
    return read.fade;
}

}  // namespace texmill
