/*
 * Turns a command's operands into a flat list of entries to work on. ParseTextureFileArguments
 * runs the stages in order: option callbacks fill an InputSelection, ListedInputs appends the
 * names read from a list, and WalkInputs replaces folders with the wanted files below them. A
 * mistake in the request itself is thrown and becomes an exit status before any walking starts. An
 * input that cannot be worked on becomes an entry with a failure instead, so the other inputs
 * still go on.
 */
#include "cli/CliInputs.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "cli/CliText.h"
#include "util/CommandError.h"

namespace texmill {

namespace fs = std::filesystem;

namespace {

// A list ends at its end, at a name longer than any path the system takes,
// or at a run of empty entries no honest list holds (an endless stream such
// as /dev/zero); the last two are refusals, so that a mistaken list costs
// neither unbounded memory nor unbounded time.
void readNames(std::istream& list, const std::string& listName, char separator,
               std::vector<std::string>& names) {
    std::streambuf& bytes = *list.rdbuf();
    std::string name;
    std::size_t emptyInARow = 0;
    for (;;) {
        const int next = bytes.sbumpc();
        if (next == std::char_traits<char>::eof() ||
            next == static_cast<unsigned char>(separator)) {
            if (!name.empty()) {
                names.push_back(std::move(name));
                // A moved-from string has no specified content, so it is cleared before the next
                // name is built in it.
                name.clear();
                emptyInARow = 0;
            } else if (next != std::char_traits<char>::eof() && ++emptyInARow == kLongestEmptyRun) {
                throw FileError("The list " + listName + " holds " +
                                std::to_string(kLongestEmptyRun) +
                                " empty names in a row and is not read further: it is no list "
                                "of file names");
            }
            // The end of the list also ends its last name, so a list without a final separator
            // loses nothing.
            if (next == std::char_traits<char>::eof()) {
                return;
            }
            continue;
        }
        // Checked before the byte is added: a name of exactly kLongestName bytes passes if a
        // separator or the end follows, and one more byte is refused.
        if (name.size() == kLongestName) {
            throw FileError(
                "A name in the list " + listName + " is longer than " +
                std::to_string(kLongestName) + " bytes, the longest path the system takes" +
                (separator == '\n' ? "; names end with a line end unless -0 is given" : ""));
        }
        name.push_back(static_cast<char>(next));
    }
}

// Collects one folder operand's tree. Files and failures are kept apart so that the caller can
// sort the files and put the failures after them. `rules` is a reference and must outlive the
// walk.
struct Walk {
    const WalkRules& rules;
    std::vector<fs::path> files;
    std::vector<InputEntry> failures;

    // Lists one folder, then calls itself for its subfolders once the listing is over. `root` is
    // handed down unchanged, so a failure deep in the tree still names the operand it came from.
    void folder(const fs::path& path, const std::string& root) {
        std::error_code error;
        fs::directory_iterator entries(path, error);
        std::vector<fs::path> folders;
        // The error_code form of increment reports a listing that breaks midway without throwing;
        // the loop then stops and the files found so far are kept.
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::directory_entry& entry = *entries;
            std::error_code kindError;
            // Asked first, because is_directory and is_regular_file follow links: a link to a
            // parent folder would otherwise be walked round and round. A dangling link is not a
            // regular file and is left out.
            if (entry.is_symlink(kindError)) {
                // Links to files are files; links to folders are not walked.
                if (entry.is_regular_file(kindError) && rules.wanted(entry.path())) {
                    files.push_back(entry.path());
                }
            } else if (entry.is_directory(kindError)) {
                // skipFolder may be empty, and calling an empty std::function throws. `wanted` is
                // called without such a test, so recursive rules must set it.
                if (!rules.skipFolder || !rules.skipFolder(entry.path())) {
                    folders.push_back(entry.path());
                }
            } else if (entry.is_regular_file(kindError) && rules.wanted(entry.path())) {
                files.push_back(entry.path());
            }
        }
        if (error) {
            failures.push_back({path.string(), root, "cannot be read: " + error.message()});
        }
        for (const fs::path& sub : folders) {
            folder(sub, root);
        }
    }
};

}  // namespace

