// The rules file of an input tree (`texmill.rules` at its root): which
// convert options each file takes, by its path relative to that root.
//
//   # comment; blank lines are ignored
//   ui/**/*.png:  --uncompressed
//   *_n.png:      --format dxt5 --quality best
//   **:           --resize pow2
//
// A line is PATTERN, a colon, then options separated by spaces, up to a
// '#' that starts a word. In a pattern `*` is any run of characters and `?`
// one character, neither crossing a '/'; `**` as a whole folder name is any
// number of folders (none too). A pattern without '/' matches the file's
// name at any depth; one with '/' matches the whole path from the root.
// The first rule that matches a file is its rule; a rule without options
// keeps such files at the command line's options. What the options mean is
// the command line's business: this reader only finds the words and where
// they stand, so a mistake can name its file, line and column.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace texmill {

inline constexpr const char* kRulesFileName = "texmill.rules";

// A mistake in a rules file, at a line and column counted from 1.
class RulesError : public std::runtime_error {
public:
    RulesError(std::string file, int line, int column, const std::string& message);

    const std::string file;
    const int line;
    const int column;
    const std::string message;
};

struct RuleWord {
    std::string text;
    int column = 0;
};

struct Rule {
    std::string pattern;
    std::vector<RuleWord> options;
    int line = 0;
    // Where the options start, for a mistake that concerns them all.
    int optionsColumn = 0;
};

// The rules of `text`; throws RulesError naming `file` for a line that is
// not PATTERN: OPTIONS or a pattern that cannot match.
std::vector<Rule> ParseRules(const std::string& file, const std::string& text);

// Whether `path` (relative to the root, '/' between folders) matches.
bool PatternMatches(std::string_view pattern, std::string_view path);

// The first rule matching `path`, or nullptr.
const Rule* RuleFor(const std::vector<Rule>& rules, std::string_view path);

}  // namespace texmill
