/*
 * Turns rules text into a list of patterns with their option words, and picks the rule for a path.
 * ParseRules cuts each line at its first colon, has checkPattern refuse malformed patterns, and
 * keeps columns so that an error can point at a word. RuleFor walks the list in order and asks
 * PatternMatches, which compares either the file name alone or the whole path segment by segment.
 */
#include "cli/build/Rules.h"

#include <sstream>

namespace texmill {

namespace {

constexpr std::string_view kSpaces = " \t\r";

// Empty parts are kept, so "a//b" gives "a", "" and "b", and a trailing slash gives a last empty
// part; checkPattern relies on that. The views point into the caller's text and must not outlive
// it.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

// One folder or file name against one pattern segment.
bool segmentMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    // Where the last '*' stood, to widen it when the rest fails.
    std::size_t star = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (star != std::string_view::npos) {
            // The star takes one more character and the rest is tried again. For *_n.png on
            // a_n_n.png the first try at _n stops at the second '_', and the star grows until it
            // covers "a_n".
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool segmentsMatch(const std::vector<std::string_view>& pattern, std::size_t p,
                   const std::vector<std::string_view>& path, std::size_t n) {
    if (p == pattern.size()) {
        return n == path.size();
    }
    if (pattern[p] == "**") {
        // Any number of folders; a trailing ** takes the file too.
        for (std::size_t skip = n; skip <= path.size(); ++skip) {
            if (segmentsMatch(pattern, p + 1, path, skip)) {
                return true;
            }
        }
        return false;
    }
    return n < path.size() && segmentMatches(pattern[p], path[n]) &&
           segmentsMatch(pattern, p + 1, path, n + 1);
}

std::string describeLine(const std::string& file, int line, int column,
                         const std::string& message) {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

// The pattern's words must be able to match a path.
void checkPattern(const std::string& file, int line, int column, std::string_view pattern) {
    // The pattern must not be empty, since front() needs a character; ParseRules checks that
    // before calling.
    if (pattern.front() == '/') {
        throw RulesError(file, line, column,
                         "a pattern is relative to the input root: no leading '/'");
    }
    std::size_t offset = 0;
    for (const std::string_view part : segments(pattern)) {
        if (part.empty()) {
            throw RulesError(file, line, column + int(offset),
                             "an empty folder name in the pattern");
        }
        const std::size_t stars = part.find("**");
        if (stars != std::string_view::npos && part != "**") {
            // In a/b** the part starts at offset 2 and its stars at 1, so the error points 3
            // columns past the pattern's start. A part of three stars is refused here too.
            throw RulesError(file, line, column + int(offset + stars),
                             "** stands for whole folders only, as in a/**/b");
        }
        offset += part.size() + 1;
    }
}

}  // namespace

// The base class is built before the members, so describeLine reads file_ before it is moved from.
RulesError::RulesError(std::string file_, int line_, int column_, const std::string& message_)
    : std::runtime_error(describeLine(file_, line_, column_, message_)),
      file(std::move(file_)),
      line(line_),
      column(column_),
      message(message_) {}

std::vector<Rule> ParseRules(const std::string& file, const std::string& text) {
    std::vector<Rule> rules;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t first = line.find_first_not_of(kSpaces);
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::size_t colon = line.find(':', first);
        if (colon == std::string::npos) {
            throw RulesError(file, number, int(first) + 1, "expected PATTERN: OPTIONS");
        }
        std::string_view pattern(line.data() + first, colon - first);
        // With nothing before the colon, find_last_not_of gives npos and npos + 1 wraps to 0;
        // nothing is removed and the check below reports the empty pattern.
        pattern.remove_suffix(pattern.size() - (pattern.find_last_not_of(kSpaces) + 1));
        if (pattern.empty()) {
            throw RulesError(file, number, int(first) + 1, "a rule needs a pattern before ':'");
        }
        checkPattern(file, number, int(first) + 1, pattern);
        Rule rule;
        rule.pattern = pattern;
        rule.line = number;
        // colon counts from 0 and columns from 1: a colon at index 5 stands in column 6, and the
        // options start in column 7.
        rule.optionsColumn = int(colon) + 2;
        for (std::size_t at = colon + 1;;) {
            const std::size_t start = line.find_first_not_of(kSpaces, at);
            if (start == std::string::npos || line[start] == '#') {
                break;
            }
            const std::size_t end = std::min(line.find_first_of(kSpaces, start), line.size());
            rule.options.push_back({line.substr(start, end - start), int(start) + 1});
            at = end;
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

bool PatternMatches(std::string_view pattern, std::string_view path) {
    if (pattern.find('/') == std::string_view::npos) {
        const std::size_t slash = path.rfind('/');
        return segmentMatches(pattern,
                              slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    return segmentsMatch(segments(pattern), 0, segments(path), 0);
}

// The result points into rules, so it is good only while that vector lives and is not changed.
const Rule* RuleFor(const std::vector<Rule>& rules, std::string_view path) {
    for (const Rule& rule : rules) {
        if (PatternMatches(rule.pattern, path)) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace texmill
