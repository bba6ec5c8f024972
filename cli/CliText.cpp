/*
 * Makes strings fit to print: jsonString quotes arbitrary bytes as one JSON string, and
 * failureText words an exception as one line. jsonString steps through the text one UTF-8 sequence
 * at a time, so multi-byte characters are copied whole.
 */
#include "cli/CliText.h"

#include "interchange/Conversion.h"
#include "util/CommandError.h"
#include "util/PlainText.h"
#include "util/Utf8.h"

namespace texmill {

namespace {

std::string hex4(unsigned value) {
    static const char* const kHex = "0123456789abcdef";
    std::string digits = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        digits += kHex[(value >> shift) & 15];
    }
    return digits;
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, at).length;
        if (length == 0) {
            quoted += hex4(0xDC00 + static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char c = text[at];
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (isControlCodePoint(static_cast<unsigned char>(c))) {
                    quoted += hex4(static_cast<unsigned char>(c));
                } else if (length == 2 && static_cast<unsigned char>(c) == 0xC2 &&
                           isControlCodePoint(static_cast<unsigned char>(text[at + 1]))) {
                    quoted += hex4(static_cast<unsigned char>(text[at + 1]));
                } else {
                    quoted.append(text.substr(at, length));
                }
        }
        at += length;
    }
    return quoted + '"';
}

std::string failureText(const std::string& file, const std::exception& error) {
    return FailureOf(file, error).line();
}

}  // namespace texmill
