/*
 * Loads a PNG through stb_image, whose implementation is compiled into this unit with internal
 * linkage, and copies the pixels into a vector so that callers hold no stb memory.
 */
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace texmill::test {

Picture ReadPicture(const std::filesystem::path& path) {
    Picture picture;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds.
    stbi_uc* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read the picture " << path << ": " << stbi_failure_reason();
        return {};
    }
    picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(picture.width) *
                                             static_cast<std::size_t>(picture.height) * 4);
    stbi_image_free(pixels);
    return picture;
}

}  // namespace texmill::test
