// The command line's grammar, shared by every command: each command lists
// its options as a table of rows, one row per option, and this parser walks
// the arguments against it. Options may stand anywhere among the operands;
// "--" ends them; a long option takes its value as "--opt=value" or as the
// next argument, a one-letter option as "-j4" or "-j 4"; a lone "-" is an
// operand. "-h" and "--help" ask for the command's usage, which wins over
// anything that follows it. A mistake ends in UsageError with one sentence,
// which the command prints with a pointer to its --help.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/NameTable.h"
#include "util/PlainText.h"

namespace texmill {

// The process exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Wrong usage, reported with kExitUsage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// TwoValues: "--opt A B" or "--opt=A B", handed to apply as A, '\0', B
// (a byte no argument can hold).
enum class Takes { Nothing, Value, TwoValues };

struct Option {
    // The long form with its dashes ("--mips"); empty when there is none.
    std::string_view name;
    // The one-letter form without its dash ('j' for -j); 0 when there is none.
    char letter = 0;
    Takes takes = Takes::Nothing;
    // Stores what the option asks; the value is "" for Takes::Nothing. May
    // throw UsageError for a bad value.
    std::function<void(const std::string& value)> apply;
};

struct ParsedArguments {
    bool help = false;
    std::vector<std::string> operands;
};

ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::vector<Option>& table);

// A whole number from `lowest` to `highest`, or UsageError naming `option`.
int ParseWholeNumber(const std::string& option, const std::string& text, int lowest, int highest);

// The value `name` has in `table`, or UsageError listing the names `option`
// takes.
template <typename Value, std::size_t Count>
Value ParseName(std::string_view option, const NameTable<Value, Count>& table,
                const std::string& name) {
    const std::optional<Value> value = ValueNamed(table, name);
    if (!value) {
        throw UsageError(std::string(option) + " takes " + ListedNames(table) + ", not \"" +
                         plainText(name) + "\"");
    }
    return *value;
}

// "texmill-cli COMMAND: MESSAGE" and "Try 'texmill-cli COMMAND --help'." on
// `err`; `command` is empty for the tool itself. Returns kExitUsage.
int ReportUsageError(std::string_view command, const std::string& message, std::ostream& err);

}  // namespace texmill
