// The two texture readers: PTX files of the games (uncompressed, DXT1 or
// DXT5 blocks, LZSS-packed or not) and DDS files with DXT1, DXT3 or DXT5
// blocks. Each reads only the first, largest level, under the viewer's policy
// (see ReadPolicy.h).
//
// Both are all-or-nothing: every size is checked against the file's length
// and the level is read (and unpacked) into the store's work buffers before
// anything visible changes. A refused file throws DecodeError and leaves the
// store's properties and grid as they were. An accepted file fills rows
// 1..height and columns 1..width of the grid (other cells keep their old
// content), then commits the new properties.
#pragma once

#include <string>

#include "codecs/TextureLevels.h"
#include "codecs/formats/PixelFormat.h"
#include "image/FadeColour.h"
#include "image/ImageStore.h"
#include "util/ByteSource.h"

namespace texmill {

// Reads from the file's current position, which the caller sets to 0, and
// returns the fade colour written in the header.
FadeColour DecodePTX(ByteSource& file, ImageStore& store);

// Reads the blocks as `format`, the format the file was classified as (any
// block format may be forced on any file). DDS files carry no fade colour.
// IsPacked and PackedSize keep their values.
void DecodeDDS(ByteSource& file, PixelFormat format, ImageStore& store);

// The block format named by a four-character code, or a refusal naming the
// code as an unsupported kind.
PixelFormat ReadableDdsFormat(const std::string& code);

// Decodes the first level of `read` into the grid and commits what the
// header says, as the two readers do.
void DecodeFirstLevel(const TextureLevels& read, ImageStore& store);

}  // namespace texmill
