// Plans for other runners: every word survives the shell exactly, and the
// ninja file's escapes are the ones ninja reads back (the real ninja runs
// plans in the command-line tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "cli/build/PlanText.h"

namespace texmill {
namespace {

// What `sh -c "printf '%s\n' WORDS"` prints, one word a line.
std::string throughShell(const std::vector<std::string>& words) {
    const std::string command = "printf '%s|' " + ShellCommand(words);
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run /bin/sh";
        return {};
    }
    std::string out;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        out.append(buffer, got);
    }
    return out;
}

TEST(PlanTextTest, ShellWordsComeBackExactly) {
    const std::vector<std::string> words = {
        "plain/path.png", "with space", "it's",       "$HOME", "`cmd`",     "a\"b",       "*.png",
        "-dash",          "tab\there",  "semi;colon", "",      "new\nline", "back\\slash"};
    std::string expected;
    for (const std::string& word : words) {
        expected += word + "|";
    }
    EXPECT_EQ(throughShell(words), expected);
    EXPECT_EQ(ShellQuoted("a/b.png"), "a/b.png");
}

TEST(PlanTextTest, NinjaEscapes) {
    EXPECT_EQ(NinjaPath("a b:c$d.png"), "a$ b$:c$$d.png");
    EXPECT_EQ(NinjaValue("echo '$x' a:b"), "echo '$$x' a:b");
    std::ostringstream plan;
    WriteNinjaPlan({{"in put.png", "out.tga", {"tool", "convert", "in put.png", "out.tga"}}}, plan);
    EXPECT_NE(plan.str().find("build out.tga: convert in$ put.png\n"
                              "  cmd = tool convert 'in put.png' out.tga\n"),
              std::string::npos)
        << plan.str();
}

}  // namespace
}  // namespace texmill
