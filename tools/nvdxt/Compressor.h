// The compressor's whole job on one picture: take it from the import's grid,
// build its mip chain, encode every level to DXT5 and write the DDS file.
// The file is written through a temporary beside the target and renamed
// into place only when complete, so a caller waiting for NAME.dds never
// reads a partial file, and a failure leaves any older NAME.dds untouched.
#pragma once

#include <string>

#include "codecs/ImageStore.h"
#include "nvdxt/BlockEncoder.h"
#include "nvdxt/RgbaImage.h"
#include "util/ByteSink.h"

namespace texmill::dxt {

// The threads the program encodes on.
constexpr int kEncodeThreads = 2;

// Rows 1..ImageHeight, columns 1..ImageWidth of the grid; without HasAlpha
// every alpha is 255, whatever bytes the grid's alpha holds.
RgbaImage PictureFromStore(const ImageStore& store);

// The DDS file of `picture` and its chain into `sink`.
void CompressPicture(RgbaImage picture, const EncodeOptions& options, int threads, ByteSink& sink);

// Reads the TGA at `tgaPath` and writes the DDS at `ddsPath`. A refused TGA
// throws DecodeError; a file that cannot be read or written, CommandError.
void CompressTgaFile(const std::string& tgaPath, const std::string& ddsPath,
                     const EncodeOptions& options);

}  // namespace texmill::dxt
