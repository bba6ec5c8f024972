// File names as bytes: every byte string comes back unchanged from its
// QString, valid UTF-8 reads as text, and other bytes stay recoverable; the
// texture name the window's caption shows is the name less its extension.
#include "workspace/FileNames.h"

#include <gtest/gtest.h>

#include <random>

#include "workspace/TextureWorkspace.h"

namespace texmill {
namespace {

TEST(FileNames, EveryByteStringSurvivesTheRoundTrip) {
    const std::vector<std::string> names = {
        "",
        "plain.ptx",
        "caf\xC3\xA9.dds",
        "lat1_\xE9t\xE9.dds",
        "\xF0\x9F\x98\x80.tga",
        "\xED\xA0\x80 surrogate as UTF-8",
        "\xC0\xAF overlong",
        "\xFF\xFE",
        "cut \xE2\x82",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(encodePath(decodePath(name)), name) << name;
    }
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(random() % 12, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random() % 256);
        }
        ASSERT_EQ(encodePath(decodePath(bytes)), bytes);
    }
}

TEST(FileNames, Utf8ReadsAsTextAndOtherBytesAsEscapes) {
    EXPECT_EQ(decodePath("caf\xC3\xA9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(decodePath("\xE9"), QString(QChar(0xDCE9)));
    EXPECT_EQ(encodePath(QStringLiteral("caf\u00e9")), "caf\xC3\xA9");
}

TEST(FileNames, TheTextureNameIsTheNameLessItsExtension) {
    const std::pair<const char*, const char*> rows[] = {
        {"/t/stone.ptx", "stone"},
        {"/t/wood.Dds", "wood"},
        {"/t/photo.jpeg", "photo"},
        {"/t/texture", "texture"},
        {"/t/sky", "sky"},
        {"/t/a.b/grass", "grass"},
        {"/t/archive.tar.ptx", "archive.tar"},
        {"/t/.hidden", ".hidden"},
        {"x.dds", "x"},
    };
    for (const auto& [path, name] : rows) {
        EXPECT_EQ(textureNameOf(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
    }
}

}  // namespace
}  // namespace texmill
