#include "ui/LoupeWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <array>

#include <sys/resource.h>
#include <unistd.h>

#include "ui/LoupeCanvas.h"

namespace texmill {

namespace {

constexpr std::array kZoomSteps = {ZoomStep::Fit, ZoomStep::X1, ZoomStep::X2,
                                   ZoomStep::X4,  ZoomStep::X8, ZoomStep::X16};
constexpr std::array kChannelViews = {Channels::Rgb,       Channels::Red,
                                      Channels::Green,     Channels::Blue,
                                      Channels::AlphaGrey, Channels::RgbaOverChecker};
// How much the preview's threads give way to the window's.
constexpr int kWorkerNice = 10;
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
    layout->addWidget(canvas_, 1);
    layout->addLayout(texts);
    layout->addWidget(PixelLabel);
    layout->addWidget(KeysLabel);

    connect(ZoomBox, &QComboBox::activated, this,
            [this](int index) { setZoom(kZoomSteps[static_cast<std::size_t>(index)]); });
    connect(ChannelBox, &QComboBox::activated, this,
            [this](int index) { setChannels(kChannelViews[static_cast<std::size_t>(index)]); });
    connect(previousLevel, &QPushButton::clicked, this, [this] { showLevel(model_.level() - 1); });
    connect(nextLevel, &QPushButton::clicked, this, [this] { showLevel(model_.level() + 1); });
    connect(PreviewButton, &QPushButton::toggled, this,
            [this](bool on) { setCompressedPreview(on); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { cancelPreview(); });
    connect(canvas_, &LoupeCanvas::hovered, this,
            [this](std::optional<QPoint> pixel) { showPixel(pixel); });
    connect(canvas_, &LoupeCanvas::zoomChanged, this, [this] {
        const QSignalBlocker blocker(ZoomBox);
        ZoomBox->setCurrentIndex(indexOf(kZoomSteps, canvas_->view().step()));
    });

    restoreSettings();
    refreshImage();
    canvas_->setFocus();
}

LoupeWindow::~LoupeWindow() {
    // Runs still going finish on their own; their results find no window.
    for (std::jthread& worker : workers_) {
        worker.request_stop();
    }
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
    if (model_.level() == before) {
        return;
    }
    refreshImage();
    if (PreviewButton->isChecked()) {
        startPreview();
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
    canvas_->setMarked(block
                           ? std::optional<QRect>(QRect(block->blockX * 4, block->blockY * 4, 4, 4))
                           : std::nullopt);
}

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
    ++previewTicket_;
    // The compressor stops at its next block row; what it had is dropped.
    for (std::jthread& worker : workers_) {
        worker.request_stop();
    }
    previewRunning_ = false;
    PreviewProgress->hide();
    CancelButton->hide();
    {
        const QSignalBlocker blocker(PreviewButton);
        PreviewButton->setChecked(false);
    }
    model_.clearPreview();
    refreshImage();
}

void LoupeWindow::startPreview() {
    const int ticket = ++previewTicket_;
    if (model_.preview()) {
        model_.clearPreview();
        refreshImage();
    }
    if (model_.pixels().empty()) {
        PreviewLabel->setText(QStringLiteral("No compressed preview: the level cannot be shown"));
        return;
    }
    previewRunning_ = true;
    // Busy until the compressor reports how far it is.
    PreviewProgress->setRange(0, 0);
    PreviewProgress->show();
    CancelButton->show();

    // The worker gets its own copy of the level: the window may change
    // level or close while it runs.
    const LevelSides sides = model_.sides();
    QPointer<LoupeWindow> window(this);
    workers_.emplace_back([window, ticket, sides, hasAlpha = model_.hasAlpha(),
                           channels = model_.channels(),
                           pixels = model_.pixels()](std::stop_token stop) {
        // The window comes first: this thread, and the encoding threads it
        // starts (which inherit it), run at a lower priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
        std::optional<CompressedPreview> preview;
        QImage rendered;
        QString failure;
        try {
            // Whole percents only, so the window gets a hundred updates at most.
            int shownPercent = -1;
            const dxt::CompressControl control{
                stop, [&](std::int64_t done, std::int64_t total) {
                    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
                    if (percent == shownPercent) {
                        return;
                    }
                    shownPercent = percent;
                    QMetaObject::invokeMethod(
                        qApp,
                        [window, ticket, percent] {
                            if (window) {
                                window->previewProgressed(ticket, percent);
                            }
                        },
                        Qt::QueuedConnection);
                }};
            preview = MakeCompressedPreview({sides.width, sides.height, pixels}, hasAlpha, control);
            // Drawn here, off the window's thread, in the view shown now.
            rendered = ChannelImage(preview->rgba, sides.width, sides.height, channels);
        } catch (const dxt::CompressCancelled&) {
            // Cancelled or superseded: nobody waits for this run.
            return;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        QMetaObject::invokeMethod(
            qApp,
            [window, ticket, preview = std::move(preview), rendered, channels, failure]() mutable {
                if (window) {
                    window->previewArrived(ticket, std::move(preview), rendered, channels, failure);
                }
            },
            Qt::QueuedConnection);
    });
}

void LoupeWindow::previewProgressed(int ticket, int percent) {
    if (ticket != previewTicket_) {
        return;
    }
    PreviewProgress->setRange(0, 100);
    PreviewProgress->setValue(percent);
}

void LoupeWindow::previewArrived(int ticket, std::optional<CompressedPreview> preview,
                                 const QImage& rendered, Channels renderedAs,
                                 const QString& failure) {
    if (ticket != previewTicket_) {
        return;
    }
    previewRunning_ = false;
    PreviewProgress->hide();
    CancelButton->hide();
    if (preview) {
        model_.setPreview(std::move(*preview), rendered, renderedAs);
        refreshImage();
    } else {
        PreviewLabel->setText(QStringLiteral("No compressed preview: ") + failure);
    }
    emit previewFinished();
}

void LoupeWindow::keyPressEvent(QKeyEvent* event) {
    const QPointF centre = QRectF(canvas_->rect()).center();
    ZoomView& view = canvas_->view();
    switch (event->key()) {
        case Qt::Key_Plus:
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
            if (previewRunning_) {
                cancelPreview();
            }
            return;
        default:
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
    if (zoom >= 0 && zoom < static_cast<int>(kZoomSteps.size())) {
        canvas_->view().setStep(kZoomSteps[static_cast<std::size_t>(zoom)]);
        ZoomBox->setCurrentIndex(zoom);
    }
}

}  // namespace texmill
