// The one font of every window and menu. The window's fixed layout was drawn
// for a narrow 11-pixel sans serif. DejaVu Sans Condensed (fonts-dejavu-extra)
// is the narrow face a Debian desktop reliably has; at 11 pixels "Number of
// MipMap levels (0 for default)" still runs into the frame of its group box,
// at 10 every caption fits with room to spare. Pixels, not points, so the
// layout does not move with the screen's dpi.
#pragma once

#include <QFont>

namespace texmill {

QFont programFont();

}  // namespace texmill
