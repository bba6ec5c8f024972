// The program's picture: a 2 x 2 texture tile whose right half fades to white
// (colour beside alpha), drawn in code on a transparent 32 x 32 square. The About
// box shows it and the windows use it as their icon.
#pragma once

#include <QPixmap>

namespace texmill {

QPixmap aboutIcon();

}  // namespace texmill
