// The open command and the presenting half that the open and the imports
// share. Reading is the codec library's (a refused file changes nothing and
// ends the command with its message); showing is one function that puts the
// name in the caption, measures the fade colour, clears the previous preview
// area to grey, draws the new previews into the refitted rectangle, writes
// the labels and switches commands on, each part only where the command
// replaced it.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "codecs/ReadTexture.h"
#include "image/FadeMeasure.h"
#include "ui/FileFollower.h"
#include "ui/PreviewCanvas.h"
#include "ui/TForm1.h"
#include "util/BellorUtils.h"
#include "util/PlainText.h"
#include "workspace/FileNames.h"
#include "workspace/TextureWorkspace.h"

namespace texmill {

namespace {

const QColor kClearGrey(128, 128, 128);

QString selectorFor(bool colour, bool alpha) {
    if (colour && alpha) {
        return QStringLiteral("Both");
    }
    return colour ? QStringLiteral("RGB") : QStringLiteral("A");
}

// The name as the caption shows it: a control character (a newline would
// split the caption) shows as '?', as on the command line.
QString captionText(const QString& name) {
    QString shown = name;
    for (QChar& c : shown) {
        if (isControlCodePoint(c.unicode())) {
            c = QLatin1Char('?');
        }
    }
    return shown;
}

}  // namespace

void TForm1::OpenFile(const QString& path) {
    std::uint32_t stopwatch = TickCount();
    ElapsedTime(stopwatch);
    const TextureRead read = ReadTextureFile(encodePath(path), workspace_);
    openedFile_ = encodePath(path);
    follower_->follow(path);

    workspace_.FileKind = read.container;
    LabelR->setText(QString::number(read.writtenFade.red));
    LabelG->setText(QString::number(read.writtenFade.green));
    LabelB->setText(QString::number(read.writtenFade.blue));

    ImageView view;
    view.textureName = textureNameOf(path);
    view.alpha = workspace_.HasAlpha ? AlphaView::Shown : AlphaView::Hidden;
    view.mipLevelsText = QStringLiteral("%1 MipMap levels").arg(workspace_.MipLevelCount);
    view.compressionText = QString::fromStdString(CompressionName(read));
    view.enabled = {ActionGroup::Save, ActionGroup::MaskImport, ActionGroup::ImageExport,
                    ActionGroup::TgaExport};
    ShowImage(view);
    Memo1->appendPlainText(QStringLiteral("Draw ") +
                           QString::fromStdString(ElapsedTime(stopwatch)));
}

void TForm1::ShowImage(const ImageView& view) {
    const bool alphaDrawn = view.alpha == AlphaView::Shown;
    const PreviewRect previous = workspace_.refreshPreviews(selectorFor(view.colour, alphaDrawn));
    const QRect target = workspace_.PreviewRect.toQRect();

    if (view.textureName) {
        workspace_.TextureName = *view.textureName;
        GroupBox1->setTitle(QLatin1Char(' ') + captionText(workspace_.TextureName) +
                            QLatin1Char(' '));
    }
    if (view.colour) {
        ComputeFog();
        Image2->fillRect(previous.toQRect(), kClearGrey);
        Image2->stretchDraw(target, workspace_.RgbPreview);
        Label4->hide();
    }
    switch (view.alpha) {
        case AlphaView::Untouched:
            break;
        case AlphaView::Shown:
            Image3->fillRect(previous.toQRect(), kClearGrey);
            Image3->stretchDraw(target, workspace_.AlphaPreview);
            EnableAlpha();
            break;
        case AlphaView::Hidden:
            Image3->fillRect(previous.toQRect(), kClearGrey);
            DisableAlpha();
            break;
    }
    Label1->setText(QStringLiteral("Size - %1x%2 %3")
                        .arg(workspace_.ImageWidth)
                        .arg(workspace_.ImageHeight)
                        .arg(alphaDrawn ? QStringLiteral("RGBA") : QStringLiteral("RGB")));
    if (view.mipLevelsText) {
        Label5->setText(*view.mipLevelsText);
    }
    LabelCom->setText(view.compressionText);
    for (ActionGroup group : view.enabled) {
        setGroupEnabled(group, true);
    }
}

void TForm1::ComputeFog() {
    const FadeColour measured = MeasureFadeColour(workspace_);
    EditR->setText(QString::number(measured.red));
    EditG->setText(QString::number(measured.green));
    EditB->setText(QString::number(measured.blue));
    setGroupEnabled(ActionGroup::FadeEdits, true);
}

}  // namespace texmill
