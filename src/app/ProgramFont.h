// The one font of every window and menu. The window's fixed layout was drawn
// for a narrow 11-pixel sans serif; DejaVu Sans Condensed (fonts-dejavu-extra)
// is the narrow face a Debian desktop reliably has, and at the size chosen
// here every caption fits its control.
#pragma once

#include <QFont>

namespace texmill {

QFont programFont();

}  // namespace texmill
