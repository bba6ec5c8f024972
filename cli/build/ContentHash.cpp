/*
 * Reads a file's identity from stat and hashes bytes with XXH3-128. HashOfFile streams the file
 * through a fixed buffer while HashOfText hashes in one call, but both end in hexOf, so equal
 * bytes give equal strings by either way. Failures to open, read or stat come back as nullopt and
 * not as exceptions.
 */
#include "cli/build/ContentHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace texmill {

namespace {

std::string hexOf(const XXH128_hash_t& hash) {
    // Two 64-bit halves of 16 digits each, plus the terminating null. The zero padding keeps the
    // length at 32 even when a half is small.
    std::array<char, 33> text{};
    std::snprintf(text.data(), text.size(), "%016llx%016llx",
                  static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return text.data();
}

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return stamp;
}

std::optional<std::string> HashOfFile(const std::string& path) {
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return std::nullopt;
    }
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr) {
        return std::nullopt;
    }
    XXH3_128bits_reset(state);
    std::array<unsigned char, 1 << 16> buffer{};
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer.data(), buffer.size());
        // A signal may interrupt the read before it delivers anything; that is no error, so it is
        // tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        XXH3_128bits_update(state, buffer.data(), static_cast<std::size_t>(got));
    }
    const XXH128_hash_t hash = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    // Checked only after the state is freed, so a failed read does not leak it. The hash of a
    // partly read file is dropped.
    if (failed) {
        return std::nullopt;
    }
    return hexOf(hash);
}

std::string HashOfText(std::string_view text) {
    return hexOf(XXH3_128bits(text.data(), text.size()));
}

}  // namespace texmill
