#include "app/ProgramFont.h"

namespace texmill {

QFont programFont() {
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    // Pixels, not points, so the layout does not move with the screen's dpi.
    font.setPixelSize(10);
    return font;
}

}  // namespace texmill
