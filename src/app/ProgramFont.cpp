/*
 * Builds the font by family name; Qt substitutes another face if it is missing.
 */
#include "app/ProgramFont.h"

namespace texmill {

QFont programFont() {
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(10);
    return font;
}

}  // namespace texmill
