/*
 * Walks a relative path one component at a time, holding an open descriptor of the folder reached
 * so far and resolving the next name against it. Each step makes the folder if asked, opens it
 * without following a link, and then lets go of its parent. The first step that fails ends the
 * walk with a FolderProblem, whose text turns the kind, path and errno into a message. Folders
 * made before the failure stay.
 */
#include "util/FoldersBelow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace texmill {

namespace {

// Owns one descriptor and closes it on every return path of the walk; a negative value means none
// is held.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string joined(const std::string& base, const std::string& name) {
    return base.empty() || base.back() == '/' ? base + name : base + "/" + name;
}

}  // namespace

std::string FolderProblem::text() const {
    switch (kind) {
        case Kind::Link:
            return "folder " + folder + " is a symbolic link, which is not written through";
        case Kind::NotFolder:
            return "folder " + folder + " cannot be made: a file of that name is in the way";
        case Kind::System:
            break;
    }
    return "folder " + folder + " cannot be made: " + std::strerror(error);
}

std::optional<FolderProblem> CheckFoldersBelow(const std::string& base, const std::string& relative,
                                               MissingFolders missing) {
    Descriptor folder(
        ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        return FolderProblem{FolderProblem::Kind::System, base, errno};
    }
    std::string reached = base;
    std::size_t from = 0;
    while (from < relative.size()) {
        std::size_t end = relative.find('/', from);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string name = relative.substr(from, end - from);
        from = end + 1;
        // Doubled, leading and trailing slashes give empty names, so "a//b/" walks just "a" and
        // "b".
        if (name.empty()) {
            continue;
        }
        reached = joined(reached, name);
        // EEXIST is no failure: the name may have been there before or been made by another
        // process meanwhile. Whether it is a folder is settled by the open below.
        if (missing == MissingFolders::Make && ::mkdirat(folder.get(), name.c_str(), 0777) != 0 &&
            errno != EEXIST) {
            return FolderProblem{FolderProblem::Kind::System, reached, errno};
        }
        // O_NOFOLLOW guards just the last component of a path, which is why a single name is
        // opened relative to the held folder.
        const int next =
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Saved first because fstatat may overwrite errno. The open has already failed; the
            // lookup merely finds the more telling reason, a link or a non-folder.
            const int error = errno;
            struct stat info {};
            if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(info.st_mode)) {
                    return FolderProblem{FolderProblem::Kind::Link, reached, 0};
                }
                if (!S_ISDIR(info.st_mode)) {
                    return FolderProblem{FolderProblem::Kind::NotFolder, reached, 0};
                }
            }
            return FolderProblem{FolderProblem::Kind::System, reached, error};
        }
        // The parent is closed once its child is open, so the depth of the path does not add up
        // open descriptors.
        folder.reset(next);
    }
    return std::nullopt;
}

}  // namespace texmill
