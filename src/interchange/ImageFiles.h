// The file side of the commands that write or import images, shared by the
// window and the command-line tool. Paths are bytes as the system gives
// them. Every writer checks its inputs first and then writes through an
// AtomicFileSink, so a failure (a full disk, a read-only folder) leaves an
// existing file exactly as it was and no temporary file behind; the error
// names the file written and the cause. Imports change nothing when they
// refuse a file, and their refusals carry its path.
#pragma once

#include <QImage>
#include <string>

#include "codecs/PtxWriter.h"
#include "codecs/formats/BmpLayer.h"
#include "codecs/formats/TgaLayout.h"
#include "image/ImageStore.h"
#include "interchange/PictureKind.h"

namespace texmill {

void SaveUncompressedPtxFile(ImageStore& store, const PtxWriteSettings& settings,
                             const std::string& path);
// 32 bits per pixel with the alpha bytes when the image has alpha, else 24.
void ExportTgaFile(const ImageStore& store, const std::string& path);
// A 24-bit BMP of the image's colours, or of its alpha as grey.
void ExportBmpFile(const ImageStore& store, BmpLayer layer, const std::string& path);
// The image as a picture: RGBA8888 with its alpha, or RGB888 for an image
// without alpha.
QImage GridToImage(const ImageStore& store);

// `image` encoded as `kind` by Qt's writer, written atomically; a kind
// without alpha (JPEG, BMP) gets the colours alone.
void WritePictureFile(const QImage& image, PictureKind kind, const std::string& path);
// `image` encoded as PNG, written atomically.
void WritePngFile(const QImage& image, const std::string& path);
// RGBA with the image's alpha, or RGB for an image without alpha.
void ExportPngFile(const ImageStore& store, const std::string& path);
// Rows top to bottom of R, G, B, A bytes; A is 255 for an image without
// alpha, whatever the grid's alpha bytes hold.
void ExportRawRgbaFile(const ImageStore& store, const std::string& path);

TgaImage ImportTgaFile(const std::string& path, ImageStore& store);

}  // namespace texmill
