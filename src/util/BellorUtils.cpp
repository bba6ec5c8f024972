#include "util/BellorUtils.h"

#include <chrono>

namespace texmill {

std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string ElapsedTime(std::uint32_t& start, TickSource tick) {
    const std::int64_t difference = static_cast<std::int64_t>(tick()) - start;
    start = tick();
    std::string text(1, ' ');
    text += std::to_string(difference);
    text += "ms";
    return text;
}

std::string GetFirstParam(std::string_view commandLine) {
    // Positions count from 1 as in the command line's own description; size_t
    // keeps the counter from wrapping on any length.
    const std::size_t length = commandLine.size();
    auto at = [&](std::size_t p) { return p >= 1 && p <= length ? commandLine[p - 1] : '\0'; };

    std::size_t p = 1;
    for (;;) {
        if (at(p) == '"') {
            // A quoted program path may hold blanks; an unclosed quote runs to the end.
            ++p;
            while (p <= length && at(p) != '"') {
                ++p;
            }
        }
        if (p >= length || at(p) == ' ') {
            break;
        }
        ++p;
    }

    ++p;
    while (p < length && at(p) == ' ') {
        ++p;
    }
    if (p > length) {
        return {};
    }

    const bool quoted = at(p) == '"';
    if (quoted) {
        ++p;
    }
    std::string argument;
    for (; p <= length; ++p) {
        const char c = at(p);
        if (c == '"' || (!quoted && c == ' ')) {
            break;
        }
        argument.push_back(c);
    }
    return argument;
}

}  // namespace texmill
