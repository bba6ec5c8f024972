// The fade colour as users type it: three whole decimal numbers from 0 to
// 255, blanks around each allowed. Anything else is refused with a message
// that names the component, before a writer creates any file: a number
// outside the range is never stored as some other byte.
#pragma once

#include <string>
#include <string_view>

#include "image/FadeColour.h"

namespace texmill {

// Throws CommandError when any text is not a whole number from 0 to 255.
FadeColour ParseFadeColour(std::string_view red, std::string_view green, std::string_view blue);

// "R,G,B" as the command line takes it.
FadeColour ParseFadeTriple(std::string_view text);

}  // namespace texmill
