// The commands that bring an image in, write it out or edit its alpha. Each
// asks through the dialog seam, checks what it was given before any file is
// created, and leaves the file work to the shared file commands, so the
// window and the command-line tool write the same bytes. An import shows
// its result through ShowImage with the parts of the window it replaced; a
// refused import changes nothing, the name and caption included.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "image/AlphaEdit.h"
#include "image/FadeText.h"
#include "image/ImageSides.h"
#include "interchange/BmpImport.h"
#include "interchange/CompressedSave.h"
#include "interchange/Conversion.h"
#include "interchange/ImageFiles.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "ui/Dialogs.h"
#include "ui/FileBrowser.h"
#include "ui/PreviewCanvas.h"
#include "ui/ProgressWait.h"
#include "ui/TForm1.h"
#include "util/InputFile.h"
#include "workspace/BusyCursor.h"
#include "workspace/FileNames.h"
#include "workspace/TextureWorkspace.h"

namespace texmill {

namespace {

// The same grey that ShowImage paints over an old preview area, so a cleared alpha pane looks like
// a hidden one.
const QColor kClearGrey(128, 128, 128);
const QString kPtxFilter = QStringLiteral("PTX files (*.ptx)");

}  // namespace

// Takes the text as it stands in the edits: what ComputeFog measured last, or what the user typed
// over it. Both save commands call this before asking for a path.
FadeColour TForm1::fadeFromEdits() const {
    return ParseFadeColour(EditR->text().toStdString(), EditG->text().toStdString(),
                           EditB->text().toStdString());
}

void TForm1::SaveUncompressedPTX() {
    // Checked before the dialog, so a bad number never costs a file.
    const PtxWriteSettings settings{SpinMM->value(), fadeFromEdits()};
    const QString path = dialogs_.saveFile(this, QStringLiteral("Save uncompressed PTX"),
                                           kPtxFilter, workspace_.TextureName + ".ptx");
    // An empty path is taken as a cancelled dialog; the commands here all end on it without
    // touching the workspace or a file.
    if (path.isEmpty()) {
        return;
    }
    // The null pointer stands for no compressor, which is what makes this the uncompressed save.
    WriteImageFile(workspace_, {OutputKind::Ptx, settings}, nullptr, encodePath(path));
    browser_->refreshFilesKeepingRow();
}

// Checks in order of cost: the external program first, then the numbers in the edits, then the
// dialog. Only after all three is the compressor set up.
void TForm1::SaveCompressedPTX() {
    // Folder and name are joined with nothing between them, so ProgramFolder has to end in a
    // separator.
    const QString program = workspace_.ProgramFolder + QStringLiteral("nvdxt.exe");
    if (!isRegularFile(encodePath(program))) {
        dialogs_.error(
            nullptr, QStringLiteral("File not found"),
            QStringLiteral("In order to save compressed PTX images you need \"nvdxt.exe\""));
        return;
    }
    const PtxWriteSettings settings{SpinMM->value(), fadeFromEdits()};
    const QString path = dialogs_.saveFile(this, QStringLiteral("Save compressed PTX"), kPtxFilter,
                                           workspace_.TextureName + ".ptx");
    if (path.isEmpty()) {
        return;
    }
    // Declared before the compressor, which is handed a pointer to it. Locals are destroyed in
    // reverse order, so the wait outlives the compressor; swapping the two would leave that
    // pointer dangling.
    ProgressWait wait(this);
    // A factory set on the window supplies the compressor in place of the real process; without
    // one, nvdxt.exe is run under CompressorTimeLimit.
    const std::unique_ptr<Compressor> compressor =
        compressorFactory_
            ? compressorFactory_(program, &wait)
            : std::make_unique<ProcessCompressor>(program, CompressorTimeLimit, &wait);
    // The compressor is only lent for the call; the unique_ptr keeps ownership until the command
    // returns.
    WriteImageFile(workspace_, {OutputKind::Ptx, settings}, compressor.get(), encodePath(path));
    browser_->refreshFilesUnselected();
}

void TForm1::ImportTGAClick() {
    const QString path = dialogs_.openFile(this, QStringLiteral("Import TGA image"),
                                           QStringLiteral("TGA image files (*.tga)"));
    if (path.isEmpty()) {
        return;
    }
    // The import comes before the view is built because ShowImage draws from the workspace. If it
    // throws, nothing below runs and the caption and previews stay.
    const TgaImage image = ImportTgaFile(encodePath(path), workspace_);
    // The file's depth decides about alpha: 32 bits per pixel shows the alpha pane and adds TGA
    // export, while 24 hides the pane.
    const bool withAlpha = image.bitsPerPixel == 32;
    ImageView view;
    view.textureName = textureNameOf(path);
    view.alpha = withAlpha ? AlphaView::Shown : AlphaView::Hidden;
    view.enabled = {ActionGroup::MaskImport, ActionGroup::ImageExport, ActionGroup::Save};
    // ShowImage only switches groups on, so leaving TgaExport out of the list does not itself turn
    // it off.
    if (withAlpha) {
        view.enabled << ActionGroup::TgaExport;
    }
    ShowImage(view);
}

void TForm1::ImportPictureClick() {
    const QString path = dialogs_.openFile(
        this, QStringLiteral("Import picture"),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.tif *.tiff *.gif *.tga *.bmp "
                       "*.PNG *.JPG *.JPEG *.WEBP *.TIF *.TIFF *.GIF *.TGA *.BMP)"));
    if (path.isEmpty()) {
        return;
    }
    ImportPicture(path);
}

