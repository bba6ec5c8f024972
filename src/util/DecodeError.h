// The refusal of a file by a reader or an import. Each refusal has a name so
// that callers and tests can tell "not this format" from "outside what we
// read" and from "damaged". Its text is a sentence about the file; the one
// who opened the file adds its path as a field, and the text users see puts
// the file's name in front, except for the few fixed messages that name no
// file: they state a rule of every import (the size limit, the import
// formats, the mask size), so they read the same whichever file broke it,
// and scripts that match them keep working. The title is "Error".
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
    // An import whose sides or pixel format are outside what it takes.
    ImportFormat,
    // A mask whose size differs from the image's.
    MaskSize,
    // Image data whose structure is broken (a run-length packet past the
    // image's end, a bitmap that loads otherwise than its header says).
    Damaged,
};

class DecodeError : public CommandError {
public:
    DecodeError(Refusal reason, const std::string& text);

    Refusal reason() const { return reason_; }
    // The path of the refused file as the system gave it; empty until the
    // caller that opened it sets it, through WithRefusalPath.
    const std::string& path() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }
    // The fixed messages (the size limit, the import formats, the mask size)
    // are shown word for word; every other text follows the file's name.
    bool hasFixedText() const;
    // The text the window shows: "name: text", or the fixed message.
    std::string textAfterName() const;

private:
    Refusal reason_;
    std::string path_;
};

// Runs `step`, which reads or checks the file at `path` (bytes as the
// system gave them), and returns what it returns; a refusal it throws goes
// on carrying `path`, so whoever shows it can name the file. This is the one
// way a refusal gets its path: the readers work on byte sources and never
// know one.
template <typename Step>
auto WithRefusalPath(const std::string& path, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (DecodeError& refusal) {
        refusal.setPath(path);
        throw;
    }
}

// "1 byte", "2 bytes": counts in messages users read.
std::string ByteCount(std::uint64_t count);

// A refusal for data that ends early, naming how many bytes the file would
// need in all and how many it has.
DecodeError TruncatedFile(Refusal reason, const std::string& what, std::uint64_t needed,
                          std::uint64_t has);

}  // namespace texmill
