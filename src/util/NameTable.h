// The names users type for the values of an option (fast, normal, best),
// one table per option: the parser looks a name up in it and every message
// that lists the names reads it too, so a name is written in one place and a
// list in a message can never lack a value the parser takes. A table's order
// is the order the names are listed in. Names match exactly, letter case
// included.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texmill {

template <typename Value>
struct NamedValue {
    Value value;
    std::string_view name;
};

template <typename Value, std::size_t Count>
using NameTable = std::array<NamedValue<Value>, Count>;

template <typename Value, std::size_t Count>
constexpr std::optional<Value> ValueNamed(const NameTable<Value, Count>& table,
                                          std::string_view name) {
    for (const NamedValue<Value>& row : table) {
        if (row.name == name) {
            return row.value;
        }
    }
    return std::nullopt;
}

// Every value of the enum has a row; a value without one names nothing.
template <typename Value, std::size_t Count>
constexpr std::string_view NameOf(const NameTable<Value, Count>& table, Value value) {
    for (const NamedValue<Value>& row : table) {
        if (row.value == value) {
            return row.name;
        }
    }
    return {};
}

// "a, b or c": the words as a sentence lists them, or with other
// separators ("a|b|c").
inline std::string ListedWords(const std::vector<std::string>& words,
                               std::string_view separator = ", ", std::string_view last = " or ") {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            text += i + 1 == words.size() ? last : separator;
        }
        text += words[i];
    }
    return text;
}

// The table's names in its order, listed as ListedWords lists them.
template <typename Value, std::size_t Count>
std::string ListedNames(const NameTable<Value, Count>& table, std::string_view separator = ", ",
                        std::string_view last = " or ") {
    std::vector<std::string> names;
    for (const NamedValue<Value>& row : table) {
        names.emplace_back(row.name);
    }
    return ListedWords(names, separator, last);
}

}  // namespace texmill
