/*
 * Paints the icon back to front, cells, then fade, then outline, since each step covers part of
 * the one before; as a QPixmap it needs the QApplication to exist first.
 */
#include "app/AboutIcon.h"

#include <QLinearGradient>
#include <QPainter>

namespace texmill {

QPixmap aboutIcon() {
    constexpr int kSide = 32;
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(2, 2, 28, 28);
    const QColor cells[] = {QColor(200, 60, 50), QColor(70, 160, 70), QColor(60, 90, 200),
                            QColor(230, 190, 60)};
    for (int i = 0; i < 4; ++i) {
        // i % 2 is the column and i / 2 the row: cell 3 starts at (16, 16) and ends at the tile's
        // edge, 30.
        const QRectF cell(tile.left() + (i % 2) * 14, tile.top() + (i / 2) * 14, 14, 14);
        painter.fillRect(cell, cells[i]);
    }
    // The right half fades towards transparent, as an alpha channel would.
    QLinearGradient fade(16, 0, 30, 0);
    // The white goes from alpha 0 to 200, not 255, so the cells still show through at the right
    // edge.
    fade.setColorAt(0, QColor(255, 255, 255, 0));
    fade.setColorAt(1, QColor(255, 255, 255, 200));
    painter.fillRect(QRectF(16, 2, 14, 28), fade);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    painter.drawRoundedRect(tile, 3, 3);
    return picture;
}

}  // namespace texmill
