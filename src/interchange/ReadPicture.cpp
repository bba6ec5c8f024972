#include "interchange/ReadPicture.h"

#include "codecs/ReadTexture.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "workspace/FileNames.h"

namespace texmill {

void ReadPictureFile(const std::string& path, ImageStore& store) {
    if (IsPictureName(decodePath(path))) {
        PlacePicture(ReadPicture(path, store), store);
    } else {
        ReadTextureFile(path, store);
    }
}

}  // namespace texmill
