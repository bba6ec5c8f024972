// File names are bytes on Linux and need not be UTF-8: old mod archives
// carry Latin-1 names such as "\xE9t\xE9.dds". Paths travel through QString
// in the window, and Qt's own conversion turns such bytes into U+FFFD, after
// which the file cannot be found again. These two convert without loss:
// valid UTF-8 reads as usual, and every byte of an invalid sequence becomes
// one of the code points U+DC80..U+DCFF, which turn back into that byte.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace texmill {

QString decodePath(std::string_view bytes);
std::string encodePath(const QString& path);

}  // namespace texmill
