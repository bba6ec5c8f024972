// A main window built as the program builds it (program font first) on the
// scripted dialog seam. Its open command records each file it is asked to
// open and can be told to fail. Tests get a folder of their own and the
// current folder back afterwards, and no popup outlives a test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/ProgramFont.h"
#include "support/TempFolder.h"
#include "tests/support/ScriptedDialogs.h"
#include "ui/TForm1.h"
#include "util/CommandError.h"
#include "workspace/TextureWorkspace.h"

// Readable strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace texmill::test {

class RecordingForm : public TForm1 {
public:
    using TForm1::TForm1;

    void OpenFile(const QString& path) override {
        opened << path;
        if (openFailure) {
            throw CommandError(openFailure->text.toStdString(), openFailure->title.toStdString());
        }
    }

    struct Failure {
        QString title;
        QString text;
    };
    QStringList opened;
    std::optional<Failure> openFailure;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        startFolder_ = QDir::currentPath();
        ASSERT_TRUE(folder.isValid()) << "cannot create a temporary folder";
        QApplication::setFont(programFont());
        form = std::make_unique<RecordingForm>(workspace, dialogs);
    }

    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        form.reset();
        QDir::setCurrent(startFolder_);
    }

    // Creates empty files (and, for names ending in "/", folders) in the
    // test's folder.
    void create(const QStringList& names) const {
        for (const QString& name : names) {
            if (name.endsWith(QLatin1Char('/'))) {
                ASSERT_TRUE(QDir(folder.path()).mkpath(name)) << name.toStdString();
            } else {
                QFile file(path(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
            }
        }
    }
    QString path(const QString& name) const { return folder.filePath(name); }

    TempFolder folder;
    ScriptedDialogs dialogs;
    TextureWorkspace workspace;
    std::unique_ptr<RecordingForm> form;

private:
    QString startFolder_;
};

}  // namespace texmill::test
