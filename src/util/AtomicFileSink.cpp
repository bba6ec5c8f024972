#include "util/AtomicFileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/CommandError.h"

namespace texmill {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a link leads to, so the rename replaces it and not the link.
std::string followLinks(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

thread_local LinkAtTarget threadLinks = LinkAtTarget::Follow;

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

LinkAtTargetScope::LinkAtTargetScope(LinkAtTarget links) : previous_(threadLinks) {
    threadLinks = links;
}

LinkAtTargetScope::~LinkAtTargetScope() {
    threadLinks = previous_;
}

LinkAtTarget LinkAtTargetScope::current() {
    return threadLinks;
}

AtomicFileSink::AtomicFileSink(const std::string& target, LinkAtTarget links) : target_(target) {
    if (target.empty()) {
        throw FileError("Cannot write a file without a name");
    }
    const bool follow = links == LinkAtTarget::Follow;
    const std::string destination = follow ? followLinks(target) : target;
    mode_t mode = 0666 & ~currentUmask();
    struct stat existing {};
    // A link that is replaced lends the new file neither its kind nor its
    // permissions.
    const int found =
        follow ? ::stat(destination.c_str(), &existing) : ::lstat(destination.c_str(), &existing);
    if (found == 0 && !S_ISLNK(existing.st_mode)) {
        if (!S_ISREG(existing.st_mode)) {
            throw FileError("Cannot write " + target + ": it exists and is not a regular file");
        }
        mode = existing.st_mode & 07777;
    }
    const std::string folder = folderOf(destination);
    std::string pattern = (folder == "/" ? "" : folder) + "/.texmill-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw FileError("Cannot write " + target + ": " + std::strerror(error));
    }
    temporary_ = name.data();
    if (::fchmod(fd_, mode) != 0) {
        fail("Cannot write", errno);
    }
    target_ = destination;
}

AtomicFileSink::~AtomicFileSink() {
    if (!committed_) {
        discard();
    }
}

void AtomicFileSink::deliver(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        throw FileError("Cannot write " + target_ + ": the file was already closed");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot write", errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void AtomicFileSink::commit() {
    flush();
    if (::fsync(fd_) != 0) {
        fail("Cannot write", errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail("Cannot write", errno);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail("Cannot replace", errno);
    }
    committed_ = true;
}

void AtomicFileSink::fail(const std::string& what, int error) {
    discard();
    throw FileError(what + " " + target_ + ": " + std::strerror(error));
}

void AtomicFileSink::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace texmill
