/*
 * Writes one level's record and bytes; the whole LZSS stream is built first, because its length
 * precedes it and decides whether it is used, a stream of equal length losing to the plain bytes.
 */
#include "codecs/PtxLevelWrite.h"

#include <vector>

#include "codecs/formats/LzssPack.h"

namespace texmill {

void WritePtxLevel(std::span<const std::uint8_t> payload, PtxPacking packing, ByteSink& sink) {
    sink.writeU32(static_cast<std::uint32_t>(payload.size()));
    if (packing == PtxPacking::Packed) {
        const std::vector<std::uint8_t> stream = PackLzss(payload);
        if (stream.size() < payload.size()) {
            sink.writeU32(static_cast<std::uint32_t>(stream.size()));
            sink.write(stream);
            return;
        }
    }
    sink.writeU32(0);
    sink.write(payload);
}

}  // namespace texmill
