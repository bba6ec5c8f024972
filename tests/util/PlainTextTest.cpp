// Names as plain text: every C0 and C1 control and DEL shows as '?', in
// UTF-8 and as stray bytes; printable text, including bytes that are not
// UTF-8, stays as it is.
#include "util/PlainText.h"

#include <gtest/gtest.h>

namespace texmill {
namespace {

TEST(PlainText, ControlCharactersShowAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string in;
        std::string shown;
    };
    const Case cases[] = {
        {"plain ASCII", "stone.ptx", "stone.ptx"},
        {"C0: newline, tab, escape", "a\nb\tc\x1b[2J.ptx", "a?b?c?[2J.ptx"},
        {"DEL", "a\x7f.ptx", "a?.ptx"},
        {"C1 as UTF-8: CSI, NEL, first and last",
         "a\xc2\x9b"
         "2J\xc2\x85\xc2\x80\xc2\x9f",
         "a?2J???"},
        {"stray C1 bytes",
         "a\x9b"
         "2J\x80",
         "a?2J?"},
        {"first printable after C1", "\xc2\xa0\xc3\xa9t\xc3\xa9", "\xc2\xa0\xc3\xa9t\xc3\xa9"},
        {"three- and four-byte UTF-8", "\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"Latin-1 bytes that are not UTF-8", "\xe9t\xe9\xff", "\xe9t\xe9\xff"},
        {"a cut-off sequence at the end", "a\xc2", "a\xc2"},
        {"NUL", std::string("a\0b", 3), "a?b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainText(c.in), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace texmill
