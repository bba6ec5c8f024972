// The extension the real save dialog appends to a name typed without one.
#include <gtest/gtest.h>

#include "ui/QtDialogs.h"

namespace texmill {
namespace {

TEST(DefaultSuffix, IsTheFirstExtensionOfTheChosenFilter) {
    const std::pair<const char*, const char*> cases[] = {
        {"TGA image (*.tga)", "tga"},    {"PTX texture (*.ptx)", "ptx"},
        {"Bitmap (*.bmp *.dib)", "bmp"}, {"Textures (*.PTX)", "PTX"},
        {"All files (*)", "bmp"},        {"", "bmp"},
    };
    for (const auto& [filter, suffix] : cases) {
        EXPECT_EQ(defaultSuffixOf(filter), suffix) << filter;
    }
}

}  // namespace
}  // namespace texmill
