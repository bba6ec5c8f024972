// The compressed PTX save, shared by the window and the command-line tool:
// the image goes to a temporary 32-bit TGA (the grid's alpha bytes as they
// are, also for an image without alpha) in a private temporary folder, the
// compressor turns it into a DXT5 DDS there, the DDS is checked whole, and
// its blocks are copied into the PTX file through the atomic writer. The
// temporary folder is removed at the end whatever happens, and two saves
// never share files. A DDS file made through the compressor takes its
// whole chain down to 1 x 1 (the PTX file's shorter chain is the games'
// rule for PTX, not for DDS).
#pragma once

#include <optional>
#include <string>

#include "codecs/PtxWriter.h"
#include "image/ImageStore.h"
#include "interchange/Compressor.h"

namespace texmill {

// The compressor's file names, inside the private folder.
inline constexpr const char* kCompressorInput = "~123456~.tga";
inline constexpr const char* kCompressorOutput = "~123456~.dds";

// Without `blocks`, the window's save: the compressor is given the alpha
// bytes as they are, and the PTX file keeps the alpha halves of its DXT5
// blocks when the image has alpha (DXT5) and drops them when not (DXT1).
// With `blocks`, the file holds those blocks whatever the image: DXT1 drops
// an alpha the image has (half the size of DXT5), DXT5 keeps one it lacks,
// made from an opaque image.
void SaveCompressedPtxFile(const ImageStore& store, const PtxWriteSettings& settings,
                           std::optional<CompressedFormat> blocks, Compressor& compressor,
                           const std::string& path);

// The compressor's DDS of the image (given a 24-bit TGA when the image has
// no alpha, so that DXT5 blocks read opaque), read and checked whole (the
// image's sides, the requested blocks, the chain down to 1 x 1), then written to
// `path` with its first CopiedLevelCount(levels, mipSetting) levels.
void SaveCompressedDdsFile(const ImageStore& store, CompressedFormat format, int mipSetting,
                           Compressor& compressor, const std::string& path);

}  // namespace texmill
