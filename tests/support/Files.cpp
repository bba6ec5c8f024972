/*
 * Passes the byte and text forms through one pair of private helpers, so both open files in binary
 * mode and report failures as non-fatal test expectations.
 */
#include "support/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace texmill::test {

namespace {

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::filesystem::path& path, const char* data, std::size_t size) {
    // A bare file name has no parent folder to make.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
    // A failed open sets the stream's fail bit too, so this check also reports a file that never
    // opened.
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    const std::string content = contentOf(path);
    // Each char converts to an unsigned byte: -1 becomes 255.
    return {content.begin(), content.end()};
}

std::string ReadFileText(const std::filesystem::path& path) {
    return contentOf(path);
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    put(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteFileText(const std::filesystem::path& path, const std::string& text) {
    put(path, text.data(), text.size());
}

}  // namespace texmill::test
