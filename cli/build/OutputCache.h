// Outputs kept by what made them, for machines that share a folder: an
// entry's name is the hash of the input's content hash, the options that
// shape the output and the release, so the same request made anywhere
// finds it. An entry is written to a temporary name inside the cache and
// renamed into place, so two writers at once never leave half a file and
// the last rename simply wins with the same bytes. Entries live in 256
// subfolders by their first two hex digits. Each hit touches its entry's
// modification time, which is what least-recently-used eviction sorts by
// (access times are often not kept on network folders); eviction runs
// after a batch and removes the oldest entries until the cache fits its
// size again, and leftover temporaries of writers that died.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace texmill {

inline constexpr std::uint64_t kDefaultCacheBytes = std::uint64_t(1) << 30;

class OutputCache {
public:
    OutputCache(std::string folder, std::uint64_t limitBytes);

    // The key of an output made from `inputHash` with `options` by `release`.
    static std::string KeyOf(const std::string& inputHash, const std::string& options,
                             const std::string& release);

    // Copies the entry to `output` (through a temporary beside it and a
    // rename) and touches it; false when there is no such entry or the copy
    // failed, which leaves `output` as it was.
    bool fetch(const std::string& key, const std::string& output) const;
    // Stores a copy of `output` as the entry; a failure to store is no
    // failure of the conversion and only returns false.
    bool store(const std::string& key, const std::string& output) const;
    // Removes the least recently used entries until the cache fits.
    void evict() const;

    const std::string& folder() const { return folder_; }

private:
    std::string entryPath(const std::string& key) const;

    std::string folder_;
    std::uint64_t limitBytes_;
};

// Parses a size such as 1073741824, 512M, 1G or 1.5GiB; nullopt when it is
// not one.
std::optional<std::uint64_t> ParseByteSize(const std::string& text);

}  // namespace texmill
