#include "workspace/PreviewRect.h"

#include <algorithm>

namespace texmill {

namespace {

// 256 * small / large rounded to nearest, at least 1.
int scaledSide(int small, int large) {
    const long long scaled =
        (static_cast<long long>(PreviewRect::kSide) * small + large / 2) / large;
    return static_cast<int>(std::max(1LL, scaled));
}

}  // namespace

PreviewRect fitPreviewRect(int width, int height) {
    PreviewRect rect;
    if (width <= 0 || height <= 0) {
        return rect;
    }
    const int quotient = width / height;
    if (quotient > 1) {
        // A line of a texture stays a line: 2048 x 1 is 256 x 1, not nothing.
        rect.bottom = std::max(1, PreviewRect::kSide / quotient);
        return rect;
    }
    const int inverse = height / width;
    if (inverse == 0) {
        rect.bottom = scaledSide(height, width);
        return rect;
    }
    rect.right = std::max(1, PreviewRect::kSide / inverse);
    return rect;
}

}  // namespace texmill
