// texmill-cli thumbnail IN OUT SIZE: the picture a file manager shows for a
// texture. IN is a PTX or DDS file (told apart by content) or any picture
// convert reads; OUT is a picture of the kind its extension names (PNG,
// JPEG, WebP, TIFF or BMP; any other extension is wrong usage) of the whole
// image scaled to fit SIZE x SIZE with its aspect kept, each side at
// least one pixel, smoothly, with the alpha channel when the image has one and OUT's kind holds it.
// An image already inside SIZE x SIZE keeps its size: file managers scale
// small pictures up themselves, and a blurred 8 x 8 tile helps nobody. OUT is
// replaced only when the new file is complete. Exit status kExitDone,
// kExitFailed with one line on stderr when IN is refused or OUT cannot be
// written, kExitUsage.
// The desktop's thumbnailer entry runs it as `texmill-cli thumbnail %i %o %s`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <QSize>

namespace texmill {

int RunThumbnail(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The size of the thumbnail of a `width` x `height` image for a `box`-pixel
// square.
QSize thumbnailSize(int width, int height, int box);

}  // namespace texmill
