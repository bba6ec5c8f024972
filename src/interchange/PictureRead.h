// Pictures of every kind people have, read whole into memory of their own,
// ahead of the grid, so that a picture larger than the grid can still be
// resized, and a question about its size asked before anything changes.
// TGA files go through our own reader (any sides up to 2048), BMP files
// through our header checks and then Qt's loader; every other kind through
// Qt's image readers, which the Debian package of image plugins extends
// (JPEG with its EXIF orientation applied, PNG of every colour type and
// depth, WebP, TIFF, and GIF's first frame). Before a reader decodes
// anything, the sides it reports are checked against the largest picture we
// take; a PNG's image data is inflated and counted beside the decoder, which
// is cut off as soon as the data passes what the sides need, so that
// neither a huge picture nor a decompression bomb costs more than a moment.
// A large picture is held once: the reader takes the file from disk rather
// than from a copy of its bytes, and its image becomes the RGBA picture in
// place where Qt can convert in place (8-bit pictures); a JPEG that a resize
// makes smaller is decoded at a reduced scale of its blocks.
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

// The largest picture read: at most 8192 pixels a side and 64 megapixels
// in all (8192 x 8192), so that neither a long strip nor a large square
// costs more than that square.
constexpr int kLargestPictureSide = 8192;
constexpr qint64 kLargestPicturePixels = qint64(kLargestPictureSide) * kLargestPictureSide;

// Reads the picture at `path`, a TGA by its name's extension, any other
// kind by its content. `work` lends its scratch buffers to the TGA reader;
// its grid and properties are not touched. Throws DecodeError with the path
// set. A refusal carries what the libraries said while they read (Qt's
// and libpng's warnings, when the command-line tool collects them); a
// picture read is read without them, so no warning reaches a later
// failure that it has nothing to do with.
Picture ReadPicture(const std::string& path, ImageStore& work);

struct PictureEdits;

// As ReadPicture, for a conversion that will apply `edits`: they come back
// pinned to the file's sides (PinnedEdits), and a JPEG that the resize makes
// smaller is decoded at a reduced scale of its blocks, never below the
// sides the resize asks for, so that the resize starts from fewer pixels.
Picture ReadPictureFor(const std::string& path, ImageStore& work, PictureEdits& edits);

// True for the names of the pictures ReadPicture takes: .tga, .bmp, .png,
// .jpg, .jpeg, .webp, .tif, .tiff and .gif in any letter case.
bool IsPictureName(const QString& name);

}  // namespace texmill
