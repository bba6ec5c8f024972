/*
 * Builds the refusals that readers throw, with byte counts worded for users.
 */
#include "codecs/DecodeError.h"

namespace texmill {

DecodeError::DecodeError(Refusal reason, const std::string& text)
    : CommandError(text), reason_(reason) {}

std::string ByteCount(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

DecodeError TruncatedFile(Refusal reason, const std::string& what, std::uint64_t needed,
                          std::uint64_t has) {
    // With 136 needed and 1 present the text ends "it needs 136 bytes but has only 1 byte."
    return DecodeError(reason, "The file is too short for " + what + ": it needs " +
                                   ByteCount(needed) + " but has only " + ByteCount(has) + ".");
}

}  // namespace texmill
