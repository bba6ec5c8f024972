// The About box: the tool's name, version and description, a credit line and
// a link that opens the user guide. It is created hidden at start, never
// blocks the main window and stays above it; closing it (Esc released, or
// the title bar) only hides it, and showing it again reuses the same box.
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;

namespace texmill {

class TAboutForm : public QWidget {
    Q_OBJECT

public:
    // What opens a link; the desktop's handler unless a test replaces it.
    using UrlOpener = std::function<void(const QUrl&)>;

    static constexpr int kClientWidth = 256;
    static constexpr int kClientHeight = 176;

    explicit TAboutForm(QWidget* parent = nullptr);

    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    // Sets the texts, centres the box on the screen and brings it forward.
    void showAbout();
    void About_LinkClick();
    void FormKeyUp(int key);

    QLabel* Image1 = nullptr;
    QLabel* LTitle = nullptr;
    QLabel* LVersi = nullptr;
    QLabel* LDescr = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* About_Link = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UrlOpener openUrl_;
};

}  // namespace texmill
