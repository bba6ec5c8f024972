/*
 * Walks the text one UTF-8 sequence at a time, copying each or putting one '?' in its place. A
 * byte that starts no valid sequence is judged alone and stepped over singly, so the walk reaches
 * the end on any input.
 */
#include "util/PlainText.h"

#include "util/Utf8.h"

namespace texmill {

std::string plainText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(text, at);
        if (sequence.length == 0) {
            // A stray byte: 0x80..0x9F is C1 to an 8-bit terminal.
            shown += isControlCodePoint(static_cast<unsigned char>(text[at])) ? '?' : text[at];
            ++at;
            continue;
        }
        if (isControlCodePoint(sequence.code)) {
            shown += '?';
        } else {
            shown.append(text.substr(at, sequence.length));
        }
        at += sequence.length;
    }
    return shown;
}

}  // namespace texmill
