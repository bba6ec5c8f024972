// Turning what the readers and writers throw into a status and the message
// texmill-cli prints for the same failure: a refusal or any other failure
// after the path of the file it concerns, a file that cannot be opened,
// read or written in the words that already name it. As on texmill-cli's
// terminal, every control character of a message (a path's, most often)
// reads as '?' (util/PlainText.h). Nothing is thrown across the C
// interface.
#pragma once

#include <exception>
#include <string>

#include "texmill/texmill.h"
#include "util/DecodeError.h"

namespace texmill::library {

// A refusal of bytes that are neither a PTX nor a DDS texture.
class NotATexture : public DecodeError {
public:
    explicit NotATexture(const DecodeError& refusal) : DecodeError(refusal) {}
};

// A missing or out-of-range argument.
class ArgumentError : public CommandError {
public:
    using CommandError::CommandError;
};

// A picture a PTX file cannot hold, or a compressor failure.
class WriteError : public CommandError {
public:
    using CommandError::CommandError;
};

// Fills `error` (when given) and returns the status.
texmill_status Report(texmill_status status, const std::string& message, texmill_error* error);

// The status and message of `failure` about the file at `path` (empty for
// memory); a failure of no type of ours takes `otherwise`.
texmill_status ReportFailure(std::exception_ptr failure, const std::string& path,
                             texmill_status otherwise, texmill_error* error);

// Runs `step`; OK, or the status and message of what it threw.
template <typename Step>
texmill_status Guarded(const std::string& path, texmill_status otherwise, texmill_error* error,
                       Step&& step) {
    try {
        step();
    } catch (...) {
        return ReportFailure(std::current_exception(), path, otherwise, error);
    }
    return Report(TEXMILL_OK, {}, error);
}

}  // namespace texmill::library
