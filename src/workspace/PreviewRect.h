// Where the previews are drawn inside the 256 x 256 preview images, and the
// rule that fits an image's sides into it.
#pragma once

#include <QRect>

namespace texmill {

struct PreviewRect {
    static constexpr int kSide = 256;

    int left = 0;
    int top = 0;
    int right = kSide;
    int bottom = kSide;

    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const PreviewRect&) const = default;
};

// Power-of-two ratios (every texture the games take) divide 256 exactly, so
// an integer rule gives them whole sides with no rounding: a picture twice or
// more as wide as high keeps the full width and a height of 256 divided by the
// ratio, otherwise the full height and a width of 256 divided by height/width;
// a side that rule would make 0 (ratios over 256, such as 2048 x 1) is 1, so
// every image shows. Where that rule would divide by zero (width between the
// height and twice the height) the picture is fitted keeping its aspect, each
// side at least 1; an image with a side of 0 has nothing to fit and gets the
// whole area.
PreviewRect fitPreviewRect(int width, int height);

}  // namespace texmill
