// The open command's work, shared by the window and the command-line tool:
// classify a PTX or DDS file from the bytes read, decode it into the
// workspace, refit and refill the previews and produce the status texts. The file is opened once
// and read through that one handle. A refused file changes nothing: the previous image, its
// properties, names and previews stay, and the error names the file.
#pragma once

#include <QString>
#include <cstdint>

#include "codecs/FadeColour.h"
#include "workspace/TextureWorkspace.h"

namespace texmill {

struct OpenedTexture {
    // The rectangle of the previous draw, which the window clears to grey
    // before drawing into the refitted PreviewRect.
    texmill::PreviewRect previousRect;
    QString sizeText;
    QString mipLevelsText;
    QString compressionText;
    // Tick reading taken when decoding began; the window stops the watch
    // once the previews are drawn.
    std::uint32_t stopwatchStart = 0;
};

// "PTX" or "DDS" for a workspace FileKind of "PTX" or "DXT".
QString kindName(const QString& fileKind);

OpenedTexture OpenTexture(const QString& path, TextureWorkspace& ws, FadeColourSink& writtenFade);

}  // namespace texmill
