// Copying block chains between PTX and DDS files without decoding them. The
// levels are read under the copying policy (see TextureLevels.h): every
// level, whole 32-bit sides from 1 to 2048, a checked level count and PTX
// records whose sizes agree with their levels. Everything is checked and
// read into the caller's buffer before anything is written, so a refused
// file never leaves half an output behind.
#pragma once

#include "codecs/PtxLevelWrite.h"
#include "codecs/TextureLevels.h"
#include "image/FadeColour.h"
#include "util/ByteSink.h"

namespace texmill {

// The levels to copy: all of them, or `mipSetting` when it is not 0 and
// smaller.
int CopiedLevelCount(int levels, int mipSetting);

// A block-compressed PTX (type 1, depth 24 for DXT1 and 32 for DXT5) with
// the first `levels` levels of a chain in a format PTX files hold, each
// level plain or, asked to, packed where that makes it smaller. Another
// block format or plain pixels are refused with DecodeError
// (UnsupportedKind).
void WritePtxBlocks(const TextureLevels& chain, int levels, const FadeColour& fade, ByteSink& sink,
                    PtxPacking packing = PtxPacking::Plain);

// A DDS file with a standard 128-byte preamble and the first `levels`
// levels of a block chain. Plain pixels are refused.
void WriteDdsBlocks(const TextureLevels& chain, int levels, ByteSink& sink);

}  // namespace texmill
