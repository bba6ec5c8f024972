/*
 * Wraps a POSIX descriptor as a byte source. The constructor opens the file, accepts it if it is
 * regular and records its size once; seek and read then move the descriptor's offset and position_
 * together. System call failures become a FileError with the path and the errno text.
 */
#include "util/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/CommandError.h"

namespace texmill {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw FileError(what + " " + path + ": " + std::strerror(error));
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    // O_NONBLOCK so that opening a FIFO returns at once instead of waiting for
    // a writer; the regular-file test below then refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        fail("Cannot open", path, errno);
    }
    // Examining the open descriptor, not the path, ensures that the file checked is the one that
    // will be read.
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // A constructor that throws never runs its destructor, so the descriptor is closed by
        // hand, after errno is saved from being changed by close.
        const int error = errno;
        ::close(fd_);
        fail("Cannot examine", path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw FileError("Cannot open " + path + ": not a regular file");
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

InputFile::~InputFile() {
    ::close(fd_);
}

void InputFile::seek(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        fail("Cannot seek in", path_, errno);
    }
    position_ = offset;
}

std::size_t InputFile::read(std::span<std::uint8_t> out) {
    std::size_t total = 0;
    // One read call may return less than asked before the end, so the loop goes on until the span
    // is full or a call returns 0. A signal that interrupts a call just repeats it.
    while (total < out.size()) {
        const ssize_t got = ::read(fd_, out.data() + total, out.size() - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot read", path_, errno);
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    position_ += total;
    return total;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace texmill
