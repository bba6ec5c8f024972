/*
 * Encodes a QImage as a PTX texture and delivers it to a Qt device. WritePtx turns the request
 * into library options, converts the pixels to RGBA, then lets replaceablePath choose the route:
 * straight to the device's own file name, or through a temporary file whose bytes are copied to
 * the device. Both routes end in writeToPath, and each step reports failure by returning false
 * with the text in `failure`.
 */
#include "PtxImageWriter.h"

#include <texmill/texmill.h>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

namespace texmill::qt {
namespace {

struct SubTypeEncoding {
    const char* name;
    texmill_encoding encoding;
};

// The first entry is the default, both for an empty sub-type here and for the handler's SubType
// option. The error text in WritePtx lists these names by hand and has to follow a change to the
// table.
constexpr SubTypeEncoding kSubTypes[] = {
    {"uncompressed", TEXMILL_ENCODING_UNCOMPRESSED},
    {"dxt1", TEXMILL_ENCODING_DXT1},
    {"dxt5", TEXMILL_ENCODING_DXT5},
};

// The lowest Qt quality of each compressor effort, highest first.
struct QualityBand {
    int lowest;
    texmill_quality quality;
};

constexpr QualityBand kQualityBands[] = {
    {67, TEXMILL_QUALITY_BEST},
    {34, TEXMILL_QUALITY_NORMAL},
    {0, TEXMILL_QUALITY_FAST},
};

texmill_quality qualityFor(int qtQuality) {
    if (qtQuality < 0) {
        return TEXMILL_QUALITY_NORMAL;
    }
    // The first band whose lower bound is met wins, so the descending order matters: 50 misses 67
    // but reaches 34 and gives NORMAL, while 20 falls through to FAST. With the 0 band first,
    // every quality would be FAST.
    for (const QualityBand& band : kQualityBands) {
        if (qtQuality >= band.lowest) {
            return band.quality;
        }
    }
    return TEXMILL_QUALITY_NORMAL;
}

// The result points into the static table, so nobody frees it; null means the name is unknown.
const SubTypeEncoding* encodingFor(const QByteArray& subType) {
    if (subType.isEmpty()) {
        return &kSubTypes[0];
    }
    for (const SubTypeEncoding& entry : kSubTypes) {
        if (subType.compare(entry.name, Qt::CaseInsensitive) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// A file QImageWriter opened and emptied, by a name that is the file
// itself: the one case the library's own atomic write can replace.
QString replaceablePath(QIODevice* device) {
    // QSaveFile derives from QFileDevice and not from QFile, so the cast gives null for it and it
    // takes the temporary route. A leading ':' marks a Qt resource.
    auto* file = qobject_cast<QFile*>(device);
    if (file == nullptr || file->fileName().isEmpty() ||
        file->fileName().startsWith(QLatin1Char(':')) || file->pos() != 0 || file->size() != 0) {
        return QString();
    }
    const QFileInfo info(file->fileName());
    // isFile follows links, hence the separate link test: a rename onto a link would replace the
    // link and not its target.
    return info.isFile() && !info.isSymLink() ? file->fileName() : QString();
}

bool writeToPath(const QString& path, const QImage& rgba, const texmill_write_options& options,
                 QString* failure) {
    // The picture only borrows the pixels of `rgba`, which must outlive the library call.
    const texmill_image picture{rgba.constBits(), rgba.width(), rgba.height(),
                                static_cast<std::size_t>(rgba.bytesPerLine())};
    texmill_error error{};
    if (texmill_write_ptx(QFile::encodeName(path).constData(), &picture, &options, &error) !=
        TEXMILL_OK) {
        *failure = QString::fromUtf8(error.message);
        return false;
    }
    return true;
}

bool writeThroughTemporary(QIODevice* device, const QImage& rgba,
                           const texmill_write_options& options, QString* failure) {
    // The folder and its file are removed when this object goes out of scope. `written` is
    // declared later and so destroyed, and closed, first.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        *failure = QStringLiteral("No temporary folder for the texture: ") + folder.errorString();
        return false;
    }
    const QString path = folder.filePath(QStringLiteral("texture.ptx"));
    if (!writeToPath(path, rgba, options, failure)) {
        return false;
    }
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) {
        *failure = written.errorString();
        return false;
    }
    const QByteArray bytes = written.readAll();
    // A short write counts as a failure just as -1 does.
    if (device->write(bytes) != bytes.size()) {
        *failure = QStringLiteral("The texture could not be written: ") + device->errorString();
        return false;
    }
    return true;
}

}  // namespace

QList<QByteArray> PtxSubTypes() {
    QList<QByteArray> names;
    for (const SubTypeEncoding& entry : kSubTypes) {
        names.append(entry.name);
    }
    return names;
}

bool WritePtx(const QImage& image, const PtxWriteRequest& request, QIODevice* device,
              QString* failure) {
    const SubTypeEncoding* encoding = encodingFor(request.subType);
    if (encoding == nullptr) {
        *failure = QStringLiteral("Unknown PTX sub-type '%1' (uncompressed, dxt1 or dxt5)")
                       .arg(QString::fromLatin1(request.subType));
        return false;
    }
    if (device == nullptr || !device->isWritable()) {
        *failure = QStringLiteral("The texture cannot be written: no writable device");
        return false;
    }
    texmill_write_options options;
    // Init comes first, so the fields not set below keep the library's defaults.
    texmill_write_options_init(&options);
    options.encoding = encoding->encoding;
    options.quality = qualityFor(request.quality);
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const QString path = replaceablePath(device);
    return path.isEmpty() ? writeThroughTemporary(device, rgba, options, failure)
                          : writeToPath(path, rgba, options, failure);
}

}  // namespace texmill::qt
