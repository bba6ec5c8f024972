// The file under check: its size, taken once before anything is read, and
// reads that stop at the file's end, so a finding can say how many bytes
// are there rather than fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/ByteSource.h"

namespace texmill {

class CheckedFile {
public:
    explicit CheckedFile(ByteSource& file) : file_(file), size_(file.size()) {}

    ByteSource& source() { return file_; }
    std::uint64_t size() const { return size_; }

    // The bytes from `offset` to the end of the file; 0 beyond it.
    std::uint64_t remainingAt(std::uint64_t offset) const {
        return offset < size_ ? size_ - offset : 0;
    }

    // Up to `count` bytes at `offset`; the caller keeps `count` within the
    // file and within the packed limit.
    std::vector<std::uint8_t> readAt(std::uint64_t offset, std::size_t count);

private:
    ByteSource& file_;
    const std::uint64_t size_;
};

}  // namespace texmill
