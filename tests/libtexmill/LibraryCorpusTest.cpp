// The corpus through the C interface, with texmill-cli as the judge: every
// PTX and DDS file the program describes opens with the same facts and its
// first level decodes to the pixels `texmill-cli convert` writes; every file
// it refuses ends in an error status carrying the same message. Every other
// level the library calls readable decodes in both readings, and so does
// every level of every PTX, DDS and library fuzz regression that opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "texmill/texmill.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

// The textures of the PTX and DDS folders, without the notes, reference
// pictures and the GIF that texmill-cli reads as a picture, not a texture.
std::vector<fs::path> textureFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"ptx", "dds"}) {
        for (const auto& entry : fs::recursive_directory_iterator(test::CorpusDir() / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && extension != ".md" && extension != ".png" &&
                extension != ".gif") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The line texmill-cli info prints, up to the measured fade it adds.
std::string infoLine(const std::string& path, const texmill_info& info) {
    const std::string fade = info.has_fade ? std::to_string(info.fade_red) + " " +
                                                 std::to_string(info.fade_green) + " " +
                                                 std::to_string(info.fade_blue)
                                           : "none";
    return path + ": " + (info.container == TEXMILL_CONTAINER_PTX ? "PTX" : "DDS") + ", Size - " +
           std::to_string(info.width) + "x" + std::to_string(info.height) +
           (info.has_alpha ? " RGBA" : " RGB") + ", " + info.format_label + ", " +
           std::to_string(info.levels_stated) + " MipMap levels, written fade " + fade +
           ", measured fade ";
}

std::vector<std::uint8_t> decoded(const texmill_texture* texture, int level,
                                  texmill_reading reading) {
    int width = 0;
    int height = 0;
    EXPECT_EQ(texmill_level_size(texture, level, &width, &height), TEXMILL_OK);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    texmill_error error{};
    EXPECT_EQ(texmill_decode_level(texture, level, reading, rgba.data(),
                                   static_cast<std::size_t>(width) * 4, &error),
              TEXMILL_OK)
        << error.message;
    return rgba;
}

TEST(LibraryCorpus, AgreesWithTexmillCli) {
    const auto files = textureFiles();
    ASSERT_GT(files.size(), 50u) << "the corpus is missing from " << test::CorpusDir();
    const test::TempFolder folder;
    const std::string converted = folder.at("level0.rgba").string();
    int opened = 0;
    int refused = 0;
    // Chains of kinds a block copy does not take (BC4, BC5, BC7, plain
    // pixels), which only the reading of every level reads.
    int otherChains = 0;
    for (const fs::path& file : files) {
        const std::string path = file.string();
        SCOPED_TRACE(path);
        const test::CliRun info = test::RunCli({"info", path});
        texmill_texture* texture = nullptr;
        texmill_error error{};
        const texmill_status status = texmill_open_file(path.c_str(), &texture, &error);
        if (info.status != 0) {
            ++refused;
            EXPECT_TRUE(status == TEXMILL_ERROR_REFUSED || status == TEXMILL_ERROR_NOT_A_TEXTURE)
                << status;
            EXPECT_EQ(error.status, status);
            EXPECT_EQ(std::string(error.message) + "\n", info.err);
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ++opened;
        ASSERT_EQ(status, TEXMILL_OK) << error.message;
        texmill_info facts{};
        ASSERT_EQ(texmill_get_info(texture, &facts), TEXMILL_OK);
        EXPECT_EQ(info.out.rfind(infoLine(path, facts), 0), 0u) << info.out;
        EXPECT_GE(facts.levels_readable, 1);
        const std::string format = facts.format_name;
        if (facts.levels_readable > 1 && format.rfind("DXT", 0) != 0) {
            ++otherChains;
        }

        const test::CliRun convert = test::RunCli({"convert", path, converted});
        ASSERT_EQ(convert.status, 0) << convert.err;
        EXPECT_EQ(decoded(texture, 0, TEXMILL_READING_TEXMILL), test::ReadFileBytes(converted));
        for (int level = 1; level < facts.levels_readable; ++level) {
            decoded(texture, level, TEXMILL_READING_TEXMILL);
            decoded(texture, level, TEXMILL_READING_STANDARD);
        }
        texmill_close(texture);
    }
    EXPECT_GT(opened, 20);
    EXPECT_GT(refused, 20);
    EXPECT_GT(otherChains, 5);
}

TEST(LibraryCorpus, BytesOpenAsTheFileDoes) {
    for (const fs::path& file : textureFiles()) {
        SCOPED_TRACE(file.string());
        const auto bytes = test::ReadFileBytes(file);
        texmill_texture* fromFile = nullptr;
        texmill_texture* fromMemory = nullptr;
        texmill_error fileError{};
        texmill_error memoryError{};
        const texmill_status fileStatus =
            texmill_open_file(file.string().c_str(), &fromFile, &fileError);
        const texmill_status memoryStatus =
            texmill_open_memory(bytes.data(), bytes.size(), &fromMemory, &memoryError);
        ASSERT_EQ(memoryStatus, fileStatus);
        if (fileStatus != TEXMILL_OK) {
            // The same words, without the path memory does not have.
            EXPECT_EQ(file.string() + ": " + memoryError.message, fileError.message);
            continue;
        }
        texmill_info a{};
        texmill_info b{};
        texmill_get_info(fromFile, &a);
        texmill_get_info(fromMemory, &b);
        EXPECT_EQ(a.levels_readable, b.levels_readable);
        for (int level = 0; level < a.levels_readable; ++level) {
            EXPECT_EQ(decoded(fromFile, level, TEXMILL_READING_STANDARD),
                      decoded(fromMemory, level, TEXMILL_READING_STANDARD));
        }
        texmill_close(fromFile);
        texmill_close(fromMemory);
    }
}

TEST(LibraryCorpus, FuzzRegressionsOpenOrRefuse) {
    int files = 0;
    for (const char* folder : {"ptx", "dds", "library"}) {
        const fs::path regressions = fs::path(TEXMILL_FUZZ_REGRESSIONS) / folder;
        if (!fs::exists(regressions)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(regressions)) {
            ++files;
            SCOPED_TRACE(entry.path().string());
            const auto bytes = test::ReadFileBytes(entry.path());
            texmill_texture* texture = nullptr;
            texmill_error error{};
            if (texmill_open_memory(bytes.data(), bytes.size(), &texture, &error) != TEXMILL_OK) {
                EXPECT_NE(std::string(error.message), "");
                continue;
            }
            texmill_info info{};
            texmill_get_info(texture, &info);
            for (int level = 0; level < info.levels_readable; ++level) {
                decoded(texture, level, TEXMILL_READING_TEXMILL);
                decoded(texture, level, TEXMILL_READING_STANDARD);
            }
            texmill_close(texture);
        }
    }
    EXPECT_GT(files, 0) << "no fuzz regressions in " << TEXMILL_FUZZ_REGRESSIONS;
}

}  // namespace
}  // namespace texmill
