// The compressor process as the save runs it, with stand-in compressors
// written here: nothing it starts outlives it, a compressor that floods its
// error output costs no memory, and an interrupted run stops it and removes
// the save's temporary folder.
#include "interchange/Compressor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "support/ProcessState.h"
#include "support/TempFolder.h"
#include "util/CommandError.h"

namespace texmill {
namespace {

class CompressorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("work"))); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString standIn(const QString& body) const {
        QFile file(path(QStringLiteral("compressor.sh")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    }
    // The process ids a stand-in wrote to "pids", once it has written both.
    std::vector<pid_t> pids() const {
        QFile file(path(QStringLiteral("pids")));
        std::vector<pid_t> found;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.toInt() > 0) {
                    found.push_back(line.toInt());
                }
            }
        }
        return found;
    }

    test::TempFolder dir_;
};

TEST_F(CompressorTest, WhatASuccessfulCompressorLeftInTheBackgroundEndsWithIt) {
    const QString program = standIn(
        QStringLiteral("sleep 60 &\necho $! > \"%1\"\nexit 0").arg(path(QStringLiteral("pids"))));
    ProcessCompressor(program, 30).compress(path(QStringLiteral("work")), QStringLiteral("x.tga"));
    ASSERT_EQ(pids().size(), 1u);
    EXPECT_TRUE(test::EndsSoon(pids().front())) << "the background child outlived the save";
}

TEST_F(CompressorTest, AFloodOfErrorOutputIsDroppedBeyondTheFirstLines) {
    // 128 MiB on stderr after the line that explains, then a failure.
    const QString program = standIn(
        QStringLiteral("echo 'cannot read x.tga' >&2\nhead -c 134217728 /dev/zero >&2\nexit 1"));
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    try {
        ProcessCompressor(program, 60)
            .compress(path(QStringLiteral("work")), QStringLiteral("x.tga"));
        FAIL() << "the failing compressor was taken";
    } catch (const CommandError& error) {
        EXPECT_NE(std::string(error.what()).find("failed with exit status 1: cannot read x.tga"),
                  std::string::npos)
            << error.what();
    }
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in KiB; the flood is 128 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "the error output was kept";
}

// The helper runs a compressor that starts a background child and waits;
// each signal ends the run as that signal does, with the compressor, its
// child and the save's temporary folder gone.
TEST_F(CompressorTest, AnInterruptStopsTheCompressorsGroupAndRemovesTheFolder) {
    const QString program = standIn(QStringLiteral("sleep 60 &\necho $! >> \"%1\"\n"
                                                   "echo $$ >> \"%1\"\nwait")
                                        .arg(path(QStringLiteral("pids"))));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        QFile::remove(path(QStringLiteral("pids")));
        const QString work = path(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(work));
        QFile left(work + QStringLiteral("/x.tga"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.close();

        const QByteArray helper = TEXMILL_COMPRESSOR_INTERRUPT_HELPER;
        const QByteArray programBytes = QFile::encodeName(program);
        const QByteArray workBytes = QFile::encodeName(work);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (const int s : {SIGINT, SIGHUP}) {
                ::signal(s, SIG_DFL);
            }
            ::execl(helper.constData(), helper.constData(), programBytes.constData(),
                    workBytes.constData(), nullptr);
            ::_exit(127);
        }
        QElapsedTimer waited;
        waited.start();
        while (pids().size() < 2 && waited.elapsed() < 20000) {
            QThread::msleep(20);
        }
        const std::vector<pid_t> started = pids();
        ASSERT_EQ(started.size(), 2u) << "the compressor did not start";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        for (const pid_t pid : started) {
            EXPECT_TRUE(test::EndsSoon(pid)) << "process " << pid << " still runs";
        }
        EXPECT_FALSE(QDir(work).exists()) << "the temporary folder is still there";
    }
}

}  // namespace
}  // namespace texmill
