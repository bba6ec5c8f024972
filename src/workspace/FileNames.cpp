/*
 * Converts path bytes to UTF-16 and back. decodePath() turns each byte that Utf8SequenceAt()
 * rejects into a lone low surrogate, and encodePath() recognises that range and restores the byte.
 * The two must keep to the same base and range, or names that are not UTF-8 stop matching their
 * files.
 */
#include "workspace/FileNames.h"

#include "util/Utf8.h"

namespace texmill {

namespace {

// Bytes below 0x80 are valid by themselves, so escapes start at U+DC80. Valid UTF-8 never encodes
// a surrogate, so an escape cannot be confused with a decoded character.
constexpr char32_t kEscapeBase = 0xDC00;

}  // namespace

QString decodePath(std::string_view bytes) {
    QString path;
    path.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        const auto [length, code] = Utf8SequenceAt(bytes, at);
        if (length == 0) {
            // The byte 0xE9 becomes U+DCE9.
            path +=
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (code > 0xFFFF) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(static_cast<char16_t>(code));
        }
        at += length;
    }
    return path;
}

std::string encodePath(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    const auto put = [&](char32_t code) {
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // Pairs are tested before escapes, because the low half of a real pair can fall in the
        // escape range: U+1F480 is D83D DC80, and its second unit must not turn into the byte
        // 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
            QChar::isLowSurrogate(path[i + 1].unicode())) {
            put(QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += static_cast<char>(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            // Other lone surrogates have no UTF-8 form and become U+FFFD; decodePath() does not
            // produce them.
            put(0xFFFD);
        } else {
            put(unit);
        }
    }
    return bytes;
}

}  // namespace texmill
