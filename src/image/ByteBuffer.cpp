/*
 * Hands out views into one zeroed allocation, each range passing check before a pointer is formed.
 * The views own nothing, so they must not outlive the buffer.
 */
#include "image/ByteBuffer.h"

#include <string>

#include "util/CommandError.h"

namespace texmill {

ByteBuffer::ByteBuffer(std::size_t size) : size_(size), bytes_(AllocateZeroed(size)) {}

void ByteBuffer::check(std::size_t position, std::size_t count) const {
    // Comparing count with the bytes left avoids overflow: of 16 bytes, position 12 allows 4 and
    // position 16 only 0.
    if (position > size_ || count > size_ - position) {
        throw CommandError("Buffer range out of bounds: " + std::to_string(count) +
                           " bytes at position " + std::to_string(position) + " of " +
                           std::to_string(size_));
    }
}

std::span<std::uint8_t> ByteBuffer::span(std::size_t position, std::size_t count) {
    check(position, count);
    return {bytes_.get() + position, count};
}

std::span<const std::uint8_t> ByteBuffer::span(std::size_t position, std::size_t count) const {
    check(position, count);
    return {bytes_.get() + position, count};
}

}  // namespace texmill
