// The one image store the fuzz targets decode into, allocated on first use
// and kept for the whole run as the program keeps its workspace.
#pragma once

#include "codecs/ImageStore.h"

namespace texmill {

ImageStore& FuzzStore();

}  // namespace texmill
