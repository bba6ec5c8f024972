// Reading UTF-8 one sequence at a time, for text whose bytes come from the
// system (file names) and need not be UTF-8 at all. A sequence counts only
// when it is the shortest form of a code point up to U+10FFFF that is not a
// surrogate; everything else is left to the caller to show byte by byte,
// so no two byte strings read as the same text.
#pragma once

#include <cstddef>
#include <string_view>

namespace texmill {

struct Utf8Sequence {
    // 1 to 4, or 0 when the bytes at the position are not a valid sequence
    // (overlong, surrogate, beyond U+10FFFF, cut short).
    std::size_t length = 0;
    // The code point; 0 when `length` is 0.
    char32_t code = 0;
};

// The sequence starting at byte `at` of `text`, which must be inside it.
Utf8Sequence Utf8SequenceAt(std::string_view text, std::size_t at);

}  // namespace texmill
