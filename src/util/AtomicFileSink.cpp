/*
 * Replaces a file in one step: bytes go to a hidden temporary file beside the target, and commit
 * syncs, closes and renames it over the target. If the folder refuses a temporary but the existing
 * file can be opened, the bytes are gathered in memory and written over that file at commit. Until
 * commit the target keeps its old contents on both routes. Failed writes and commits go through
 * fail, which discards the work and throws; a sink destroyed without a commit discards it too.
 */
#include "util/AtomicFileSink.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "util/CommandError.h"

namespace texmill {

namespace {

// Gives a/b.ptx the folder a, b.ptx the current folder and /b.ptx the root. The temporary must
// share the target's folder because rename cannot cross file systems.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a link leads to, so the rename replaces it and not the link.
std::string followLinks(const std::string& path) {
    // lstat looks at the link itself; stat would report the file behind it and the test for a link
    // would never hold.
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

// Each thread starts with Follow, and a LinkAtTargetScope changes only the thread it lives in.
thread_local LinkAtTarget threadLinks = LinkAtTarget::Follow;

std::string randomSuffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[8] = {};
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
        // Only uniqueness matters; O_EXCL settles a clash.
        const unsigned long mix =
            static_cast<unsigned long>(::getpid()) ^ reinterpret_cast<unsigned long>(&noise);
        std::memcpy(noise, &mix, sizeof mix < sizeof noise ? sizeof mix : sizeof noise);
    }
    std::string suffix;
    for (const unsigned char byte : noise) {
        // sizeof counts the closing zero, so one is taken off to leave 62 letters. A byte of 200
        // gives 200 % 62 = 14, the letter o.
        suffix += kLetters[byte % (sizeof kLetters - 1)];
    }
    return suffix;
}

// A new hidden file in `folder`, created 0666 so the kernel applies the
// umask; -1 with errno set when the folder refuses it.
int createTemporary(const std::string& folder, std::string& name) {
    // The root is special-cased so that the name starts with one slash, not two.
    const std::string stem = (folder == "/" ? "" : folder) + "/.texmill-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + randomSuffix();
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name clash is worth another suffix; other errors go straight back to the caller.
        // After 100 clashes errno is still EEXIST.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Only these permission errors lead to writing in place; a full disk, for instance, is reported as
// it is.
bool folderRefused(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

// Scopes nest: each remembers the setting it found and puts it back, so they must end in reverse
// order on the thread that made them.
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
    struct stat existing {};
    // A link that is replaced lends the new file neither its kind nor its
    // permissions.
    const int found =
        follow ? ::stat(destination.c_str(), &existing) : ::lstat(destination.c_str(), &existing);
    // False for a link that is to be replaced, which skips both the kind check and the copying of
    // permissions below.
    const bool exists = found == 0 && !S_ISLNK(existing.st_mode);
    if (exists && !S_ISREG(existing.st_mode)) {
        throw FileError("Cannot write " + target + ": it exists and is not a regular file");
    }
    std::string name;
    fd_ = createTemporary(folderOf(destination), name);
    if (fd_ < 0) {
        // Saved at once, because the second open overwrites errno and the message should give the
        // folder's refusal.
        const int error = errno;
        if (exists && folderRefused(error)) {
            // Never through a link: a link at the target was resolved above
            // when it is to be followed.
            fd_ = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd_ >= 0) {
                // The file was opened without O_TRUNC, so its old contents remain until commit.
                inPlace_ = true;
                target_ = destination;
                return;
            }
        }
        throw FileError("Cannot write " + target + ": " + std::strerror(error));
    }
    temporary_ = name;
    // Registered so that an interrupt can remove the temporary, which no destructor might get to
    // do.
    cleanup_ = InterruptCleanup::file(temporary_);
    target_ = destination;
    if (exists) {
        // The temporary was created under the umask, so a target of mode 0600 would otherwise come
        // back as 0644 under umask 022. A throwing constructor never reaches its destructor, so
        // fail has to do the tidying.
        if (::fchmod(fd_, existing.st_mode & 07777) != 0) {
            fail("Cannot write", errno);
        }
    }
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
    if (inPlace_) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the
        // remaining 6.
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

// flush comes first so that buffered bytes still reach deliver. The sync precedes the rename, so
// the target's name never leads to data that was not yet on disk.
void AtomicFileSink::commit() {
    flush();
    if (inPlace_) {
        commitInPlace();
        return;
    }
    if (::fsync(fd_) != 0) {
        fail("Cannot write", errno);
    }
    const int fd = fd_;
    // Cleared before close: Linux releases the descriptor even when close fails, and discard must
    // not close the number a second time.
    fd_ = -1;
    if (::close(fd) != 0) {
        fail("Cannot write", errno);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail("Cannot replace", errno);
    }
    // After the rename the temporary name is gone, so the interrupt cleanup has nothing left to
    // remove.
    cleanup_.release();
    committed_ = true;
}

void AtomicFileSink::commitInPlace() {
    const auto size = static_cast<off_t>(pending_.size());
    // Room first: a disk too full for the new bytes leaves the file as it was.
    if (size > 0 && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP) {
        fail("Cannot write", errno);
    }
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t wrote =
            ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(done));
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot write", errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Cuts off the old tail: 60 new bytes over a file of 100 would otherwise leave 40 old ones
    // behind.
    if (::ftruncate(fd_, size) != 0 || ::fsync(fd_) != 0) {
        fail("Cannot write", errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail("Cannot write", errno);
    }
    committed_ = true;
}

// Takes the error as an argument because the close and unlink in discard may change errno.
void AtomicFileSink::fail(const std::string& what, int error) {
    discard();
    throw FileError(what + " " + target_ + ": " + std::strerror(error));
}

// Can run twice, from fail and then the destructor, since it resets what it has released. In place
// temporary_ is empty, so the target itself is not unlinked.
void AtomicFileSink::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    cleanup_.release();
    pending_.clear();
}

}  // namespace texmill
