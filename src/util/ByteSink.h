// The output side beside ByteSource: a buffered, byte-granular write handle
// with little-endian writers. Writers of every format see only this, so the
// same writer fills a file, a test's byte vector or a benchmark's buffer.
// Bytes reach the destination in the order written; a failed delivery
// throws CommandError and nothing after it is delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace texmill {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void writeU8(std::uint8_t value) {
        if (used_ == capacity_) {
            flush();
        }
        buffer_[used_++] = value;
    }
    void writeU16(std::uint16_t value) {
        writeU8(static_cast<std::uint8_t>(value));
        writeU8(static_cast<std::uint8_t>(value >> 8));
    }
    void writeU32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            writeU8(static_cast<std::uint8_t>(value >> shift));
        }
    }
    void write(std::span<const std::uint8_t> bytes);

    // Hands everything buffered to the destination.
    void flush();
    // Bytes written so far, buffered or delivered.
    std::uint64_t bytesWritten() const { return delivered_ + used_; }

protected:
    explicit ByteSink(std::size_t capacity = 64 * 1024);
    // Puts `bytes` at the destination, all of them, or throws CommandError.
    virtual void deliver(std::span<const std::uint8_t> bytes) = 0;

private:
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::uint64_t delivered_ = 0;
};

// Collects everything in memory; for tests and for data assembled before it
// is stored.
class MemorySink final : public ByteSink {
public:
    MemorySink() : ByteSink(4096) {}

    // Everything written, flushed first.
    const std::vector<std::uint8_t>& bytes() {
        flush();
        return bytes_;
    }

private:
    void deliver(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace texmill
