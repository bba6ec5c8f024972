#include "interchange/ReadPicture.h"

#include "codecs/ReadTexture.h"
#include "interchange/BmpImport.h"
#include "interchange/Conversion.h"
#include "interchange/ImageFiles.h"
#include "interchange/PngImport.h"

namespace texmill {

void ReadPictureFile(const std::string& path, ImageStore& store) {
    const std::string extension = LowerExtension(path);
    if (extension == ".tga") {
        ImportTgaFile(path, store);
    } else if (extension == ".bmp") {
        ImportBMP(path, BmpLayer::Image, store);
    } else if (extension == ".png") {
        ImportPNG(path, store);
    } else {
        ReadTextureFile(path, store);
    }
}

}  // namespace texmill
