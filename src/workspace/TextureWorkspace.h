// The one texture state of a run: the Qt-free image store plus what only the
// window needs (names, the two 24-bit preview bitmaps and the rectangle they
// are drawn into). The program creates exactly one and hands it to the window
// and the commands; tests make their own.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "codecs/formats/TextureKind.h"
#include "image/ImageStore.h"
#include "workspace/PreviewRect.h"

namespace texmill {

class TextureWorkspace : public ImageStore {
public:
    TextureWorkspace();

    // Sizes both previews to ImageWidth x ImageHeight, colour first; a
    // bitmap that already has that size keeps its pixels.
    void resizePreviews();
    // Refits PreviewRect to the current image size.
    void fitPreview();
    // After the image changed: resizes the previews, refits PreviewRect and
    // refills the previews named by `selector` (as RGB2Bitm). Returns the
    // rectangle of the previous draw, which the window clears to grey.
    texmill::PreviewRect refreshPreviews(const QString& selector);

    // Copies the grid into the previews: "RGB" the colour bitmap, "A" the
    // alpha bitmap as grey, "Both" both; any other text (compared exactly)
    // changes neither. Shows the busy cursor while it copies.
    void RGB2Bitm(const QString& selector);

    QString TextureName;
    QString ProgramFolder;
    // The container of the texture last opened; none before the first. The
    // program reads it back nowhere (the open shows the kind through the
    // compression label), but the workspace keeps the whole state of the
    // last open, so that what was opened can be asked of it without reading
    // the file again, as the open command's tests do.
    std::optional<Container> FileKind;
    QImage RgbPreview;
    QImage AlphaPreview;
    texmill::PreviewRect PreviewRect;
};

// The texture name a file gives: its name without folder, less its
// extension however long ("stone.ptx" and "photo.jpeg" give "stone" and
// "photo"); a name without one, which the readers take by its content, is
// kept whole.
QString textureNameOf(const QString& path);

}  // namespace texmill
