// The one UTF-8 reader behind file names, plain text and JSON strings: each
// valid length with its code point, and each way bytes fail to be a
// sequence, right at the boundaries where a looser reader would accept.
#include "util/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace texmill {
namespace {

TEST(Utf8, SequencesAndTheirBoundaries) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t length;
        char32_t code;
    };
    const Case cases[] = {
        {"ASCII", "a", 1, U'a'},
        {"NUL", std::string(1, '\0'), 1, 0},
        {"smallest two-byte", "\xc2\x80", 2, 0x80},
        {"overlong two-byte", "\xc1\xbf", 0, 0},
        {"smallest three-byte", "\xe0\xa0\x80", 3, 0x800},
        {"overlong three-byte", "\xe0\x9f\xbf", 0, 0},
        {"last before the surrogates", "\xed\x9f\xbf", 3, 0xD7FF},
        {"surrogate", "\xed\xa0\x80", 0, 0},
        {"smallest four-byte", "\xf0\x90\x80\x80", 4, 0x10000},
        {"overlong four-byte", "\xf0\x8f\xbf\xbf", 0, 0},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
        {"lead F5", "\xf5\x80\x80\x80", 0, 0},
        {"lone continuation byte", "\x80", 0, 0},
        {"cut short", "\xe2\x82", 0, 0},
        {"continuation missing", "\xe2\x82t", 0, 0},
    };
    for (const Case& c : cases) {
        const Utf8Sequence sequence = Utf8SequenceAt(c.bytes, 0);
        EXPECT_EQ(sequence.length, c.length) << c.name;
        EXPECT_EQ(sequence.code, c.code) << c.name;
    }
}

TEST(Utf8, ReadsFromTheGivenPosition) {
    const std::string text = "a\xe2\x82\xac";
    EXPECT_EQ(Utf8SequenceAt(text, 1).length, 3u);
    EXPECT_EQ(Utf8SequenceAt(text, 1).code, char32_t{0x20AC});
    EXPECT_EQ(Utf8SequenceAt(text, 2).length, 0u) << "a continuation byte starts nothing";
}

}  // namespace
}  // namespace texmill
