#include "util/ByteSink.h"

#include <cstring>

namespace texmill {

ByteSink::ByteSink(std::size_t capacity)
    : buffer_(std::make_unique<std::uint8_t[]>(capacity)), capacity_(capacity) {}

void ByteSink::write(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > capacity_ - used_) {
        flush();
        // Large blocks go straight through instead of being copied twice.
        if (bytes.size() >= capacity_) {
            deliver(bytes);
            delivered_ += bytes.size();
            return;
        }
    }
    if (!bytes.empty()) {
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
}

void ByteSink::flush() {
    if (used_ == 0) {
        return;
    }
    const std::size_t count = used_;
    // Emptied first: a destination that fails must not be handed the same
    // bytes again by a later flush.
    used_ = 0;
    deliver(std::span<const std::uint8_t>(buffer_.get(), count));
    delivered_ += count;
}

}  // namespace texmill
