// Zeroed memory for the store's large buffers, from calloc: a fresh block
// of that size comes straight from the system as pages it commits only
// when they are first touched, so a 2049 x 2049 grid or a 16 MiB work
// buffer costs what the image actually uses of it, and nothing is spent
// clearing memory the system hands over cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace texmill {

struct FreeBytes {
    void operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }
};

using ZeroedBytes = std::unique_ptr<std::uint8_t[], FreeBytes>;

// Throws std::bad_alloc when the memory is not there.
inline ZeroedBytes AllocateZeroed(std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (bytes == nullptr) {
        throw std::bad_alloc();
    }
    return ZeroedBytes(bytes);
}

}  // namespace texmill
