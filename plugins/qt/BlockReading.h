// Which block arithmetic the plug-in decodes DXT levels with, chosen by
// the environment as the desktop's other texture loaders choose it:
// TEXMILL_READING=texmill (the default: the pixels the viewer shows) or
// standard (the arithmetic graphics hardware uses). An unknown value keeps
// the default and says so once, so a typo does not pass unnoticed.
#pragma once

#include <texmill/texmill.h>

namespace texmill::qt {

texmill_reading BlockReadingFromEnvironment();

}  // namespace texmill::qt
