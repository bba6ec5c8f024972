/*
 * Copies bytes out of a borrowed span and moves a cursor forward, so successive reads walk through
 * the memory in order.
 */
#include "util/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace texmill {

std::size_t MemorySource::read(std::span<std::uint8_t> out) {
    // seek stores an offset unchecked; stopping here keeps the subtraction below from wrapping
    // when the position lies past the end.
    if (position_ >= bytes_.size()) {
        return 0;
    }
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - position_));
    if (count > 0) {
        std::memcpy(out.data(), bytes_.data() + position_, count);
    }
    position_ += count;
    return count;
}

}  // namespace texmill
