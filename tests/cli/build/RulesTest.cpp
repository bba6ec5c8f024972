// The rules file's reader: which paths a pattern matches, what a line
// holds, and where each kind of mistake is reported.
#include <gtest/gtest.h>

#include "cli/build/Rules.h"

namespace texmill {
namespace {

// The near misses count as much as the matches. In a*b*c.ptx the pieces must be found in order, so
// aXXbYYc.ptx fits while aXXcYYb.ptx does not.
TEST(RulesTest, PatternsMatchAsDocumented) {
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } rows[] = {
        {"*_n.png", "a_n.png", true},
        {"*_n.png", "deep/down/a_n.png", true},  // no '/': the name at any depth
        {"*_n.png", "a_n.tga", false},
        {"?.png", "a.png", true},
        {"?.png", "ab.png", false},
        {"ui/*.png", "ui/a.png", true},
        {"ui/*.png", "ui/sub/a.png", false},  // '*' never crosses a folder
        {"ui/*.png", "x/ui/a.png", false},    // with '/': from the root
        {"ui/**/*.png", "ui/a.png", true},    // ** is no folder too
        {"ui/**/*.png", "ui/a/b/c.png", true},
        {"ui/**/*.png", "uix/a.png", false},
        {"**", "any/thing.dds", true},
        {"**/*.dds", "top.dds", true},
        {"ui/**", "ui/a/b.png", true},
        {"a*b*c.ptx", "aXXbYYc.ptx", true},
        {"a*b*c.ptx", "aXXcYYb.ptx", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PatternMatches(row.pattern, row.path), row.matches)
            << row.pattern << " against " << row.path;
    }
}

TEST(RulesTest, LinesHoldPatternsAndWordsWithTheirColumns) {
    const std::vector<Rule> rules = ParseRules("r",
                                               "# a comment\n"
                                               "\n"
                                               "  ui/**/*.png: --uncompressed   # plain\n"
                                               "*_n.png:--format dxt5 --quality best\n"
                                               "keep/*:\n");
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].pattern, "ui/**/*.png");
    EXPECT_EQ(rules[0].line, 3);
    ASSERT_EQ(rules[0].options.size(), 1u);
    EXPECT_EQ(rules[0].options[0].text, "--uncompressed");
    // Columns start at 1 and include the indent: two spaces, the pattern in 3 to 13, the colon at
    // 14, a space at 15, and the option at 16.
    EXPECT_EQ(rules[0].options[0].column, 16);
    ASSERT_EQ(rules[1].options.size(), 4u);
    EXPECT_EQ(rules[1].options[3].text, "best");
    EXPECT_TRUE(rules[2].options.empty());
    // The first match wins.
    EXPECT_EQ(RuleFor(rules, "ui/x/a_n.png"), &rules[0]);
    // RuleFor returns a pointer into the vector it was given, so addresses can be compared, and
    // they hold only while rules stays unchanged.
    EXPECT_EQ(RuleFor(rules, "b_n.png"), &rules[1]);
    EXPECT_EQ(RuleFor(rules, "other.png"), nullptr);
}

TEST(RulesTest, MistakesNameLineAndColumn) {
    const struct {
        const char* text;
        int line;
        int column;
    } rows[] = {
        {"ok: --flip\n  no colon here\n", 2, 3},
        {"  : --flip\n", 1, 3},
        {"/abs/*.png: --flip\n", 1, 1},
        {"a//b: --flip\n", 1, 3},
        {"a/x**/b: --flip\n", 1, 4},
    };
    for (const auto& row : rows) {
        try {
            ParseRules("texmill.rules", row.text);
            ADD_FAILURE() << "accepted: " << row.text;
        } catch (const RulesError& error) {
            EXPECT_EQ(error.line, row.line) << row.text;
            EXPECT_EQ(error.column, row.column) << row.text;
            // A backward search from position 0 can match only at the start, so 0 means the
            // message begins with name, line and column, as in texmill.rules:2:3: for the first
            // row.
            EXPECT_EQ(std::string(error.what())
                          .rfind("texmill.rules:" + std::to_string(row.line) + ":" +
                                     std::to_string(row.column) + ": ",
                                 0),
                      0u)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace texmill
