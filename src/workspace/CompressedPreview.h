// What compression will do to a picture, without any file: our compressor
// encodes it in memory, its first level is decoded as Texmill reads it,
// and the result is measured against the picture, as is the same level in
// the standard reading (as graphics hardware decodes it), whose pixels are
// not kept. The compressor writes its whole chain, as a save would, so the
// time is the save's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/LevelSource.h"
#include "image/PictureCompare.h"
#include "nvdxt/LevelEncoder.h"

namespace texmill {

struct CompressedPreview {
    int width = 0;
    int height = 0;
    // The decoded first level as Texmill reads it: R, G, B, A rows.
    std::vector<std::uint8_t> rgba;
    PictureDistance distance;
    // The same level in the standard reading, against the picture.
    PictureDistance standardDistance;
    // The compressor's output, for what its blocks say about a texel.
    std::shared_ptr<ChainLevels> blocks;
};

// Runs the compressor on `picture` with its threads; alpha is measured when
// `hasAlpha`. `control` reports the blocks encoded and stops the run, which
// then throws dxt::CompressCancelled. Throws what the compressor or the
// reader throws.
CompressedPreview MakeCompressedPreview(const RgbaView& picture, bool hasAlpha,
                                        const dxt::CompressControl& control = {});

}  // namespace texmill
