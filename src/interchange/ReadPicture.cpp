/*
 * Lets the name alone pick the reader, so a DDS file named "a.png" goes to the picture reader.
 */
#include "interchange/ReadPicture.h"

#include "codecs/ReadTexture.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "workspace/FileNames.h"

namespace texmill {

std::optional<PixelFormat> ReadPictureFile(const std::string& path, ImageStore& store,
                                           BlockReading reading) {
    if (IsPictureName(decodePath(path))) {
        // Decoding finishes before placing starts, so a refused picture leaves the grid untouched.
        PlacePicture(ReadPicture(path, store), store);
        return std::nullopt;
    }
    return ReadTextureFile(path, store, reading).format;
}

}  // namespace texmill
