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
#include "util/DecodeError.h"

namespace texmill::test {
namespace {

// Records which box each failure asked for and which window owns it.
class OwnerRecordingDialogs final : public Dialogs {
public:
    // The owner is kept as a bare address and compared by identity, so the test can tell a box
    // owned by the window from one shown with no owner.
    struct Shown {
        ScriptedDialogs::Kind kind;
        const QWidget* owner;
        QString title;
        QString text;
    };
    // A command run through CommandRunner needs no file picker or question here. These overrides
    // give the neutral answers, an empty path and a no, and leave nothing in shown, so shown holds
    // error and message boxes alone.
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    void error(QWidget* owner, const QString& title, const QString& text) override {
        shown.push_back({ScriptedDialogs::Kind::Error, owner, title, text});
    }
    void message(QWidget* owner, const QString& title, const QString& text) override {
        shown.push_back({ScriptedDialogs::Kind::Message, owner, title, text});
    }
    bool question(QWidget*, const QString&, const QString&, const QString&) override {
        return false;
    }
    std::vector<Shown> shown;
};

// The path is not a constructor argument and has to be set afterwards. It matters to the expected
// texts: a refusal raised with /t/short.ptx is shown as "short.ptx: The file ends early.", with
// the folder part dropped.
DecodeError refusal(Refusal reason, const char* text, const char* path) {
    DecodeError error(reason, text);
    error.setPath(path);
    return error;
}

// None means the command finished and no box may appear. OwnedError is a call to error() with the
// window as owner, and PlainMessage is a call to message() with a null owner.
enum class Box { None, OwnedError, PlainMessage };

// One command and the box it must lead to. For Box::None the title and text are not compared, so
// they stay empty there.
struct FailureRow {
    const char* label;
    std::function<void()> command;
    Box box;
    const char* title;
    const char* text;
};

// The three refusal rows share one exception type, so the Refusal reason has to decide the kind of
// box and whether the file name is put in front. A CommandError without a second argument is
// expected under the title "Error".
const FailureRow kFailures[] = {
    {"completes", [] {}, Box::None, "", ""},
    {"checked failure with its own title",
     [] { throw CommandError("Mask size differs from the image size", "Import"); }, Box::OwnedError,
     "Import", "Mask size differs from the image size"},
    {"checked failure titled Error",
     [] { throw CommandError("Big images (2048+) are not supported"); }, Box::OwnedError, "Error",
     "Big images (2048+) are not supported"},
    {"the size limit is told plainly",
     [] { throw refusal(Refusal::TooBig, "Big images (2048+) are not supported", "/t/big.ptx"); },
     Box::PlainMessage, "Error", "Big images (2048+) are not supported"},
    {"an import's fixed refusal stays an error",
     [] {
         // A path is set here as well, yet the expected text carries no "a.tga: " in front. The
         // row for a truncated payload differs from this one in exactly that.
         throw refusal(Refusal::ImportFormat, "Image size must be 8,16,32...2048 x 24/32 bit",
                       "/t/a.tga");
     },
     Box::OwnedError, "Error", "Image size must be 8,16,32...2048 x 24/32 bit"},
    {"a damaged file is an error after its name",
     [] { throw refusal(Refusal::PayloadTruncated, "The file ends early.", "/t/short.ptx"); },
     Box::OwnedError, "Error", "short.ptx: The file ends early."},
    {"other standard exception", [] { throw std::out_of_range("grid row 2050"); }, Box::OwnedError,
     "Error", "grid row 2050"},
    {"non-standard exception", [] { throw 42; }, Box::OwnedError, "Error", "Unknown error"},
};

TEST(CommandRunner, ShowsOneBoxPerFailureWithItsKindOwnerTitleAndText) {
    QWidget window;
    for (const FailureRow& row : kFailures) {
        SCOPED_TRACE(row.label);
        // The recorder and the runner are made anew for each row, so a box left from an earlier
        // row cannot be counted in this one. The window is shared, since its address is all that
        // is compared.
        OwnerRecordingDialogs dialogs;
        const CommandRunner runner(dialogs, &window);
        // The return value reports completion, so it must be false for the plain message about the
        // size limit too, not just for error boxes.
        EXPECT_EQ(runner.run(row.command), row.box == Box::None);
        if (row.box == Box::None) {
            EXPECT_TRUE(dialogs.shown.empty());
            continue;
        }
        // The entry is indexed next, so a wrong count has to end the test here instead of reading
        // past the vector.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        const auto& shown = dialogs.shown[0];
        if (row.box == Box::PlainMessage) {
            EXPECT_EQ(shown.kind, ScriptedDialogs::Kind::Message);
            EXPECT_EQ(shown.owner, nullptr);
        } else {
            EXPECT_EQ(shown.kind, ScriptedDialogs::Kind::Error);
            EXPECT_EQ(shown.owner, &window);
        }
        EXPECT_EQ(shown.title, row.title);
        EXPECT_EQ(shown.text, row.text);
    }
}

using CommandFailure = FormTest;

TEST_F(CommandFailure, AFailingOpenIsShownAndTheEventLoopGoesOn) {
    create({"a.ptx", "b.ptx"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->browser().showFolder(folder.path());
    // The failure is set after showFolder and stays in force until the second step resets it, so
    // it hits the open of a.ptx, the first file that Down reaches.
    form->openFailure = RecordingForm::Failure{"Error", "Cannot read a.ptx"};
    QSignalSpy about(form.get(), &TForm1::aboutRequested);

    // Each step runs from the event loop, as a user's key or click would; an
    // exception escaping a handler there would unwind the loop itself.
    QEventLoop loop;
    // The steps rely on running in the order they are queued: failing open, good open, menu
    // action, then quit. The lambdas capture by reference, which holds because loop.exec() returns
    // before the locals go away.
    QTimer::singleShot(0, form.get(), [&] { QTest::keyClick(form->FileListBox1, Qt::Key_Down); });
    QTimer::singleShot(0, form.get(), [&] {
        form->openFailure.reset();
        QTest::keyClick(form->FileListBox1, Qt::Key_Down);
    });
    QTimer::singleShot(0, form.get(), [&] { form->About1->trigger(); });
    // Queued last, so that the loop ends once the three steps before it have had their turn.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].title, "Error");
    EXPECT_EQ(dialogs.errors()[0].text, "Cannot read a.ptx");
    // The failed open of a.ptx is in the list too, so opened records attempts. The second Down
    // reaching b.ptx shows that the list moved on from the file that failed.
    EXPECT_EQ(form->opened, QStringList({path("a.ptx"), path("b.ptx")}));
    EXPECT_EQ(about.count(), 1);
}

}  // namespace
}  // namespace texmill::test
