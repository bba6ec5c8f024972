// Writes the current image of the grid to a file: PNG through QImage (RGBA
// when the image has alpha, RGB otherwise) or raw RGBA (rows top to bottom,
// columns left to right, the grid's R, G, B, A bytes). Files are written to a
// temporary name and renamed, so a failed write never replaces the user's
// file with half of one.
#pragma once

#include <QImage>
#include <QString>

#include "codecs/ImageStore.h"

namespace texmill {

QImage gridToImage(const ImageStore& store);
void writePng(const ImageStore& store, const QString& path);
void writeRawRgba(const ImageStore& store, const QString& path);

}  // namespace texmill
