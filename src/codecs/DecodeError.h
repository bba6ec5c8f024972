// The refusal of a texture file by a reader. Each refusal has a name so that
// callers and tests can tell "not this format" from "outside what we read"
// and from "damaged"; its text is a sentence shown to the user after the
// file's name, and its title is the usual "Error".
#pragma once

#include <cstdint>
#include <string>

#include "util/CommandError.h"

namespace texmill {

enum class Refusal {
    NotPtx,
    UnsupportedKind,
    HeaderTruncated,
    PayloadTruncated,
    PackedTruncated,
    ZeroSide,
    TooBig,
    BadPackedSize,
    UnpacksShort,
};

class DecodeError : public CommandError {
public:
    DecodeError(Refusal reason, const std::string& text);

    Refusal reason() const { return reason_; }

private:
    Refusal reason_;
};

// "1 byte", "2 bytes": counts in messages users read.
std::string ByteCount(std::uint64_t count);

// A refusal for data that ends early, naming how many bytes the file would
// need in all and how many it has.
DecodeError TruncatedFile(Refusal reason, const std::string& what, std::uint64_t needed,
                          std::uint64_t has);

}  // namespace texmill