// Imports from a path already chosen. The picture stays in a local until PlacePicture, so a
// declined resize leaves the caption and previews as they were.
void TForm1::ImportPicture(const QString& path) {
    Picture picture = ReadPicture(encodePath(path), workspace_);
    const QSize sides = picture.pixels.size();
    // Each side is tested by itself and one bad side is enough: at 300x256 the width alone brings
    // up the question.
    if (!IsImportSide(sides.width()) || !IsImportSide(sides.height())) {
        const QSize proposed = NearestPowerOfTwoSides(sides);
        const QString text =
            QStringLiteral("Image size must be 8,16,32...2048\nResize %1x%2 to %3x%4?")
                .arg(sides.width())
                .arg(sides.height())
                .arg(proposed.width())
                .arg(proposed.height());
        if (!dialogs_.question(this, QStringLiteral("Resize"), text, QStringLiteral("Resize"))) {
            return;
        }
        // Made after the question is answered, so the cursor is not busy while the user decides.
        // It lasts until the end of this block.
        const BusyCursor busy;
        // The result replaces the local picture, so the alpha shown below is that of the resized
        // picture.
        picture = EditPicture(picture, {false, ResizeKind::Sides, proposed});
    }
    PlacePicture(picture, workspace_);

    ImageView view;
    view.textureName = textureNameOf(path);
    view.alpha = picture.hasAlpha ? AlphaView::Shown : AlphaView::Hidden;
    view.enabled = {ActionGroup::MaskImport, ActionGroup::ImageExport, ActionGroup::Save};
    if (picture.hasAlpha) {
        view.enabled << ActionGroup::TgaExport;
    }
    ShowImage(view);
}

// Serves both BMP commands. An image brings a new name and colour; a mask changes only the alpha
// of the picture already loaded.
void TForm1::ImportBMPClick(BmpLayer layer) {
    const QString path =
        dialogs_.openFile(this,
                          layer == BmpLayer::Image ? QStringLiteral("Import BMP image")
                                                   : QStringLiteral("Import BMP mask"),
                          QStringLiteral("24Bit BMP image files (*.bmp)"));
    if (path.isEmpty()) {
        return;
    }
    // Remembered before the import, which may clear HasAlpha. If there was alpha and it is gone
    // afterwards, the pane must be hidden; if it survived, or there was none before, the pane is
    // left alone.
    const bool hadAlpha = workspace_.HasAlpha;
    ImportBMP(encodePath(path), layer, workspace_);

    ImageView view;
    view.mipLevelsText = QStringLiteral("0 MipMap levels");
    if (layer == BmpLayer::Image) {
        view.textureName = textureNameOf(path);
        // An image of another size drops the old alpha, which no longer fits.
        view.alpha = hadAlpha && !workspace_.HasAlpha ? AlphaView::Hidden : AlphaView::Untouched;
        view.enabled = {ActionGroup::MaskImport, ActionGroup::ImageExport, ActionGroup::Save};
    } else {
        // With colour off, ShowImage skips the colour preview and ComputeFog, so fade values the
        // user typed survive a mask import. No name is set either, so the caption stays.
        view.colour = false;
        view.alpha = AlphaView::Shown;
    }
    ShowImage(view);
}

// The starting values of the filter, the preset and the write describe the BMP image, and the
// branches change what differs. For a texture named wall the presets are wall.bmp, wall_A.bmp and
// wall.tga; the _A keeps the mask from being offered the image's name.
void TForm1::ExportClick(ExportFormat format) {
    QString filter = QStringLiteral("24bit BMP files (*.bmp)");
    QString preset = workspace_.TextureName + QStringLiteral(".bmp");
    if (format == ExportFormat::BmpMask) {
        preset = workspace_.TextureName + QStringLiteral("_A.bmp");
    } else if (format == ExportFormat::Tga) {
        filter = QStringLiteral("TGA files (*.tga)");
        preset = workspace_.TextureName + QStringLiteral(".tga");
    }
    const QString path = dialogs_.saveFile(this, QStringLiteral("Export"), filter, preset);
    if (path.isEmpty()) {
        return;
    }
    // For the BMP image the layer is not set here, so that case relies on the default in
    // ImageWrite.
    ImageWrite write{OutputKind::Bmp};
    if (format == ExportFormat::BmpMask) {
        write.bmpLayer = BmpLayer::Mask;
    } else if (format == ExportFormat::Tga) {
        write.kind = OutputKind::Tga;
    }
    WriteImageFile(workspace_, write, nullptr, encodePath(path));
}

// The bytes are inverted first and the preview is made from them afterwards; drawing without
// RGB2Bitm in between would show the old alpha. The selector A stands for alpha alone, as in
// ShowImage.
void TForm1::InvertAlpha() {
    InvertAlphaBytes(workspace_);
    workspace_.RGB2Bitm(QStringLiteral("A"));
    Image3->stretchDraw(workspace_.PreviewRect.toQRect(), workspace_.AlphaPreview);
}

// Drops the alpha by its flag; the pixel data is not touched here. The picture keeps its size, so
// the current PreviewRect is exactly the area to grey out, and the label is rewritten in
// ShowImage's format with RGB.
void TForm1::ClearAlpha() {
    workspace_.HasAlpha = false;
    DisableAlpha();
    Image3->fillRect(workspace_.PreviewRect.toQRect(), kClearGrey);
    Label1->setText(
        QStringLiteral("Size - %1x%2 RGB").arg(workspace_.ImageWidth).arg(workspace_.ImageHeight));
}

}  // namespace texmill
