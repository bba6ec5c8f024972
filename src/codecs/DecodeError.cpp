#include "codecs/DecodeError.h"

namespace texmill {

DecodeError::DecodeError(Refusal reason, const std::string& text)
    : CommandError(text), reason_(reason) {}

DecodeError TruncatedFile(Refusal reason, const std::string& what, std::uint64_t needed,
                          std::uint64_t has) {
    return DecodeError(reason, "The file is too short for " + what + ": it needs " +
                                   std::to_string(needed) + " bytes but has only " +
                                   std::to_string(has) + ".");
}

}  // namespace texmill
