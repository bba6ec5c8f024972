#include "interchange/Compressor.h"

#include <signal.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "util/CommandError.h"

namespace texmill {

namespace {

enum class WaitEnd { Finished, FailedToStart, TimedOut, Cancelled };

[[noreturn]] void fail(const QString& text) {
    throw CommandError(text.toStdString());
}

// The first line the program wrote to its error output, if any.
QString firstErrorLine(QProcess& process) {
    const QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return text.section(QLatin1Char('\n'), 0, 0).left(300);
}

}  // namespace

ProcessCompressor::ProcessCompressor(const QString& program, int timeLimitSeconds,
                                     WaitIndicator* indicator, CompressorRequest request)
    : program_(QFileInfo(program).absoluteFilePath()),
      timeLimitSeconds_(timeLimitSeconds),
      indicator_(indicator),
      request_(request) {}

void ProcessCompressor::compress(const QString& folder, const QString& tgaName) {
    QProcess process;
    process.setProgram(program_);
    QStringList arguments = {QStringLiteral("-file"), tgaName,
                             request_.format == CompressedFormat::Dxt1 ? QStringLiteral("-dxt1")
                                                                       : QStringLiteral("-dxt5")};
    if (request_.quality != CompressionQuality::Normal) {
        arguments << QStringLiteral("-quality")
                  << (request_.quality == CompressionQuality::Fast ? QStringLiteral("fast")
                                                                   : QStringLiteral("best"));
    }
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // Its own process group, so that giving up stops whatever it started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop,
                     [&] { loop.exit(static_cast<int>(WaitEnd::Finished)); });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            loop.exit(static_cast<int>(WaitEnd::FailedToStart));
        }
    });
    QObject::connect(&limit, &QTimer::timeout, &loop,
                     [&] { loop.exit(static_cast<int>(WaitEnd::TimedOut)); });

    process.start();
    limit.start(timeLimitSeconds_ * 1000);
    if (indicator_ != nullptr) {
        indicator_->show([&] { loop.exit(static_cast<int>(WaitEnd::Cancelled)); });
    }
    // The indicator is modal, so the user can reach only its cancel button;
    // other windows keep painting.
    const auto end = static_cast<WaitEnd>(loop.exec());
    if (indicator_ != nullptr) {
        indicator_->hide();
    }
    if (end == WaitEnd::TimedOut || end == WaitEnd::Cancelled) {
        if (process.processId() > 0) {
            ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        }
        process.kill();
        process.waitForFinished(5000);
        fail(end == WaitEnd::Cancelled
                 ? QStringLiteral("The compression was cancelled.")
                 : QStringLiteral("The compressor %1 did not finish within %2 seconds.")
                       .arg(program_)
                       .arg(timeLimitSeconds_));
    }
    if (end == WaitEnd::FailedToStart) {
        fail(QStringLiteral("The compressor %1 could not be started: %2.")
                 .arg(program_, process.errorString()));
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        fail(QStringLiteral("The compressor %1 crashed.").arg(program_));
    }
    if (process.exitCode() != 0) {
        const QString said = firstErrorLine(process);
        fail(QStringLiteral("The compressor %1 failed with exit status %2%3")
                 .arg(program_)
                 .arg(process.exitCode())
                 .arg(said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said));
    }
}

}  // namespace texmill
