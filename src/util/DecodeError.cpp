/*
 * Builds the messages for refused files. A refusal starts as a bare sentence, gets its path later
 * from the code that opened the file, and textAfterName joins the two when the text is shown.
 */
#include "util/DecodeError.h"

namespace texmill {

DecodeError::DecodeError(Refusal reason, const std::string& text)
    : CommandError(text), reason_(reason) {}

bool DecodeError::hasFixedText() const {
    return reason_ == Refusal::TooBig || reason_ == Refusal::ImportFormat ||
           reason_ == Refusal::MaskSize;
}

std::string DecodeError::textAfterName() const {
    if (hasFixedText() || path_.empty()) {
        return what();
    }
    // For "maps/a.ptx" the name is "a.ptx"; a path without a slash is used whole.
    const std::size_t slash = path_.rfind('/');
    return (slash == std::string::npos ? path_ : path_.substr(slash + 1)) + ": " + what();
}

std::string ByteCount(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Returns the error instead of throwing it, so the throw is up to the caller.
DecodeError TruncatedFile(Refusal reason, const std::string& what, std::uint64_t needed,
                          std::uint64_t has) {
    return DecodeError(reason, "The file is too short for " + what + ": it needs " +
                                   ByteCount(needed) + " but has only " + ByteCount(has) + ".");
}

}  // namespace texmill
