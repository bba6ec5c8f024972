// The one image store the fuzz targets decode into, allocated on first use
// and kept for the whole run as the program keeps its workspace, plus a sink
// that ignores the fade colour.
#pragma once

#include "codecs/FadeColour.h"
#include "codecs/ImageStore.h"

namespace texmill {

ImageStore& FuzzStore();

class IgnoredFade final : public FadeColourSink {
public:
    void showWrittenFade(const FadeColour&) override {}
};

}  // namespace texmill
