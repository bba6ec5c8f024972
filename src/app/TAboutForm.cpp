#include "app/TAboutForm.h"

#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "app/AboutIcon.h"
#include "app/UserGuide.h"
#include "app/Version.h"

namespace texmill {

namespace {

// A label one line high for any text it is given later: the font's height,
// grown at both ends (the text is centred) by however far accents and
// descenders reach beyond the font's ascent and descent, so none is cut off.
QLabel* label(QWidget* parent, const char* name, int left, int top, int width) {
    auto* created = new QLabel(parent);
    created->setObjectName(QLatin1String(name));
    const QFontMetrics metrics = created->fontMetrics();
    const QRect strokes = metrics.tightBoundingRect(QStringLiteral("\u00c9\u00c5\u00d6_gjpqy()|"));
    const int overhang =
        std::max({0, -strokes.top() - metrics.ascent(), strokes.bottom() + 1 - metrics.descent()});
    created->setGeometry(left, top, width, metrics.height() + 2 * overhang);
    return created;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About ..."));
    setFixedSize(kClientWidth, kClientHeight);
    // Closing the main window ends the program even while this box is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(aboutIcon());
    Image1->setGeometry(16, 8, 32, 32);

    // The texts come with showAbout, so the box is never seen without them.
    LTitle = label(this, "LTitle", 64, 8, kClientWidth - 8 - 64);
    LVersi = label(this, "LVersi", 64, 28, kClientWidth - 8 - 64);
    LDescr = label(this, "LDescr", 8, 48, 240);
    LDescr->setWordWrap(true);
    LDescr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LDescr->setFixedHeight(128 - 48);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(4, 128, 248, 2);

    Label3 = label(this, "Label3", 8, 138, 240);
    Label3->setText(QStringLiteral("Texmill developers \u2014 see the user guide"));

    About_Link = label(this, "About_Link", 8, 154, 240);
    About_Link->setText(QStringLiteral("User guide (README.md)"));
    QFont underlined = About_Link->font();
    underlined.setUnderline(true);
    About_Link->setFont(underlined);
    QPalette navy = About_Link->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    About_Link->setPalette(navy);
    About_Link->setCursor(Qt::PointingHandCursor);
    About_Link->setToolTip(userGuidePath());
    About_Link->installEventFilter(this);
}

void TAboutForm::showAbout() {
    LTitle->setText(QStringLiteral("Texmill"));
    LVersi->setText(QStringLiteral("Version %1 (%2)")
                        .arg(QLatin1String(kVersion), QLatin1String(kReleaseDate)));
    LDescr->setText(QStringLiteral(
        "Views PTX image files (Zentra1/Zentra2) and standard DDS images (DXT1/DXT3/DXT5). "
        "Right-click on images to open actions menu, which includes import/export of BMP and "
        "TGA (raw type) files."));
    if (!isVisible()) {
        move(screen()->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void TAboutForm::About_LinkClick() {
    openUrl_(QUrl::fromLocalFile(userGuidePath()));
}

void TAboutForm::FormKeyUp(int key) {
    if (key == Qt::Key_Escape) {
        hide();
    }
}

void TAboutForm::keyReleaseEvent(QKeyEvent* event) {
    FormKeyUp(event->key());
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == About_Link && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        // A click is a release over the link of the button pressed on it.
        if (release->button() == Qt::LeftButton &&
            About_Link->rect().contains(release->position().toPoint())) {
            About_LinkClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace texmill
