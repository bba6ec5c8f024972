#include "nvdxt/DdsWriter.h"

namespace texmill::dxt {

void WriteDxtDds(BlockFormat format, int width, int height,
                 std::span<const std::vector<std::uint8_t>> levels, ByteSink& sink) {
    using namespace dds_out;
    sink.writeU32(kMagic);
    sink.writeU32(kHeaderSize);
    sink.writeU32(kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | kFlagMipMapCount |
                  kFlagLinearSize);
    sink.writeU32(static_cast<std::uint32_t>(height));
    sink.writeU32(static_cast<std::uint32_t>(width));
    sink.writeU32(levels.empty() ? 0 : static_cast<std::uint32_t>(levels.front().size()));
    sink.writeU32(0);  // depth
    sink.writeU32(static_cast<std::uint32_t>(levels.size()));
    for (int i = 0; i < 11; ++i) {
        sink.writeU32(0);  // reserved
    }
    sink.writeU32(kPixelFormatSize);
    sink.writeU32(kPixelFourCC);
    sink.writeU32(format == BlockFormat::Dxt1 ? kFourCCDxt1 : kFourCCDxt5);
    for (int i = 0; i < 5; ++i) {
        sink.writeU32(0);  // bit count and the four masks
    }
    sink.writeU32(kCapsTexture | kCapsMipMap | kCapsComplex);
    for (int i = 0; i < 4; ++i) {
        sink.writeU32(0);  // caps 2 to 4, reserved
    }
    for (const std::vector<std::uint8_t>& level : levels) {
        sink.write(level);
    }
}

}  // namespace texmill::dxt
