/*
 * Turns typed text into colour bytes: a triple is split at its commas, each part is trimmed and
 * read as decimal digits, and a part that gives no byte raises CommandError naming its component.
 */
#include "image/FadeText.h"

#include <algorithm>
#include <optional>

#include "util/CommandError.h"

namespace texmill {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::optional<std::uint8_t> parseComponent(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    // Leading zeros pass, so "007" reads as 7; a sign, a point or a blank between digits is
    // refused.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Capped so that a long run of digits cannot overflow.
        value = std::min(value * 10 + (c - '0'), 1000);
    }
    // A value capped at 1000 stays at 1000 whatever digits follow, so a long run still ends up
    // refused here.
    if (value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::uint8_t component(std::string_view text, const char* name) {
    const std::optional<std::uint8_t> value = parseComponent(text);
    if (!value) {
        throw CommandError("The fade colour's " + std::string(name) +
                           " must be a whole number from 0 to 255, not \"" + std::string(text) +
                           "\".");
    }
    return *value;
}

}  // namespace

FadeColour ParseFadeColour(std::string_view red, std::string_view green, std::string_view blue) {
    // Braced initialisers run left to right, so with several bad components the first one is
    // reported.
    return FadeColour{component(red, "red"), component(green, "green"), component(blue, "blue")};
}

FadeColour ParseFadeTriple(std::string_view text) {
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    // Exactly two commas pass: "1,2,3" splits at offsets 1 and 3. "1,,3" passes as well and is
    // refused later for its empty green.
    if (second == std::string_view::npos || text.find(',', second + 1) != std::string_view::npos) {
        throw CommandError(
            "The fade colour must be given as R,G,B (three numbers from 0 to 255), "
            "not \"" +
            std::string(text) + "\".");
    }
    return ParseFadeColour(text.substr(0, first), text.substr(first + 1, second - first - 1),
                           text.substr(second + 1));
}

}  // namespace texmill
