#include "util/StagedFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/CommandError.h"

namespace texmill {

namespace {

std::string suffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[6] = {};
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
        // O_EXCL settles a clash; the pid keeps runs apart.
        const auto pid = static_cast<unsigned>(::getpid());
        std::memcpy(noise, &pid, sizeof pid);
    }
    std::string letters;
    for (const unsigned char byte : noise) {
        // The 1 taken off leaves out the string's closing zero, so 62 letters are in play: byte 61
        // gives '9' and byte 62 starts again at 'a'.
        letters += kLetters[byte % (sizeof kLetters - 1)];
    }
    return letters;
}

}  // namespace

StagedFiles::~StagedFiles() {
    for (Staged& file : staged_) {
        ::unlink(file.hidden.c_str());
    }
}

std::string StagedFiles::stage(const std::string& target) {
    // Found now rather than at the commit, when earlier files of the set
    // would already be in place.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        throw FileError("Cannot write " + target + ": it exists and is not a regular file");
    }
    const std::size_t slash = target.rfind('/');
    // The slash stays with the folder: "a/b.dds" splits into "a/" and "b.dds". The hidden file
    // must share the target's folder because rename() cannot cross file systems.
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = folder + ".texmill-" + name + "-" + suffix();
        // Made and registered for removal by an interrupt as one step.
        const InterruptDeferral making;
        // O_EXCL refuses a name that is already taken, so no other file is opened or emptied;
        // EEXIST leads to another attempt, while a different error ends the search.
        const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            InterruptCleanup cleanup = InterruptCleanup::file(hidden);
            staged_.push_back({target, hidden, std::move(cleanup)});
            return staged_.back().hidden;
        }
        if (errno != EEXIST) {
            throw FileError("Cannot write " + target + ": " + std::strerror(errno));
        }
    }
    throw FileError("Cannot write " + target + ": no free temporary name beside it");
}

void StagedFiles::commit() {
    for (Staged& file : staged_) {
        if (::rename(file.hidden.c_str(), file.target.c_str()) != 0) {
            throw FileError("Cannot replace " + file.target + ": " + std::strerror(errno));
        }
        // Released only after the rename, so an interrupt before it still removes the hidden file.
        file.hidden.clear();
        file.cleanup.release();
    }
    staged_.clear();
}

}  // namespace texmill
