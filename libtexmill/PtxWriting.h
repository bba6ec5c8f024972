// Writing a PTX file from the caller's pixels with the programs' own code:
// the uncompressed writer of the window and `texmill-cli convert`
// (PtxWriter.h), or the compressor's encoder run in this process and its
// DXT5 blocks copied as `convert --compressed` copies the compressor
// program's (PtxRepack.h). The encoder is linked in rather than the
// program run, so the library works inside any host (an image editor, a
// Python module) with no viewer installed beside it; both give the same
// blocks, as the compressor program is this encoder behind a command line.
#pragma once

#include <span>
#include <string>

#include "codecs/PtxWriter.h"
#include "texmill/texmill.h"

namespace texmill::library {

// Checks the pictures and options and writes `levels` (one picture, whose
// chain the writer makes, when `given` is false) to `path` atomically.
void WritePtxFile(const std::string& path, std::span<const texmill_image> levels, bool given,
                  const texmill_write_options& options);

}  // namespace texmill::library
