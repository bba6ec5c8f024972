// The real dialogs: the extension the save dialog appends to a name typed
// without one, and what the two kinds of box look like and belong to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "ui/QtDialogs.h"

namespace texmill {
namespace {

TEST(DefaultSuffix, IsTheFirstExtensionOfTheChosenFilter) {
    const std::pair<const char*, const char*> cases[] = {
        {"TGA image (*.tga)", "tga"},    {"PTX texture (*.ptx)", "ptx"},
        {"Bitmap (*.bmp *.dib)", "bmp"}, {"Textures (*.PTX)", "PTX"},
        {"All files (*)", "bmp"},        {"", "bmp"},
    };
    for (const auto& [filter, suffix] : cases) {
        EXPECT_EQ(defaultSuffixOf(filter), suffix) << filter;
    }
}

struct SeenBox {
    bool seen = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const QWidget* parent = nullptr;
    QString title;
    QString text;
};

// Shows a box through `show` and reads it from inside its own modal loop.
template <typename Show>
SeenBox seeBox(Show&& show) {
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = {true, box->icon(), box->parentWidget(), box->windowTitle(), box->text()};
        box->close();
    });
    show();
    return seen;
}

TEST(QtDialogsBoxes, AnErrorIsCriticalAndOwnedAMessagePlainAndOnItsOwn) {
    QtDialogs dialogs;
    QWidget window;
    window.show();

    const SeenBox error = seeBox([&] { dialogs.error(&window, "Error", "short.ptx: ends early"); });
    ASSERT_TRUE(error.seen) << "no modal box";
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.parent, &window);
    EXPECT_EQ(error.title, "Error");
    EXPECT_EQ(error.text, "short.ptx: ends early");

    const SeenBox plain =
        seeBox([&] { dialogs.message(nullptr, "Error", "Big images (2048+) are not supported"); });
    ASSERT_TRUE(plain.seen) << "no modal box";
    EXPECT_EQ(plain.icon, QMessageBox::NoIcon);
    EXPECT_EQ(plain.parent, nullptr);
    EXPECT_EQ(plain.title, "Error");
    EXPECT_EQ(plain.text, "Big images (2048+) are not supported");
}

}  // namespace
}  // namespace texmill
