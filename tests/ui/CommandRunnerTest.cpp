// The one place where commands fail: what box each kind of failure shows,
// and that the window and its event loop go on afterwards.
#include <QEventLoop>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "FormFixture.h"
#include "ui/CommandRunner.h"
#include "ui/FileBrowser.h"

namespace texmill::test {
namespace {

struct FailureRow {
    const char* label;
    std::function<void()> command;
    bool completes;
    const char* title;
    const char* text;
};

const FailureRow kFailures[] = {
    {"completes", [] {}, true, "", ""},
    {"checked failure with its own title",
     [] { throw CommandError("Mask size differs from the image size", "Import"); }, false, "Import",
     "Mask size differs from the image size"},
    {"checked failure titled Error",
     [] { throw CommandError("Big images (2048+) are not supported"); }, false, "Error",
     "Big images (2048+) are not supported"},
    {"other standard exception", [] { throw std::out_of_range("grid row 2050"); }, false, "Error",
     "grid row 2050"},
    {"non-standard exception", [] { throw 42; }, false, "Error", "Unknown error"},
};

TEST(CommandRunner, ShowsOneBoxPerFailureWithItsTitleAndText) {
    for (const FailureRow& row : kFailures) {
        SCOPED_TRACE(row.label);
        ScriptedDialogs dialogs;
        const CommandRunner runner(dialogs, nullptr);
        EXPECT_EQ(runner.run(row.command), row.completes);
        if (row.completes) {
            EXPECT_TRUE(dialogs.shown.empty());
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
            EXPECT_EQ(dialogs.shown[0].title, row.title);
            EXPECT_EQ(dialogs.shown[0].text, row.text);
        }
    }
}

using CommandFailure = FormTest;

TEST_F(CommandFailure, AFailingOpenIsShownAndTheEventLoopGoesOn) {
    create({"a.ptx", "b.ptx"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->browser().showFolder(folder.path());
    form->openFailure = RecordingForm::Failure{"Error", "Cannot read a.ptx"};
    QSignalSpy about(form.get(), &TForm1::aboutRequested);

    // Each step runs from the event loop, as a user's key or click would; an
    // exception escaping a handler there would unwind the loop itself.
    QEventLoop loop;
    QTimer::singleShot(0, form.get(), [&] { QTest::keyClick(form->FileListBox1, Qt::Key_Down); });
    QTimer::singleShot(0, form.get(), [&] {
        form->openFailure.reset();
        QTest::keyClick(form->FileListBox1, Qt::Key_Down);
    });
    QTimer::singleShot(0, form.get(), [&] { form->About1->trigger(); });
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].title, "Error");
    EXPECT_EQ(dialogs.errors()[0].text, "Cannot read a.ptx");
    EXPECT_EQ(form->opened, QStringList({path("a.ptx"), path("b.ptx")}));
    EXPECT_EQ(about.count(), 1);
}

}  // namespace
}  // namespace texmill::test
