// Names shown as plain text, on a terminal or in a caption. File names are
// bytes and may hold anything: a control character could move the cursor,
// end a line early or start an escape sequence that drives the terminal.
// Every control character is shown as '?': C0 (below 0x20), DEL and C1
// (the code points U+0080..U+009F, and single bytes 0x80..0x9F that are not
// part of valid UTF-8, which 8-bit terminals take as C1 too). Everything
// else, including bytes that are not UTF-8, is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace texmill {

// True for the code points plain text replaces.
constexpr bool isControlCodePoint(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string plainText(std::string_view text);

}  // namespace texmill
