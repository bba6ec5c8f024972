/*
 * Repeats the read until the buffer is full, since one call may deliver less than was asked for.
 */
#include "util/SourceReading.h"

namespace texmill {

std::size_t ReadAvailable(ByteSource& source, std::span<std::uint8_t> out) {
    std::size_t total = 0;
    while (total < out.size()) {
        const std::size_t got = source.read(out.subspan(total));
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

}  // namespace texmill
