// Pictures of every kind people have, read whole into memory of their own,
// ahead of the grid, so that a picture larger than the grid can still be
// resized, and a question about its size asked before anything changes.
// TGA files go through our own reader (any sides up to 2048), BMP files
// through our header checks and then Qt's loader; every other kind through
// Qt's image readers, which the Debian package of image plugins extends
// (JPEG with its EXIF orientation applied, PNG of every colour type and
// depth, WebP, TIFF, and GIF's first frame). Before a reader decodes
// anything, the sides it reports are checked against the largest picture we
// take, and a PNG's chunks against what its sides can need, so that neither
// a huge picture nor a decompression bomb costs more than a moment.
#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "image/ImageStore.h"
#include "interchange/PictureKind.h"

namespace texmill {

struct Picture {
    // Format_RGBA8888, colours not premultiplied.
    QImage pixels;
    // The file has an alpha channel (true even where it is 255 everywhere).
    bool hasAlpha = false;
    // What the file held.
    PictureKind kind = PictureKind::Png;
};

// The largest picture read: 64 megapixels (8192 x 8192).
constexpr qint64 kLargestPicturePixels = 8192ll * 8192;

// Reads the picture at `path`, a TGA by its name's extension, any other
// kind by its content. `work` lends its scratch buffers to the TGA reader;
// its grid and properties are not touched. Throws DecodeError with the path
// set. A refusal carries what the libraries said while they read (Qt's
// and libpng's warnings, when the command-line tool collects them); a
// picture read is read without them, so no warning reaches a later
// failure that it has nothing to do with.
Picture ReadPicture(const std::string& path, ImageStore& work);

// True for the names of the pictures ReadPicture takes: .tga, .bmp, .png,
// .jpg, .jpeg, .webp, .tif, .tiff and .gif in any letter case.
bool IsPictureName(const QString& name);

}  // namespace texmill
