// The one error type a command ends with. The window catches it around every
// command and shows its text in a modal box with its title; the command-line
// tool prints it to stderr. Failures the program checks for itself carry the
// fixed text of their message (scripts and the tests match it); unchecked ones (I/O, an index out
// of range) carry a clear description.
#pragma once

#include <stdexcept>
#include <string>

namespace texmill {

class CommandError : public std::runtime_error {
public:
    explicit CommandError(const std::string& text, std::string title = "Error")
        : std::runtime_error(text), title_(std::move(title)) {}

    const std::string& title() const noexcept { return title_; }

private:
    std::string title_;
};

// A file that cannot be opened, read or written; its text already names the
// file and the cause, so callers show it as it is.
class FileError : public CommandError {
public:
    using CommandError::CommandError;
};

}  // namespace texmill
