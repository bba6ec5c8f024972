// What happens to a picture between its file and the grid: turned upside
// down, resized to sides the user names or to the nearest powers of two the
// game takes, and then placed in the grid. The resize premultiplies colours
// by alpha for the filter (codecs/Resample.h), so that transparent colours
// never bleed into the edges of what is opaque, and divides them out again.
#pragma once

#include <QSize>
#include <string_view>

#include "image/ImageStore.h"
#include "interchange/PictureRead.h"

namespace texmill {

enum class ResizeKind { None, Sides, PowersOfTwo };

// What the command line calls ResizeKind::PowersOfTwo; Sides are given as
// their numbers, WxH.
inline constexpr std::string_view kPowersOfTwoResize = "pow2";

struct PictureEdits {
    // Rows top to bottom: some writers store TGA rows the wrong way up.
    bool flip = false;
    ResizeKind resize = ResizeKind::None;
    // The sides of ResizeKind::Sides.
    QSize sides;
};

// Each side to the nearest power of two from 8 to 2048, halfway going up.
QSize NearestPowerOfTwoSides(QSize sides);

// The sides a picture of `sides` has after `edits`.
QSize EditedSides(QSize sides, const PictureEdits& edits);

// `edits` for a picture of `sides` with the resize as the sides it makes,
// so that they mean the same for the picture read at a reduced scale.
PictureEdits PinnedEdits(QSize sides, PictureEdits edits);

// Flips, then resizes the picture with the Lanczos filter on every core.
// A picture passed by move is edited in place where it can be.
Picture EditPicture(Picture picture, const PictureEdits& edits);

// The picture in rows 1..H, columns 1..W of the grid (R, G, B, A; A is 255
// for a picture without alpha), committing ImageWidth, ImageHeight and
// HasAlpha; other properties stay. Sides outside 1..2048 throw DecodeError
// and change nothing.
void PlacePicture(const Picture& picture, ImageStore& store);

// The grid's image as a picture.
Picture PictureOfGrid(const ImageStore& store);

}  // namespace texmill
