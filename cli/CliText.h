// Text the command-line tool prints. File names are bytes and may hold
// anything: in plain text a control character is printed as '?'
// (util/PlainText.h), and in JSON every string is escaped, C0 and C1
// controls as \u00XX and bytes that are not UTF-8 as \udcXX so the name can
// be recovered.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "util/PlainText.h"

namespace texmill {

std::string jsonString(std::string_view text);

// One line about a failure with `file`: a refusal gives the refused file's
// path and its reason, a file error names its file already, and anything
// else is put after `file`.
std::string failureText(const std::string& file, const std::exception& error);

}  // namespace texmill
