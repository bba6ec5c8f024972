// Feeds arbitrary bytes to libtexmill's C interface as a texture in memory:
// open, describe, pick a level for a few thumbnail sizes, and decode every
// level the library calls readable in both readings. Opening may refuse,
// with a status and a message; once a texture opens, every readable level
// must decode, so a decode that fails is a finding (the target traps), as
// is a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "texmill/texmill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    texmill_texture* texture = nullptr;
    texmill_error error{};
    if (texmill_open_memory(data, size, &texture, &error) != TEXMILL_OK) {
        if (texture != nullptr || error.status == TEXMILL_OK || std::strlen(error.message) == 0) {
            __builtin_trap();
        }
        return 0;
    }
    texmill_info info{};
    if (texmill_get_info(texture, &info) != TEXMILL_OK || info.levels_readable < 1) {
        __builtin_trap();
    }
    for (const int side : {1, 32, 256, 4096}) {
        const int level = texmill_level_for_size(texture, side, side);
        if (level < 0 || level >= info.levels_readable) {
            __builtin_trap();
        }
    }
    for (int level = 0; level < info.levels_readable; ++level) {
        int width = 0;
        int height = 0;
        if (texmill_level_size(texture, level, &width, &height) != TEXMILL_OK) {
            __builtin_trap();
        }
        // Rows a little apart, so that a write past a row's end shows.
        const std::size_t stride = static_cast<std::size_t>(width) * 4 + 4;
        std::vector<std::uint8_t> rgba(stride * static_cast<std::size_t>(height));
        for (const texmill_reading reading : {TEXMILL_READING_TEXMILL, TEXMILL_READING_STANDARD}) {
            if (texmill_decode_level(texture, level, reading, rgba.data(), stride, &error) !=
                TEXMILL_OK) {
                __builtin_trap();
            }
        }
    }
    texmill_close(texture);
    return 0;
}
