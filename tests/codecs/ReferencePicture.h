// Published reference pictures (PNG) read as R, G, B, A bytes, rows top to
// bottom, so tests can compare decoded levels with them texel for texel. A
// picture that cannot be read fails the test that asked for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace texmill::test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

Picture ReadPicture(const std::filesystem::path& path);

}  // namespace texmill::test
