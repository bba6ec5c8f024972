/*
 * Keeps copies of outputs in a folder under hashed names and trims that folder to a byte limit. A
 * caller builds a key with KeyOf and passes it to fetch or store, which copy in opposite
 * directions through the same copyAtomically. No index is kept: evict learns sizes and ages from
 * the files themselves, so the modification time that fetch sets is the only record of use.
 * ParseByteSize stands apart and turns a written size into bytes.
 */
#include "cli/build/OutputCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "cli/build/ContentHash.h"
#include "util/InterruptCleanup.h"

namespace texmill {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporaryPrefix = ".tmp-";
// A temporary older than this belongs to a writer that died.
constexpr std::time_t kAbandonedSeconds = 3600;

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// A new file of a name no other writer uses, created with the usual 0666
// under the umask (mkstemp's private 0600 would make a shared cache
// unreadable to the other machines' users).
int createTemporary(const std::string& folder, std::string& path) {
    // The counter separates threads of one process. The random part helps where machines share the
    // folder, as their process ids can coincide.
    static std::atomic<unsigned> counter = 0;
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = (fs::path(folder) / kTemporaryPrefix).string() + std::to_string(::getpid()) + "-" +
               std::to_string(counter++) + "-" + std::to_string(random());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes open fail with EEXIST when the name is taken, and only that is worth
        // another name. Other errors, such as a missing folder, return at once.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Copies `from` to a new temporary in `folder` and renames it to `to`.
bool copyAtomically(const std::string& from, const std::string& folder, const std::string& to) {
    const FileDescriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (source.fd < 0) {
        return false;
    }
    std::string temporary;
    // The temporary lies in the target's own folder because rename cannot cross file systems.
    const FileDescriptor target{createTemporary(folder, temporary)};
    if (target.fd < 0) {
        return false;
    }
    InterruptCleanup cleanup = InterruptCleanup::file(temporary);
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(source.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            // A write may take only part of the buffer: if 40000 of 65536 bytes go out, the next
            // round writes the other 25536. An interrupted write returns -1, which counts as no
            // progress and is repeated.
            const ssize_t put = ::write(target.fd, buffer + done, std::size_t(got - done));
            ok = put > 0 || (put < 0 && errno == EINTR);
            done += std::max<ssize_t>(put, 0);
        }
        if (!ok) {
            break;
        }
    }
    // The order matters: the bytes are flushed before the rename, so the final name is not given
    // to data that may still be lost in a crash. Any failed step skips the rest and leads to the
    // unlink.
    ok = ok && ::fsync(target.fd) == 0 && ::rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace

OutputCache::OutputCache(std::string folder, std::uint64_t limitBytes)
    : folder_(std::move(folder)), limitBytes_(limitBytes) {}

std::string OutputCache::KeyOf(const std::string& inputHash, const std::string& options,
                               const std::string& release) {
    // The newlines keep neighbouring parts apart: options "ab" with release "c" and options "a"
    // with release "bc" would otherwise give the same text.
    return HashOfText(inputHash + '\n' + options + '\n' + release);
}

std::string OutputCache::entryPath(const std::string& key) const {
    // A key starting with "3f" goes to the subfolder 3f under its full name. The key needs at
    // least one character, or substr(0, 2) gives an empty subfolder name; KeyOf gives 32.
    return (fs::path(folder_) / key.substr(0, 2) / key).string();
}

bool OutputCache::fetch(const std::string& key, const std::string& output) const {
    const std::string entry = entryPath(key);
    if (!StampOf(entry)) {
        return false;
    }
    const std::string folder = fs::path(output).parent_path().string();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (!copyAtomically(entry, folder.empty() ? "." : folder, output)) {
        return false;
    }
    // The hit makes the entry the most recently used.
    ::utimensat(AT_FDCWD, entry.c_str(), nullptr, 0);
    return true;
}

bool OutputCache::store(const std::string& key, const std::string& output) const {
    const std::string entry = entryPath(key);
    std::error_code error;
    // An existing subfolder is no error, so several writers may reach this at once.
    fs::create_directories(fs::path(entry).parent_path(), error);
    return !error && copyAtomically(output, fs::path(entry).parent_path().string(), entry);
}

void OutputCache::evict() const {
    struct Entry {
        std::string path;
        std::uint64_t size;
        std::int64_t used;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    const std::int64_t now = std::int64_t(std::time(nullptr));
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end;
         it.increment(error)) {
        const std::string path = it->path().string();
        const std::optional<FileStamp> stamp = StampOf(path);
        // StampOf gives nothing for folders, so the subfolders drop out here, as do files removed
        // since they were listed.
        if (!stamp) {
            continue;
        }
        const std::int64_t seconds = stamp->modifiedNs / 1'000'000'000;
        if (it->path().filename().string().starts_with(kTemporaryPrefix)) {
            // A live writer keeps renewing its file's modification time, so a young temporary is
            // left alone. Temporaries do not count towards the total.
            if (now - seconds > kAbandonedSeconds) {
                ::unlink(path.c_str());
            }
            continue;
        }
        entries.push_back({path, stamp->size, stamp->modifiedNs});
        total += stamp->size;
    }
    if (total <= limitBytes_) {
        return;
    }
    // Oldest use first. With a limit of 100 and entries of 60, 50 and 30 in that order, the total
    // of 140 falls to 80 after the first removal and the loop stops.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& entry : entries) {
        if (total <= limitBytes_) {
            break;
        }
        // Another run may have removed it first; the space is free either way.
        ::unlink(entry.path.c_str());
        total -= entry.size;
    }
}

std::optional<std::uint64_t> ParseByteSize(const std::string& text) {
    struct Unit {
        const char* suffix;
        double factor;
    };
    // The empty suffix matches any text and so has to come last; before the others it would take
    // "512M" and reject it for its M.
    static constexpr Unit kUnits[] = {{"KiB", 1024.0}, {"MiB", 1048576.0}, {"GiB", 1073741824.0},
                                      {"K", 1024.0},   {"M", 1048576.0},   {"G", 1073741824.0},
                                      {"", 1.0}};
    // For "1.5GiB" the third unit matches and leaves "1.5", which gives 1610612736. A suffix with
    // no number before it, such as "G", falls through to the empty unit and is rejected there.
    for (const Unit& unit : kUnits) {
        const std::string suffix = unit.suffix;
        if (text.size() <= suffix.size() || !text.ends_with(suffix)) {
            continue;
        }
        const std::string number = text.substr(0, text.size() - suffix.size());
        // strtod alone would also take signs, blanks, exponents, hex and "inf".
        if (number.find_first_not_of("0123456789.") != std::string::npos) {
            return std::nullopt;
        }
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        // Catches what the character check lets through, such as "1.2.3", where strtod stops at
        // the second dot.
        if (end != number.c_str() + number.size() || !std::isfinite(value) || value <= 0) {
            return std::nullopt;
        }
        return std::uint64_t(value * unit.factor);
    }
    return std::nullopt;
}

}  // namespace texmill
