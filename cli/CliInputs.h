// The files a command works on: its operands, the names listed in
// --files-from FILE ("-" for standard input; one name per line, or
// NUL-separated with -0, so find -print0, xargs and GNU parallel can feed
// and shard a run), and with --recursive every wanted file below a folder.
// Names are bytes as given; empty entries of a list are ignored. A name
// longer than the system's path limit (PATH_MAX, 4096 bytes on Linux) ends
// the list with a refusal, and so do 65536 empty entries in a row, which no
// list of files holds but an endless stream of NUL bytes or line ends does.
//
// A folder is walked depth first without following links to folders, and
// its files come in byte order of their paths. A folder that cannot be read
// (a subfolder without permission, one that vanished) becomes a failure
// naming it, after the files of its tree that could be read; the walk goes
// on with everything else.
#pragma once

#include <climits>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliArguments.h"

namespace texmill {

// The longest name a list may hold: the system's path limit, without the
// NUL that ends it.
inline constexpr std::size_t kLongestName = PATH_MAX - 1;
// How many empty entries in a row end a list with a refusal.
inline constexpr std::size_t kLongestEmptyRun = 65536;

struct InputSelection {
    bool recursive = false;
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
};

// The rows of --recursive (-r), --files-from and -0 (--null).
void AddInputOptions(std::vector<Option>& table, InputSelection& selection);

// The operands followed by the listed names. Throws UsageError for -0
// without --files-from and FileError when the list cannot be read, holds a
// name that is too long or too many empty names in a row.
std::vector<std::string> ListedInputs(const InputSelection& selection,
                                      std::vector<std::string> operands,
                                      std::istream& standardInput);

// One file to work on, or one input that failed before any work.
struct InputEntry {
    std::string path;
    // The folder operand the file was found below; empty for a file operand.
    std::string folder;
    // Why `path` cannot be worked on; then it is not a file to work on.
    std::optional<std::string> failure;
};

struct WalkRules {
    bool recursive = false;
    // Whether a file found below a folder is one to work on.
    std::function<bool(const std::filesystem::path&)> wanted;
    // Folders below an input folder that are not walked (a batch's outputs).
    std::function<bool(const std::filesystem::path&)> skipFolder;
};

// Operands in order; a folder without rules.recursive is a failure that
// says to add --recursive.
std::vector<InputEntry> WalkInputs(const std::vector<std::string>& inputs, const WalkRules& rules);

// Whether a name ends in `.ptx` or `.dds`, in any letter case.
bool IsTextureName(const std::filesystem::path& path);

// What info and check are asked: --json and the texture files, walked.
struct TextureFileArguments {
    bool json = false;
    std::vector<InputEntry> files;
};

// Parses `[--json] [input options] FILE...` for `command`. Returns the exit
// status when the command ends here (its help printed, a usage error, a
// list that cannot be read); otherwise fills `parsed`.
std::optional<int> ParseTextureFileArguments(std::string_view command, const char* help,
                                             const std::vector<std::string>& arguments,
                                             std::istream& in, std::ostream& out, std::ostream& err,
                                             TextureFileArguments& parsed);

}  // namespace texmill
