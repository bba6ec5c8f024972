/*
 * Compresses a picture into memory, reads the result back through ChainLevels and decodes level 0
 * twice, once for each block reading. Both decodings are compared with the original picture; only
 * the first one's pixels stay in the preview, along with the levels object itself.
 */
#include "workspace/CompressedPreview.h"

#include <algorithm>

#include "nvdxt/Compressor.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"

namespace texmill {

CompressedPreview MakeCompressedPreview(const RgbaView& picture, bool hasAlpha,
                                        const dxt::CompressControl& control) {
    dxt::RgbaImage input(picture.width, picture.height);
    // The compressor consumes its input, so it gets a copy and `picture` stays available for the
    // comparisons. `picture.rgba` must hold at least as many bytes as `input.rgba`.
    std::copy_n(picture.rgba.begin(), input.rgba.size(), input.rgba.begin());
    MemorySink sink;
    dxt::CompressPicture(std::move(input), dxt::EncodeOptions{}, dxt::kEncodeThreads, sink,
                         control);

    MemorySource dds(sink.bytes());
    CompressedPreview preview;
    preview.blocks = std::make_shared<ChainLevels>(dds);
    preview.width = picture.width;
    preview.height = picture.height;
    preview.rgba = preview.blocks->decode(0, BlockReading::Texmill);
    preview.distance =
        ComparePictures(picture, {preview.width, preview.height, preview.rgba}, hasAlpha);
    const std::vector<std::uint8_t> standard = preview.blocks->decode(0, BlockReading::Standard);
    preview.standardDistance =
        ComparePictures(picture, {preview.width, preview.height, standard}, hasAlpha);
    return preview;
}

}  // namespace texmill
