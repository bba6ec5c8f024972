/*
 * Ties a LoupeModel, which holds the level, the channel choice and the preview, to a LoupeCanvas,
 * which holds the zoom, and to the controls and keys around them. Level, channel and preview
 * commands change the model and then bring picture and texts up to date through refreshImage; zoom
 * and pan commands change the canvas's view and must be followed by its viewChanged. Previews are
 * made by previews_, whose arrived and failed signals both end in previewEnded. The checked state
 * of PreviewButton records whether a preview is wanted, and is read again when the level or the
 * whole set of levels changes.
 */
#include "ui/LoupeWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <array>

#include "ui/LoupeCanvas.h"

namespace texmill {

namespace {

// The order is that of the rows in ZoomBox, whose index is used to look up the step. The saved
// zoom is such an index too, so moving an entry changes what stored settings mean.
constexpr std::array kZoomSteps = {ZoomStep::Fit, ZoomStep::X1, ZoomStep::X2,
                                   ZoomStep::X4,  ZoomStep::X8, ZoomStep::X16};
// In the order of the rows in ChannelBox, which are turned back into a channel view by index.
constexpr std::array kChannelViews = {Channels::Rgb,       Channels::Red,
                                      Channels::Green,     Channels::Blue,
                                      Channels::AlphaGrey, Channels::RgbaOverChecker};
// View pixels an arrow key pans by.
constexpr int kPanStep = 32;
const QSize kDefaultSize(900, 700);

const char* const kKeys =
    "Keys: wheel, + and - zoom   0 fit   1 2 4 8 zoom 1:1 to 8x   arrows or drag pan   Page Up / "
    "Page Down "
    "level   C colours   R G B channel   A alpha   T alpha over checkerboard   P compressed "
    "preview   Esc cancel it";

// Where the window keeps its size and zoom: our own file, apart from any
// other program's.
const char* const kSettingsOrganisation = "texmill";
const char* const kSettingsApplication = "loupe";

// A value that is not in the array gives 0, the first entry: Fit for the zoom, Rgb for the
// channels.
template <typename T, std::size_t N>
int indexOf(const std::array<T, N>& values, T value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == value) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

}  // namespace

LoupeWindow::LoupeWindow(std::unique_ptr<LevelSource> levels, const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(std::move(levels)) {
    setObjectName(QStringLiteral("Loupe"));
    // Closing destroys the window, so a plain pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Loupe - ") + name);

    ZoomBox = new QComboBox(this);
    for (ZoomStep step : kZoomSteps) {
        ZoomBox->addItem(QString::fromLatin1(ZoomName(step)));
    }
    ChannelBox = new QComboBox(this);
    for (Channels channels : kChannelViews) {
        ChannelBox->addItem(QString::fromLatin1(ChannelsName(channels)));
    }
    auto* previousLevel = new QPushButton(QStringLiteral("Previous level"), this);
    auto* nextLevel = new QPushButton(QStringLiteral("Next level"), this);
    PreviewButton = new QPushButton(QStringLiteral("Compressed preview"), this);
    PreviewButton->setCheckable(true);
    PreviewProgress = new QProgressBar(this);
    // The compressor reports no progress yet: the bar shows that it works.
    PreviewProgress->setRange(0, 0);
    PreviewProgress->setMaximumWidth(120);
    PreviewProgress->hide();
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->hide();
    for (QWidget* control : std::initializer_list<QWidget*>{
             ZoomBox, ChannelBox, previousLevel, nextLevel, PreviewButton, CancelButton}) {
        // The keys belong to the picture.
        control->setFocusPolicy(Qt::NoFocus);
    }

    canvas_ = new LoupeCanvas(this);
    LevelLabel = new QLabel(this);
    PreviewLabel = new QLabel(this);
    PixelLabel = new QLabel(this);
    PixelLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    KeysLabel = new QLabel(QString::fromLatin1(kKeys), this);
    KeysLabel->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Zoom"), this));
    controls->addWidget(ZoomBox);
    controls->addWidget(new QLabel(QStringLiteral("Channels"), this));
    controls->addWidget(ChannelBox);
    controls->addWidget(previousLevel);
    controls->addWidget(nextLevel);
    controls->addWidget(PreviewButton);
    controls->addWidget(PreviewProgress);
    controls->addWidget(CancelButton);
    controls->addStretch();
    auto* texts = new QHBoxLayout;
    texts->addWidget(LevelLabel);
    texts->addStretch();
    texts->addWidget(PreviewLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    // The stretch of 1 gives the canvas the spare height when the window grows.
    layout->addWidget(canvas_, 1);
    layout->addLayout(texts);
    layout->addWidget(PixelLabel);
    layout->addWidget(KeysLabel);

    // QComboBox emits activated only for the user's choice, so setting the index from code does
    // not come back here.
    connect(ZoomBox, &QComboBox::activated, this,
            [this](int index) { setZoom(kZoomSteps[static_cast<std::size_t>(index)]); });
    connect(ChannelBox, &QComboBox::activated, this,
            [this](int index) { setChannels(kChannelViews[static_cast<std::size_t>(index)]); });
    connect(previousLevel, &QPushButton::clicked, this, [this] { showLevel(model_.level() - 1); });
    connect(nextLevel, &QPushButton::clicked, this, [this] { showLevel(model_.level() + 1); });
    // Fires for a click and for setChecked alike, which setCompressedPreview relies on to do its
    // work in one place.
    connect(PreviewButton, &QPushButton::toggled, this,
            [this](bool on) { setCompressedPreview(on); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { cancelPreview(); });
    connect(&previews_, &LoupePreviewWorker::progressed, this, [this](int percent) {
        // The first report turns the busy bar into one that shows a percentage.
        PreviewProgress->setRange(0, 100);
        PreviewProgress->setValue(percent);
    });
    connect(&previews_, &LoupePreviewWorker::arrived, this, [this] {
        // The picture is renewed before previewEnded emits previewFinished, so whoever listens
        // finds it already on show.
        refreshImage();
        previewEnded();
    });
    connect(&previews_, &LoupePreviewWorker::failed, this, [this](const QString& reason) {
        // Written straight into the label; the next refreshImage replaces it with the model's own
        // text.
        PreviewLabel->setText(QStringLiteral("No compressed preview: ") + reason);
        previewEnded();
    });
    connect(canvas_, &LoupeCanvas::hovered, this,
            [this](std::optional<QPoint> pixel) { showPixel(pixel); });
    // Brings the box up to date after zooming by wheel or key, which changes the view without
    // touching the box.
    connect(canvas_, &LoupeCanvas::zoomChanged, this, [this] {
        const QSignalBlocker blocker(ZoomBox);
        ZoomBox->setCurrentIndex(indexOf(kZoomSteps, canvas_->view().step()));
    });

    restoreSettings();
    refreshImage();
    // The canvas handles no keys itself, so Qt hands them on to its parent, where keyPressEvent
    // takes them.
    canvas_->setFocus();
}

void LoupeWindow::setZoom(ZoomStep step) {
    canvas_->view().setStep(step);
    canvas_->viewChanged();
}

void LoupeWindow::setChannels(Channels channels) {
    model_.setChannels(channels);
    const QSignalBlocker blocker(ChannelBox);
    ChannelBox->setCurrentIndex(indexOf(kChannelViews, channels));
    refreshImage();
}

void LoupeWindow::showLevel(int level) {
    const int before = model_.level();
    model_.setLevel(level);
    // Callers pass the level plus or minus one without checking the range; reading the level back
    // tells whether the model moved at all, and if not, a running preview is left undisturbed.
    if (model_.level() == before) {
        return;
    }
    refreshImage();
    // A preview belongs to one level, so a new one is started for the level now shown.
    if (PreviewButton->isChecked()) {
        startPreview();
    }
}

void LoupeWindow::replaceLevels(std::unique_ptr<LevelSource> levels, const QString& name) {
    // Noted first because cancelPreview unchecks the button. The cancel comes before model_ is
    // replaced, so no preview of the old levels is left to finish into the new model.
    const bool previewOn = PreviewButton->isChecked();
    if (previewOn) {
        cancelPreview();
    }
    // Level and channels are carried over by hand, since the new model starts with its own.
    const int level = model_.level();
    const Channels channels = model_.channels();
    model_ = LoupeModel(std::move(levels));
    model_.setChannels(channels);
    model_.setLevel(level);
    setWindowTitle(QStringLiteral("Loupe - ") + name);
    // The canvas keeps its zoom and origin; a new size only clamps them.
    refreshImage();
    if (previewOn) {
        setCompressedPreview(true);
    }
}

void LoupeWindow::refreshImage() {
    canvas_->setImage(model_.image(), model_.channels() == Channels::RgbaOverChecker);
    LevelLabel->setText(model_.levelText());
    PreviewLabel->setText(model_.previewText());
}

void LoupeWindow::showPixel(std::optional<QPoint> pixel) {
    PixelLabel->setText(pixel ? model_.describePixel(*pixel) : QString());
    const std::optional<BlockTexel> block = pixel ? model_.blockAt(*pixel) : std::nullopt;
    // Turns block numbers into image pixels: block 3, 1 covers x 12 to 15 and y 4 to 7. Without a
    // pixel or a block the outline is removed.
    canvas_->setMarked(block
                           ? std::optional<QRect>(QRect(block->blockX * 4, block->blockY * 4, 4, 4))
                           : std::nullopt);
}

// A call that asks for the other state only flips the button; the toggled signal then calls again
// with matching states, and that second call does the work once. Asking for true while the button
// is already checked starts the preview anew.
void LoupeWindow::setCompressedPreview(bool on) {
    if (PreviewButton->isChecked() != on) {
        // Comes back here through toggled.
        PreviewButton->setChecked(on);
        return;
    }
    if (on) {
        startPreview();
        return;
    }
    cancelPreview();
}

void LoupeWindow::cancelPreview() {
    // The compressor stops at its next block row; what it had is dropped.
    previews_.cancel();
    PreviewProgress->hide();
    CancelButton->hide();
    {
        // Without the blocker, unchecking would emit toggled and run cancelPreview a second time.
        const QSignalBlocker blocker(PreviewButton);
        PreviewButton->setChecked(false);
    }
    // Drops a finished preview as well, so this method serves both to stop a running one and to
    // switch the preview off.
    model_.clearPreview();
    refreshImage();
}

void LoupeWindow::startPreview() {
    // Takes the old preview off the screen first, so it is not mistaken for the one being made.
    if (model_.preview()) {
        model_.clearPreview();
        refreshImage();
    }
    if (!previews_.start()) {
        PreviewLabel->setText(QStringLiteral("No compressed preview: the level cannot be shown"));
        return;
    }
    // Busy until the compressor reports how far it is.
    PreviewProgress->setRange(0, 0);
    PreviewProgress->show();
    CancelButton->show();
}

void LoupeWindow::previewEnded() {
    PreviewProgress->hide();
    CancelButton->hide();
    emit previewFinished();
}

void LoupeWindow::keyPressEvent(QKeyEvent* event) {
    // Keys have no cursor position to zoom about, so the middle of the picture is used.
    const QPointF centre = QRectF(canvas_->rect()).center();
    ZoomView& view = canvas_->view();
    // The desktop's zoom keys (Ctrl and + or -) besides the loupe's own.
    if (event->matches(QKeySequence::ZoomIn) || event->matches(QKeySequence::ZoomOut)) {
        if (event->matches(QKeySequence::ZoomIn)) {
            view.zoomIn(centre);
        } else {
            view.zoomOut(centre);
        }
        canvas_->viewChanged();
        return;
    }
    // Cases that break have changed only the view and share the viewChanged call at the end; those
    // that return have called a method that does its own refresh.
    switch (event->key()) {
        case Qt::Key_Plus:
        // On many keyboards plus is the shifted equals key, so this lets it zoom in without Shift.
        case Qt::Key_Equal:
            view.zoomIn(centre);
            break;
        case Qt::Key_Minus:
            view.zoomOut(centre);
            break;
        case Qt::Key_0:
            view.setStep(ZoomStep::Fit);
            break;
        case Qt::Key_1:
            view.setStep(ZoomStep::X1);
            break;
        case Qt::Key_2:
            view.setStep(ZoomStep::X2);
            break;
        case Qt::Key_4:
            view.setStep(ZoomStep::X4);
            break;
        case Qt::Key_8:
            view.setStep(ZoomStep::X8);
            break;
        case Qt::Key_Left:
            // panBy moves the picture, as a drag does: the left arrow shifts it 32 pixels to the
            // right and so uncovers what lies to the left.
            view.panBy({kPanStep, 0});
            break;
        case Qt::Key_Right:
            view.panBy({-kPanStep, 0});
            break;
        case Qt::Key_Up:
            view.panBy({0, kPanStep});
            break;
        case Qt::Key_Down:
            view.panBy({0, -kPanStep});
            break;
        case Qt::Key_PageUp:
            showLevel(model_.level() - 1);
            return;
        case Qt::Key_PageDown:
            showLevel(model_.level() + 1);
            return;
        case Qt::Key_C:
            setChannels(Channels::Rgb);
            return;
        case Qt::Key_R:
            setChannels(Channels::Red);
            return;
        case Qt::Key_G:
            setChannels(Channels::Green);
            return;
        case Qt::Key_B:
            setChannels(Channels::Blue);
            return;
        case Qt::Key_A:
            setChannels(Channels::AlphaGrey);
            return;
        case Qt::Key_T:
            setChannels(Channels::RgbaOverChecker);
            return;
        case Qt::Key_P:
            setCompressedPreview(!PreviewButton->isChecked());
            return;
        case Qt::Key_Escape:
            // Only a preview still being made is cancelled; a finished one stays until it is
            // switched off.
            if (previews_.running()) {
                cancelPreview();
            }
            return;
        default:
            // The base class ignores keys it does not use, which lets Qt offer them elsewhere.
            QWidget::keyPressEvent(event);
            return;
    }
    canvas_->viewChanged();
}

void LoupeWindow::closeEvent(QCloseEvent* event) {
    saveSettings();
    QWidget::closeEvent(event);
}

void LoupeWindow::saveSettings() const {
    QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                       QString::fromLatin1(kSettingsApplication));
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("zoom"), indexOf(kZoomSteps, canvas_->view().step()));
}

void LoupeWindow::restoreSettings() {
    const QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                             QString::fromLatin1(kSettingsApplication));
    resize(settings.value(QStringLiteral("size"), kDefaultSize).toSize());
    const int zoom = settings.value(QStringLiteral("zoom"), 0).toInt();
    // The stored number may be out of range; the view then keeps the step it has. A missing value
    // gives 0, and so does text that is no number, which means Fit.
    if (zoom >= 0 && zoom < static_cast<int>(kZoomSteps.size())) {
        canvas_->view().setStep(kZoomSteps[static_cast<std::size_t>(zoom)]);
        ZoomBox->setCurrentIndex(zoom);
    }
}

}  // namespace texmill
