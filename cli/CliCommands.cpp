#include "cli/CliCommands.h"

#include <QFileInfo>
#include <exception>
#include <memory>

#include "interchange/GridExport.h"
#include "workspace/FadeMeasure.h"
#include "codecs/DecodeError.h"
#include "codecs/ReadTexture.h"
#include "workspace/TextureWorkspace.h"
#include <QFile>

namespace texmill {

namespace {

const char* const kUsage =
    "usage: texmill-cli info [--json] FILE...\n"
    "       texmill-cli convert IN OUT    (OUT ending in .png or .rgba)\n";

QString jsonString(const QString& text) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"':
                quoted += QLatin1String("\\\"");
                break;
            case '\\':
                quoted += QLatin1String("\\\\");
                break;
            case '\n':
                quoted += QLatin1String("\\n");
                break;
            case '\r':
                quoted += QLatin1String("\\r");
                break;
            case '\t':
                quoted += QLatin1String("\\t");
                break;
            default:
                if (c.unicode() < 0x20) {
                    quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + QLatin1Char('"');
}

QString jsonFade(const FadeColour& fade) {
    return QStringLiteral("[%1, %2, %3]").arg(fade.red).arg(fade.green).arg(fade.blue);
}

// Refusals from the open path already name the file; other errors get it
// in front.
QString errorText(const QString& file, const std::exception& error) {
    const QString message = QString::fromStdString(error.what());
    return message.contains(QFileInfo(file).fileName()) ? message
                                                        : file + QLatin1String(": ") + message;
}

QString plainFade(const FadeColour& fade) {
    return QStringLiteral("%1 %2 %3").arg(fade.red).arg(fade.green).arg(fade.blue);
}

// One workspace for the whole run, as in the window: its storage is large
// and allocated once.
TextureWorkspace& workspace() {
    static const auto ws = std::make_unique<TextureWorkspace>();
    return *ws;
}

int runInfo(QStringList files, QTextStream& out, QTextStream& err) {
    const bool json = !files.isEmpty() && files.front() == QLatin1String("--json");
    if (json) {
        files.pop_front();
    }
    if (files.isEmpty()) {
        err << kUsage;
        return 2;
    }
    int status = 0;
    for (const QString& file : files) {
        TextureWorkspace& ws = workspace();
        try {
            const TextureRead read = ReadTextureFile(QFile::encodeName(file).toStdString(), ws);
            const QString kind = QString::fromLatin1(FormatName(read.format));
            const QString compression = QString::fromStdString(CompressionName(read.properties));
            const QString sizeText = QStringLiteral("Size - %1x%2 %3").arg(ws.ImageWidth).arg(ws.ImageHeight).arg(ws.HasAlpha ? "RGBA" : "RGB");
            const QString mipText = QStringLiteral("%1 MipMap levels").arg(ws.MipLevelCount);
            const FadeColour measured = MeasureFadeColour(ws);
            if (json) {
                out << "{\"file\": " << jsonString(file) << ", \"kind\": " << jsonString(kind)
                    << ", \"width\": " << ws.ImageWidth << ", \"height\": " << ws.ImageHeight
                    << ", \"alpha\": " << (ws.HasAlpha ? "true" : "false")
                    << ", \"compression\": " << jsonString(compression)
                    << ", \"mipLevels\": " << ws.MipLevelCount
                    << ", \"writtenFade\": " << jsonFade(read.writtenFade)
                    << ", \"measuredFade\": " << jsonFade(measured) << "}\n";
            } else {
                out << file << ": " << kind << ", " << sizeText << ", "
                    << compression << ", " << mipText << ", written fade "
                    << plainFade(read.writtenFade) << ", measured fade " << plainFade(measured) << "\n";
            }
        } catch (const std::exception& error) {
            status = 1;
            const QString message = errorText(file, error);
            err << message << "\n";
            if (json) {
                out << "{\"file\": " << jsonString(file) << ", \"error\": " << jsonString(message)
                    << "}\n";
            }
        }
    }
    return status;
}

int runConvert(const QStringList& paths, QTextStream& err) {
    if (paths.size() != 2) {
        err << kUsage;
        return 2;
    }
    const QString& output = paths[1];
    const bool png = output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    const bool raw = output.endsWith(QLatin1String(".rgba"), Qt::CaseInsensitive);
    if (!png && !raw) {
        err << output << ": unknown output type (use .png or .rgba)\n";
        return 2;
    }
    try {
        TextureWorkspace& ws = workspace();
        ReadTextureFile(QFile::encodeName(paths[0]).toStdString(), ws);
        if (png) {
            writePng(ws, output);
        } else {
            writeRawRgba(ws, output);
        }
    } catch (const std::exception& error) {
        err << errorText(paths[0], error) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    if (arguments.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const QString command = arguments.front();
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("info")) {
        return runInfo(rest, out, err);
    }
    if (command == QLatin1String("convert")) {
        return runConvert(rest, err);
    }
    err << kUsage;
    return 2;
}

}  // namespace texmill
