/*
 * Checks the helpers that cut the first argument out of a command line, build integers from bytes
 * and format elapsed milliseconds. Most tests walk a table of cases. The elapsed-time table
 * replaces the clock with scripted readings, which are queued before each call and consumed in
 * order; a last test uses the real clock.
 */
#include "util/BellorUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texmill {
namespace {

struct ParamCase {
    const char* name;
    std::string commandLine;
    std::string expected;
};

// An unquoted argument stops at a quote, so ab"cd gives ab, while a quoted piece stuck to the
// program path is passed over: prog.exe"x" y gives y. An unclosed quote swallows the rest of the
// line.
TEST(GetFirstParam, ExtractsTheFirstArgument) {
    const std::vector<ParamCase> cases = {
        {"empty text", "", ""},
        {"program path alone", "prog.exe", ""},
        {"path followed only by blanks", "prog.exe   ", ""},
        {"one blank after path", "prog.exe ", ""},
        {"several blanks then argument", "prog.exe    stone.ptx", "stone.ptx"},
        {"one-character argument", "prog.exe a", "a"},
        {"empty quoted argument", "prog.exe \"\"", ""},
        {"quoted argument with blanks", "prog.exe \"my stone.ptx\" other", "my stone.ptx"},
        {"quoted program path with blanks", "\"C:\\My Tools\\prog.exe\" x.ptx", "x.ptx"},
        {"only the first argument", "prog.exe a.ptx b.ptx", "a.ptx"},
        {"unquoted argument ends at a quote", "prog.exe ab\"cd", "ab"},
        {"unclosed quote in argument runs to the end", "prog.exe \"a b c", "a b c"},
        {"unclosed quote in program path", "\"C:\\prog.exe x.ptx", ""},
        {"quote right after path", "prog.exe\"x\" y", "y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFirstParam(c.commandLine), c.expected) << c.name;
    }
}

// 70000 is above 65535, so a 16-bit position would wrap. The long run stands once as the path and
// once as the argument, to cover both scans.
TEST(GetFirstParam, LongCommandLinesDoNotWrapThePosition) {
    const std::string path(70000, 'p');
    EXPECT_EQ(GetFirstParam(path + " arg"), "arg");
    EXPECT_EQ(GetFirstParam("prog " + path), path);
}

// The lowest byte comes first: 0x34, 0x12 is 0x1234, or 4660. Four bytes give a signed result, so
// FE FF FF FF is -2.
TEST(BytesToWordAndInt, AssembleLittleEndianNumbers) {
    EXPECT_EQ(BytesToWord(0x34, 0x12), 4660);
    EXPECT_EQ(BytesToWord(0xFF, 0xFF), 65535);
    struct Case {
        std::uint8_t b0, b1, b2, b3;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {0x78, 0x56, 0x34, 0x12, 305419896}, {0xFE, 0xFF, 0xFF, 0xFF, -2},
        {0xFF, 0xFF, 0xFF, 0xFF, -1},        {0x00, 0x00, 0x00, 0x80, INT32_MIN},
        {0xFF, 0xFF, 0xFF, 0x7F, INT32_MAX}, {0x00, 0x00, 0x00, 0x00, 0},
        {0x01, 0x00, 0x00, 0x01, 16777217},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesToInt(c.b0, c.b1, c.b2, c.b3), c.expected)
            << int(c.b0) << ' ' << int(c.b1) << ' ' << int(c.b2) << ' ' << int(c.b3);
    }
}

std::vector<std::uint32_t> g_readings;
// Takes the next queued reading. The queue must not be empty, so a test needs one entry for each
// call.
std::uint32_t scriptedTick() {
    const std::uint32_t value = g_readings.front();
    g_readings.erase(g_readings.begin());
    return value;
}

TEST(ElapsedTime, FormatsTheDifferenceAndRestarts) {
    struct Case {
        const char* name;
        std::uint32_t start, reading, restart;
        const char* expected;
    };
    // The first reading gives the difference and the second becomes the new start. In the wrap row
    // 16 - 4294967280 is -4294967264, which does not fit in 32 bits.
    const std::vector<Case> cases = {
        {"125 ms", 1000, 1125, 1126, " 125ms"},
        {"zero", 7, 7, 7, " 0ms"},
        {"start above 2^31", 0x80000000u, 0x80000010u, 0x80000011u, " 16ms"},
        {"wrap between readings is negative", 0xFFFFFFF0u, 0x10u, 0x11u, " -4294967264ms"},
    };
    for (const auto& c : cases) {
        g_readings = {c.reading, c.restart};
        std::uint32_t start = c.start;
        EXPECT_EQ(ElapsedTime(start, scriptedTick), c.expected) << c.name;
        EXPECT_EQ(start, c.restart) << c.name;
    }
}

TEST(ElapsedTime, SecondCallRightAfterTheFirstReportsAlmostNothing) {
    std::uint32_t start = TickCount();
    // Called only to restart the count; its text is dropped.
    ElapsedTime(start);
    const std::string text = ElapsedTime(start);
    // The shortest text, " 0ms", has four characters; stopping here on less keeps the calls below
    // in range.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.front(), ' ');
    EXPECT_EQ(text.substr(text.size() - 2), "ms");
    // Drops the leading blank and the "ms", so " 16ms" is read as 16.
    EXPECT_LE(std::stoll(text.substr(1, text.size() - 3)), 50);
}

}  // namespace
}  // namespace texmill
