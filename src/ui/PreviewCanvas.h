// One 256 x 256 preview image of the window. It keeps its own canvas that
// commands fill and stretch-draw onto, so what one command draws stays until
// another draws over it (a smaller image leaves the rest of the last clear in
// place). The canvas starts transparent, showing the window face, until the
// first clear. Stretching is nearest-neighbour so single texels stay sharp.
#pragma once

#include <QImage>
#include <QWidget>

namespace texmill {

class PreviewCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 256;

    explicit PreviewCanvas(QWidget* parent = nullptr);

    void fillRect(const QRect& area, const QColor& colour);
    // Stretches the whole of `bitmap` into `area`.
    void stretchDraw(const QRect& area, const QImage& bitmap);

    const QImage& canvas() const { return canvas_; }

signals:
    void mousePressed(Qt::MouseButton button, const QPoint& globalPosition);
    // A left double click: the window opens its loupe.
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage canvas_;
};

}  // namespace texmill
