// The last step of every reading under the games' policy: the first level a
// walk found is decoded into the store's grid and the properties its header
// gives are committed. ReadTexture ends here, and so do the two container
// readers of Zentra_PTX_Decode.h, so what a file shows cannot depend on
// which entry read it.
#pragma once

#include "codecs/TextureLevels.h"
#include "codecs/blocks/LevelDecode.h"
#include "image/ImageStore.h"

namespace texmill {

// Fills rows 1..height and columns 1..width of the grid with level 0 of
// `read` (other cells keep their content), then commits the sides, the
// stated level count, alpha and block compression. A PTX file's properties
// start afresh with its packing; a DDS file, which is never packed, keeps
// the store's IsPacked and PackedSize. DXT blocks become pixels in
// `reading`.
void DecodeFirstLevel(const TextureLevels& read, ImageStore& store,
                      BlockReading reading = BlockReading::Texmill);

}  // namespace texmill
