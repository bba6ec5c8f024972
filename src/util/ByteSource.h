// A sequential, byte-granular read handle. The readers see files only
// through this, so the same reader runs on a file, a test's byte vector or a
// fuzzer's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace texmill {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Total length in bytes, known before anything is read, so readers can
    // check that a file holds what its header promises before touching state.
    virtual std::uint64_t size() const = 0;
    virtual std::uint64_t position() const = 0;
    virtual void seek(std::uint64_t offset) = 0;
    // Reads up to out.size() bytes at the current position and returns how
    // many arrived; fewer only at the end of the data.
    virtual std::size_t read(std::span<std::uint8_t> out) = 0;

    std::uint64_t remaining() const {
        const std::uint64_t length = size();
        const std::uint64_t at = position();
        return at < length ? length - at : 0;
    }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint64_t size() const override { return bytes_.size(); }
    std::uint64_t position() const override { return position_; }
    void seek(std::uint64_t offset) override { position_ = offset; }
    std::size_t read(std::span<std::uint8_t> out) override;

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace texmill
