// A fixed work buffer allocated once for the run (its pages committed as
// they are first used, ZeroedBytes.h). Every access names the
// range it needs and is checked against the buffer's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/ZeroedBytes.h"

namespace texmill {

class ByteBuffer {
public:
    static constexpr std::size_t kWorkspaceSize = 16u * 1024 * 1024;

    explicit ByteBuffer(std::size_t size);
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::size_t size() const { return size_; }
    // Throws CommandError when [position, position + count) is not inside.
    std::span<std::uint8_t> span(std::size_t position, std::size_t count);
    std::span<const std::uint8_t> span(std::size_t position, std::size_t count) const;

private:
    void check(std::size_t position, std::size_t count) const;

    std::size_t size_;
    ZeroedBytes bytes_;
};

}  // namespace texmill
