#include "interchange/Compressor.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>

#include "util/CommandError.h"
#include "util/InterruptCleanup.h"

namespace texmill {

namespace {

enum class WaitEnd { Finished, FailedToStart, TimedOut, Cancelled };

[[noreturn]] void fail(const QString& text) {
    throw CommandError(text.toStdString());
}

// What a compressor says is kept up to this many bytes; the rest is read
// and dropped, so a program that never stops talking costs no memory.
constexpr qint64 kKeptErrorBytes = 4096;

// The first line of what the program wrote to its error output, if any,
// and only when it is text: a program that writes binary garbage there
// says nothing a user could read, and its bytes would only pass for a
// reason.
QString firstErrorLine(const QByteArray& said) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(utf8(said)).trimmed();
    const QString line = text.section(QLatin1Char('\n'), 0, 0).left(300);
    const bool readable = !utf8.hasError() && std::none_of(line.begin(), line.end(), [](QChar c) {
        return (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) ||
               c == QChar::ReplacementCharacter || c.category() == QChar::Other_NotAssigned;
    });
    return readable ? line : QString();
}

// Never with 0 or less, which would name our own group or every process.
void killGroup(pid_t group) {
    if (group > 0) {
        ::kill(-group, SIGKILL);
    }
}

}  // namespace

QString defaultCompressorPath() {
    const QDir program(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("nvdxt.exe");
    const QString beside = program.filePath(name);
    const QString installed =
        QDir::cleanPath(program.filePath(QStringLiteral(TEXMILL_PROGRAM_DIR_FROM_BIN "/") + name));
    return QFileInfo(beside).isFile() || !QFileInfo(installed).isFile() ? beside : installed;
}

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
    if (request_.mipFilter != MipFilter::Stored) {
        const std::string_view name = NameOf(kMipFilterNames, request_.mipFilter);
        arguments << QStringLiteral("-mipfilter")
                  << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    if (request_.packLossDb > 0) {
        arguments << QStringLiteral("-packquality") << QString::number(request_.packLossDb);
    }
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // Its own process group, so that giving up stops whatever it started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    QByteArray said;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&] {
        const QByteArray chunk = process.readAllStandardError();
        said.append(chunk.left(std::max<qint64>(0, kKeptErrorBytes - said.size())));
    });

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
    // An interrupted run stops the compressor and all it started.
    const auto group = static_cast<pid_t>(process.processId());
    InterruptCleanup running;
    if (group > 0) {
        running = InterruptCleanup::processGroup(group);
    }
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
        killGroup(group);
        process.kill();
        process.waitForFinished(5000);
        fail(end == WaitEnd::Cancelled
                 ? QStringLiteral("The compression was cancelled.")
                 : QStringLiteral("The compressor %1 did not finish within %2 seconds.")
                       .arg(program_)
                       .arg(timeLimitSeconds_));
    }
    // What it left running in the background (its group outlives it while
    // any member lives) does not outlive the save either.
    if (end == WaitEnd::Finished) {
        killGroup(group);
    }
    if (end == WaitEnd::FailedToStart) {
        fail(QStringLiteral("The compressor %1 could not be started: %2.")
                 .arg(program_, process.errorString()));
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        fail(QStringLiteral("The compressor %1 crashed.").arg(program_));
    }
    if (process.exitCode() != 0) {
        said.append(process.readAllStandardError().left(
            std::max<qint64>(0, kKeptErrorBytes - said.size())));
        const QString line = firstErrorLine(said);
        fail(QStringLiteral("The compressor %1 failed with exit status %2%3")
                 .arg(program_)
                 .arg(process.exitCode())
                 .arg(line.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + line));
    }
}

}  // namespace texmill
