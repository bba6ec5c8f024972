/*
 * Writes a header for the format, the top level's sides and the level count, then appends each
 * level's blocks in the order given, with nothing between them.
 */
#include "nvdxt/DdsWriter.h"

#include "codecs/formats/DdsHeader.h"

namespace texmill::dxt {

void WriteDxtDds(BlockFormat format, int width, int height,
                 std::span<const std::vector<std::uint8_t>> levels, ByteSink& sink) {
    WriteDdsHeader(format == BlockFormat::Dxt1 ? PixelFormat::Dxt1 : PixelFormat::Dxt5, width,
                   height, static_cast<int>(levels.size()), sink);
    for (const std::vector<std::uint8_t>& level : levels) {
        sink.write(level);
    }
}

}  // namespace texmill::dxt
