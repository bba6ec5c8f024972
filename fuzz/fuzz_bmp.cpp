// Feeds arbitrary bytes to the BMP header checks as a whole file, once as an
// image and once as a mask. The current image's sides for the mask come from
// the input's last two bytes (each a power of two from 8 to 2048 or another
// small value), so that mismatches and matches are both reached. A header
// that passes is checked for pixel rows inside the input, and a run-length
// stream is walked; the pixels themselves are Qt's to decode and are not
// fuzzed here. Only a refusal is an
// expected outcome; any other exception escapes and crashes the target.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "codecs/formats/BmpLayout.h"
#include "util/DecodeError.h"

namespace {

int sideFrom(std::uint8_t byte) {
    // 0..8 give the import sides 8..2048; the rest a side no import takes.
    return byte % 16 <= 8 ? 8 << (byte % 16) : byte;
}

void checkAs(std::span<const std::uint8_t> input, texmill::BmpLayer layer, int width, int height) {
    const auto head = input.first(std::min(input.size(), texmill::bmp::kHeadBytes));
    try {
        const texmill::BmpHeader header =
            texmill::CheckBmpHeader(head, input.size(), layer, width, height);
        if (header.runLength()) {
            texmill::CheckRunLengthRows(input, header);
        } else if (header.pixelStart +
                       header.rowStride * static_cast<std::uint64_t>(header.height) >
                   input.size()) {
            std::abort();
        }
    } catch (const texmill::DecodeError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const int width = size >= 2 ? sideFrom(data[size - 2]) : 8;
    const int height = size >= 1 ? sideFrom(data[size - 1]) : 8;
    checkAs(input, texmill::BmpLayer::Image, width, height);
    checkAs(input, texmill::BmpLayer::Mask, width, height);
    return 0;
}
