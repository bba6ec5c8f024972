// What a build step knows of a file without trusting its times: a stamp
// from one stat (size, modification time to the nanosecond, device and
// inode) and the XXH3-128 hash of its bytes. A file whose stamp matches
// the one recorded is taken as unchanged and never read again; only a
// changed stamp costs a read, so a checkout that only touches times costs
// one hash per file, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace texmill {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file (links followed), or nullopt when there is
// none at `path`.
std::optional<FileStamp> StampOf(const std::string& path);

// 32 lower-case hex digits of the XXH3-128 hash of the file's bytes, or
// nullopt when it cannot be read.
std::optional<std::string> HashOfFile(const std::string& path);

// The same hash of a text, for keys made of several parts.
std::string HashOfText(std::string_view text);

}  // namespace texmill
