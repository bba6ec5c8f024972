// What a texmill_texture handle holds: where the file's bytes are (a copy of
// the caller's memory, or the path of a file, read again for each decode so
// that a handle costs no more than its header), and what opening found. A
// file the library opens is a file `texmill-cli info` describes and a file
// it refuses is refused with the same words. Opening reads no level data
// where the container tells where each level lies: the header and the
// level records say how many levels the reading of every level
// (ReadPolicy::EveryLevel) would take, and only a packed first level's
// stream is walked, since texmill-cli refuses one that unpacks short. A
// decode reads and unpacks its level alone; a later level's stream that
// unpacks short is refused then, in the words of the reading of every
// level.
//
// A handle is never changed after it is opened; each decode reads into
// memory of its own and the caller's buffer, so threads may share handles.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/TextureLevels.h"
#include "codecs/blocks/LevelDecode.h"
#include "texmill/texmill.h"

namespace texmill::library {

// The header facts of a texture as opened.
struct OpenedTexture {
    // The first level as the viewer reads it (its `bytes` left empty).
    TextureLevels viewer;
    // How many levels decode: the chain when every level reads, else 1.
    int levelsReadable = 1;
};

// Where a level's R, G, B, A rows go.
struct RgbaTarget {
    std::uint8_t* rgba = nullptr;
    std::size_t stride = 0;
};

}  // namespace texmill::library

struct texmill_texture {
    // Reads `path` (a file) or `bytes` (memory) and describes it; throws
    // what the readers throw.
    static texmill_texture* OpenFile(const std::string& path);
    static texmill_texture* OpenMemory(std::span<const std::uint8_t> bytes);

    const texmill::library::OpenedTexture& opened() const { return opened_; }
    // "path: " before a message about this file, as texmill-cli says it;
    // empty for memory.
    const std::string& path() const { return path_; }

    // Decodes level `level` (already checked to be readable) into `target`.
    void decode(int level, texmill::BlockReading reading,
                const texmill::library::RgbaTarget& target) const;

private:
    std::string path_;
    std::vector<std::uint8_t> bytes_;
    texmill::library::OpenedTexture opened_;
};
