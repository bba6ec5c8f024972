/*
 * Walks a command's arguments against its option table and hands each value to the matching row's
 * handler, collecting the rest as operands. Handlers run during the walk, in argument order, so
 * those before a mistake or a help request have already taken effect. Mistakes are thrown as
 * UsageError, and ReportUsageError() turns the message into output and an exit status.
 */
#include "cli/CliArguments.h"

#include <algorithm>
#include <charconv>

#include "cli/CliText.h"

namespace texmill {

namespace {

const Option* findLong(const std::vector<Option>& table, std::string_view name) {
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const Option& option) { return option.name == name; });
    return row == table.end() ? nullptr : &*row;
}

// Rows without a short form hold letter 0, which no command-line argument can contain, so they are
// not matched by accident.
const Option* findLetter(const std::vector<Option>& table, char letter) {
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const Option& option) { return option.letter == letter; });
    return row == table.end() ? nullptr : &*row;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::vector<Option>& table) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" are shorter than 2 and become operands. "-5" is taken
        // for an option unless "--" came before it.
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            parsed.help = true;
            return parsed;
        }
        const bool isLong = argument.starts_with("--");
        const std::size_t equals = isLong ? argument.find('=') : std::string::npos;
        // "--mips=3" has its '=' at 6 and gives "--mips"; without '=' the position is npos and the
        // whole word is kept. "-j4" gives "-j".
        const std::string spelled = argument.substr(0, isLong ? equals : 2);
        const Option* option = isLong ? findLong(table, spelled) : findLetter(table, argument[1]);
        if (option == nullptr) {
            throw UsageError("unknown option " + plainText(spelled));
        }
        std::string value;
        if (option->takes == Takes::Nothing) {
            if (equals != std::string::npos || (!isLong && argument.size() > 2)) {
                throw UsageError(spelled + " takes no value");
            }
        } else if (equals != std::string::npos) {
            // "--opt=" passes an empty value on; rejecting it is left to the handler.
            value = argument.substr(equals + 1);
        } else if (!isLong && argument.size() > 2) {
            value = argument.substr(2);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, even "--" or another option.
            value = arguments[++i];
        } else {
            throw UsageError(spelled + " needs a value");
        }
        if (option->takes == Takes::TwoValues) {
            if (i + 1 >= arguments.size()) {
                throw UsageError(spelled + " needs two values");
            }
            // The null character is added as a char, since a "\0" literal would append nothing.
            value += '\0' + arguments[++i];
        }
        option->apply(value);
    }
    return parsed;
}

int ParseWholeNumber(const std::string& option, const std::string& text, int lowest, int highest) {
    int value = 0;
    // from_chars takes no leading space or '+', and reports overflow as an error. It stops at the
    // first character that does not fit, so "12x" yields 12 and is refused because `end` is not
    // the end of the text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < lowest || value > highest) {
        throw UsageError(option + " takes a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not \"" + plainText(text) + "\"");
    }
    return value;
}

// `message` is printed as it stands, so text from the user must have gone through plainText()
// before.
int ReportUsageError(std::string_view command, const std::string& message, std::ostream& err) {
    const std::string tool =
        command.empty() ? std::string("texmill-cli") : "texmill-cli " + std::string(command);
    err << tool << ": " << message << "\nTry '" << tool << " --help'.\n";
    return kExitUsage;
}

}  // namespace texmill
