// The compressor's whole job on one picture: take it from a TGA file or the
// import's grid, build its mip chain down to 1 x 1, encode every level to
// DXT1 or DXT5 and write the DDS file. The file is written through a
// temporary beside the target and renamed into place only when complete,
// so a caller waiting for NAME.dds never reads a partial file, and a
// failure leaves any older NAME.dds untouched. Qt-free, so that a window
// can run it in memory on a worker thread, following it and stopping it
// through CompressControl.
#pragma once

#include <string>

#include "image/ImageStore.h"
#include "nvdxt/BlockEncoder.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/RgbaImage.h"
#include "util/ByteSink.h"

namespace texmill::dxt {

// The threads the program encodes on: one per processor the process may
// run on, two when the system does not say, never more than kMaxEncodeThreads (a
// 2048 x 2048 chain keeps about 170 runs of block rows to share out).
constexpr int kMaxEncodeThreads = 16;
int MachineEncodeThreads();
inline const int kEncodeThreads = MachineEncodeThreads();

// Rows 1..ImageHeight, columns 1..ImageWidth of the grid; without HasAlpha
// every alpha is 255, whatever bytes the grid's alpha holds.
RgbaImage PictureFromStore(const ImageStore& store);

// The DDS file of `picture` and its whole chain into `sink`. A stop request
// in `control` throws CompressCancelled before anything reaches the sink.
void CompressPicture(RgbaImage picture, const EncodeOptions& options, int threads, ByteSink& sink,
                     const CompressControl& control = {});

// Reads the TGA at `tgaPath` (24 or 32 bits, any sides from 1 to 2048) and
// writes the DDS at `ddsPath`. A refused TGA throws DecodeError; a file that
// cannot be read or written, CommandError.
void CompressTgaFile(const std::string& tgaPath, const std::string& ddsPath,
                     const EncodeOptions& options, int threads = kEncodeThreads);

}  // namespace texmill::dxt
