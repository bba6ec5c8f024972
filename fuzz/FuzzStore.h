// The one image store the fuzz targets decode into, allocated on first use
// and kept for the whole run as the program keeps its workspace.
#pragma once

#include "image/ImageStore.h"

namespace texmill {

ImageStore& FuzzStore();

}  // namespace texmill
