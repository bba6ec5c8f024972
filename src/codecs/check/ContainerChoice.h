// Which container's check a file gets, from its first bytes and its name.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/check/TextureCheck.h"

namespace texmill {

enum class CheckedAs { Ptx, Dds, Neither };

struct ContainerChoice {
    CheckedAs as = CheckedAs::Neither;
    // The open command takes the file for DDS: bytes 84 to 87 spell one of
    // the games' codes.
    bool opensAsDds = false;
    // The name says the other container than the one the content decided.
    bool nameMisleads = false;
};

// `head` is the file's first 128 bytes, or all of a shorter file.
ContainerChoice ChooseContainer(std::span<const std::uint8_t> head, NamedAs named);

}  // namespace texmill
