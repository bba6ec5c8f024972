/*
 * Writes conversion steps as a ninja file or as plain shell lines. Both formats build the command
 * with ShellCommand, and the ninja form then passes it through NinjaValue. That order matters,
 * since ninja undoes its own escaping before the shell sees the line.
 */
#include "cli/build/PlanText.h"

namespace texmill {

namespace {

// A list of what may stay bare, so a character not thought of here gets quoted.
bool shellSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+=,:@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellQuoted(std::string_view word) {
    // An empty word must become '' or it would vanish from the command line.
    bool safe = !word.empty();
    for (const char c : word) {
        safe = safe && shellSafe(c);
    }
    if (safe) {
        return std::string(word);
    }
    // Inside single quotes only the quote itself needs care: end, escape, reopen.
    std::string quoted = "'";
    for (const char c : word) {
        // For example, it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string ShellCommand(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) {
            line += ' ';
        }
        line += ShellQuoted(word);
    }
    return line;
}

std::string NinjaPath(std::string_view path) {
    std::string escaped;
    for (const char c : path) {
        // For example, "a b:c" becomes "a$ b$:c"; bare, the space would end the path and the colon
        // the list of outputs.
        if (c == '$' || c == ' ' || c == ':') {
            escaped += '$';
        }
        escaped += c;
    }
    return escaped;
}

// Spaces and colons stay as they are, since a value runs to the end of its line.
std::string NinjaValue(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        escaped += c == '$' ? std::string("$$") : std::string(1, c);
    }
    return escaped;
}

void WriteNinjaPlan(const std::vector<PlanStep>& steps, std::ostream& out) {
    out << "# Written by texmill-cli convert --plan ninja; run with ninja -f THIS_FILE.\n"
           "ninja_required_version = 1.3\n\n"
           "rule convert\n"
           "  command = $cmd\n"
           "  description = convert $out\n\n";
    for (const PlanStep& step : steps) {
        // One rule serves all the steps because each edge sets its own cmd. A word $x is quoted as
        // '$x', written as '$$x' and reaches the shell as '$x' again.
        out << "build " << NinjaPath(step.output) << ": convert " << NinjaPath(step.input) << "\n"
            << "  cmd = " << NinjaValue(ShellCommand(step.command)) << "\n";
    }
}

void WriteCommandList(const std::vector<PlanStep>& steps, std::ostream& out) {
    for (const PlanStep& step : steps) {
        out << ShellCommand(step.command) << "\n";
    }
}

}  // namespace texmill
