#include "interchange/ReadPicture.h"

#include "codecs/ReadTexture.h"
#include "interchange/BmpImport.h"
#include "interchange/ImageFiles.h"
#include "interchange/PngImport.h"

namespace texmill {

namespace {

// ".png" for "A.PNG"; "" for a name without a dot after its last slash.
std::string lowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) {
        return {};
    }
    std::string extension = path.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

}  // namespace

void ReadPictureFile(const std::string& path, ImageStore& store) {
    const std::string extension = lowerExtension(path);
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
