// The reader of the DDS files DescribeDdsPixels knows (DX10 files, BC4/BC5
// codes, uncompressed pixels by their masks): the first image only, the
// mip levels after it are not read. All-or-nothing like the other readers:
// every size is checked against the file's length and the image is in the
// work buffer before the grid and the properties change.
#pragma once

#include "codecs/DdsPixels.h"
#include "codecs/ImageStore.h"
#include "util/ByteSource.h"

namespace texmill {

// Reads from offset 0. Throws DecodeError for a file it refuses; the
// store's image and properties then stay as they were. IsPacked and
// PackedSize keep their values.
DdsPixelLayout DecodeDdsKinds(ByteSource& file, ImageStore& store);

}  // namespace texmill