// The callbacks hold a reference to `selection`, which must live until the table has been used for
// parsing.
void AddInputOptions(std::vector<Option>& table, InputSelection& selection) {
    table.push_back({"--recursive", 'r', Takes::Nothing,
                     [&selection](const std::string&) { selection.recursive = true; }});
    table.push_back({"--files-from", 0, Takes::Value,
                     [&selection](const std::string& file) { selection.filesFrom = file; }});
    table.push_back({"--null", '0', Takes::Nothing,
                     [&selection](const std::string&) { selection.nulSeparated = true; }});
}

std::vector<std::string> ListedInputs(const InputSelection& selection,
                                      std::vector<std::string> operands,
                                      std::istream& standardInput) {
    if (!selection.filesFrom) {
        if (selection.nulSeparated) {
            throw UsageError("-0 reads the list of --files-from");
        }
        return operands;
    }
    const char separator = selection.nulSeparated ? '\0' : '\n';
    // Only the exact text "-" means standard input; a file of that name can be given as "./-".
    if (*selection.filesFrom == "-") {
        readNames(standardInput, "on standard input", separator, operands);
        return operands;
    }
    std::ifstream list(*selection.filesFrom, std::ios::binary);
    if (!list) {
        std::error_code cause(errno, std::generic_category());
        throw FileError("Cannot open " + *selection.filesFrom + ": " + cause.message());
    }
    readNames(list, *selection.filesFrom, separator, operands);
    if (list.bad()) {
        throw FileError("Cannot read " + *selection.filesFrom);
    }
    return operands;
}

std::vector<InputEntry> WalkInputs(const std::vector<std::string>& inputs, const WalkRules& rules) {
    std::vector<InputEntry> entries;
    for (const std::string& input : inputs) {
        std::error_code error;
        // A path that does not exist is no directory either, so it goes on as a file entry without
        // a failure and is left for its reader to report.
        if (!fs::is_directory(input, error)) {
            entries.push_back({input, "", std::nullopt});
            continue;
        }
        if (!rules.recursive) {
            entries.push_back(
                {input, "", "is a folder; add --recursive to take the files below it"});
            continue;
        }
        // A fresh walk for each operand keeps the sorting within it, so operands stay in the order
        // given. Nothing removes duplicates: with `a` and `a/b` as operands, the files below `a/b`
        // are listed twice.
        Walk walk{rules, {}, {}};
        walk.folder(input, input);
        // Directory order is unspecified, so sorting makes runs repeatable. native() compares
        // whole strings, whereas path's own operator< compares part by part: here "a-b/x" comes
        // before "a/x", since '-' is a lower byte than '/'.
        std::sort(walk.files.begin(), walk.files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
        for (const fs::path& file : walk.files) {
            entries.push_back({file.string(), input, std::nullopt});
        }
        entries.insert(entries.end(), walk.failures.begin(), walk.failures.end());
    }
    return entries;
}

// A file named just ".ptx" does not count, since std::filesystem sees a leading dot as part of the
// name and gives no extension.
bool IsTextureName(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ptx" || extension == ".dds";
}

std::optional<int> ParseTextureFileArguments(std::string_view command, const char* help,
                                             const std::vector<std::string>& arguments,
                                             std::istream& in, std::ostream& out, std::ostream& err,
                                             TextureFileArguments& parsed) {
    InputSelection selection;
    std::vector<std::string> names;
    try {
        std::vector<Option> table = {
            {"--json", 0, Takes::Nothing, [&](const std::string&) { parsed.json = true; }}};
        AddInputOptions(table, selection);
        const ParsedArguments found = ParseArguments(arguments, table);
        if (found.help) {
            out << help;
            return kExitDone;
        }
        names = ListedInputs(selection, found.operands, in);
        // Also reached when the list of --files-from holds no names.
        if (names.empty()) {
            throw UsageError("no file given");
        }
    } catch (const UsageError& error) {
        return ReportUsageError(command, error.what(), err);
    } catch (const FileError& error) {
        // The message can quote a file name from the command line, so control characters are
        // replaced before it reaches the terminal.
        err << "texmill-cli " << command << ": " << plainText(error.what()) << "\n";
        return kExitFailed;
    }
    parsed.files = WalkInputs(names, {selection.recursive, IsTextureName, {}});
    return std::nullopt;
}

}  // namespace texmill
