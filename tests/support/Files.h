// Whole files as bytes or text, for fixtures the tests write and outputs
// they read back. A file that cannot be opened fails the test and reads as
// empty, so the assertion that follows says what differs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace texmill::test {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);

// Writes `bytes` to `path`, making its folders first.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

}  // namespace texmill::test
