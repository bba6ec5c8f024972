// The two container readers, each reading a file whose kind the caller has
// already settled: PTX files of the games (uncompressed, DXT1 or DXT5
// blocks, LZSS-packed or not) and DDS files read as DXT1, DXT3 or DXT5
// blocks by a four-character code. Each reads only the first, largest
// level, under the viewer's policy (see ReadPolicy.h), and ends in
// DecodeFirstLevel.
//
// No program calls these. The window's open and texmill-cli's info, convert
// and thumbnail read a texture through ReadTextureFile (ReadTexture.h),
// which classifies the file first and also reads every other DDS kind it
// can describe (DX10 extension, BC4, BC5, BC7, plain pixels by their
// masks); the loupe and texmill-cli's compare take every level through
// ReadChainLevels (LevelSource.h), under the copying policy. These two stay
// for the fuzz targets and the reader tests, which must reach each reader's
// own checks with headers that classification would turn away first, and
// read blocks under a layout the header does not name; past classification
// they run the same walk and the same decoding as ReadTexture.
//
// Both are all-or-nothing: every size is checked against the file's length
// and the level is read (and unpacked) into the store's work buffers before
// anything visible changes. A refused file throws DecodeError and leaves the
// store's properties and grid as they were. An accepted file fills rows
// 1..height and columns 1..width of the grid (other cells keep their old
// content), then commits the new properties.
#pragma once

#include <string>

#include "image/FadeColour.h"
#include "image/ImageStore.h"
#include "util/ByteSource.h"

namespace texmill {

// Reads from the file's current position, which the caller sets to 0, and
// returns the fade colour written in the header.
FadeColour DecodePTX(ByteSource& file, ImageStore& store);

// Reads the blocks as the layout `code` names ("DXT1", "DXT3" or "DXT5"),
// whatever the file's own code; any other code is refused as an unsupported
// kind. DDS files carry no fade colour. IsPacked and PackedSize keep their
// values.
void DecodeDDS(ByteSource& file, const std::string& code, ImageStore& store);

}  // namespace texmill
