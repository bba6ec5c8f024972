// The open command as the window shows it: the shared open path decodes the
// file into the workspace (a refused file changes nothing and ends the
// command with its message), then the window puts the name in the caption,
// measures the fade colour, clears the previous preview area to grey, draws
// the new previews into the refitted rectangle, writes the labels, switches
// the commands that need an image on, and logs the time taken.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ui/PreviewCanvas.h"
#include "ui/TForm1.h"
#include "util/BellorUtils.h"
#include "workspace/FadeMeasure.h"
#include "workspace/OpenTexture.h"

namespace texmill {

namespace {

const QColor kClearGrey(128, 128, 128);

// The "Written Fade color" row, told by the reader once the file is accepted
// and repainted at once so it is current while the pixels are decoded.
class WrittenFadeLabels final : public FadeColourSink {
public:
    WrittenFadeLabels(QLabel* red, QLabel* green, QLabel* blue)
        : red_(red), green_(green), blue_(blue) {}

    void showWrittenFade(const FadeColour& written) override {
        red_->setText(QString::number(written.red));
        green_->setText(QString::number(written.green));
        blue_->setText(QString::number(written.blue));
        for (QLabel* label : {red_, green_, blue_}) {
            label->repaint();
        }
    }

private:
    QLabel* red_;
    QLabel* green_;
    QLabel* blue_;
};

}  // namespace

void TForm1::OpenFile(const QString& path) {
    WrittenFadeLabels writtenFade(LabelR, LabelG, LabelB);
    const OpenedTexture opened = OpenTexture(path, workspace_, writtenFade);
    std::uint32_t stopwatch = opened.stopwatchStart;

    GroupBox1->setTitle(QLatin1Char(' ') + workspace_.TextureName + QLatin1Char(' '));
    ComputeFog();
    Image2->fillRect(opened.previousRect.toQRect(), kClearGrey);
    Image3->fillRect(opened.previousRect.toQRect(), kClearGrey);
    Label1->setText(opened.sizeText);
    Label5->setText(opened.mipLevelsText);
    LabelCom->setText(opened.compressionText);

    const QRect target = workspace_.PreviewRect.toQRect();
    if (workspace_.HasAlpha) {
        Image3->stretchDraw(target, workspace_.AlphaPreview);
        EnableAlpha();
    } else {
        DisableAlpha();
    }
    Image2->stretchDraw(target, workspace_.RgbPreview);
    Label4->hide();
    for (ActionGroup group : {ActionGroup::Save, ActionGroup::MaskImport, ActionGroup::ImageExport,
                              ActionGroup::TgaExport}) {
        setGroupEnabled(group, true);
    }
    Memo1->appendPlainText(QStringLiteral("Draw ") +
                           QString::fromStdString(ElapsedTime(stopwatch)));
}

void TForm1::ComputeFog() {
    const FadeColour measured = MeasureFadeColour(workspace_);
    EditR->setText(QString::number(measured.red));
    EditG->setText(QString::number(measured.green));
    EditB->setText(QString::number(measured.blue));
    setGroupEnabled(ActionGroup::FadeEdits, true);
}

}  // namespace texmill
