// The input file handle of a command: opened read-only on a regular file
// only (a FIFO or device named like a texture must never block or stream
// forever), read sequentially, closed when the object goes away.
#pragma once

#include <string>

#include "util/ByteSource.h"

namespace texmill {

class InputFile final : public ByteSource {
public:
    // Throws CommandError naming the file when it cannot be opened or is not
    // a regular file.
    explicit InputFile(const std::string& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t size() const override { return size_; }
    std::uint64_t position() const override { return position_; }
    void seek(std::uint64_t offset) override;
    std::size_t read(std::span<std::uint8_t> out) override;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// True when `path` names an existing regular file (following links).
bool isRegularFile(const std::string& path);

}  // namespace texmill
