/*
 * Answers Qt's questions about a texture, and reads its pixels, from one lazily opened library
 * object. open() runs its work once and leaves either texture_ and info_ or failure_ behind; the
 * size, count, format, jump and read calls all pass through it first. jumpToImage moves level_,
 * which read() and the Size option then use, and setOption stores the scaled size, sub-type and
 * quality for a later read or write. Failures to open, decode or write go to the log through
 * logFailure.
 */
#include "TexmillImageHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QVariant>
#include <algorithm>

#include "BlockReading.h"
#include "PluginLog.h"
#include "PtxImageWriter.h"
#include "TextureSignature.h"

namespace texmill::qt {
namespace {

TextureSignature signatureOf(const QByteArray& firstBytes) {
    return RecogniseTexture(reinterpret_cast<const std::uint8_t*>(firstBytes.constData()),
                            static_cast<std::size_t>(firstBytes.size()));
}

// Anything but Dds gives "ptx", so canRead rules out None before calling this.
QByteArray formatOf(TextureSignature signature) {
    return signature == TextureSignature::Dds ? QByteArrayLiteral("dds") : QByteArrayLiteral("ptx");
}

QString deviceName(const QIODevice* device) {
    const auto* file = qobject_cast<const QFile*>(device);
    return file != nullptr && !file->fileName().isEmpty() ? file->fileName()
                                                          : QStringLiteral("(stream)");
}

// A plain file read from its start, which the library can read by name:
// it then reads what it needs where it lies, rather than a copy of the
// whole file first (the copy cost a thumbnail of a large texture more
// than its decoding).
QString readablePath(const QIODevice* device) {
    const auto* file = qobject_cast<const QFile*>(device);
    if (file == nullptr || file->fileName().isEmpty() ||
        file->fileName().startsWith(QLatin1Char(':')) || file->pos() != 0) {
        return QString();
    }
    // The name must still lead to a regular file; otherwise the empty result makes open() read the
    // device's bytes instead.
    const QFileInfo info(file->fileName());
    return info.isFile() ? file->fileName() : QString();
}

// The library's messages name the file when it was read by name.
void logFailure(const QIODevice* device, const QString& message) {
    const QString name = deviceName(device);
    qCWarning(texmillPluginLog).noquote() << (message.startsWith(name + QStringLiteral(": "))
                                                  ? message
                                                  : name + QStringLiteral(": ") + message);
}

}  // namespace

TexmillImageHandler::TexmillImageHandler() = default;
TexmillImageHandler::~TexmillImageHandler() = default;

bool TexmillImageHandler::canRead(QIODevice* device) {
    return device != nullptr && device->isReadable() &&
           signatureOf(device->peek(kSignatureBytes)) != TextureSignature::None;
}

bool TexmillImageHandler::canRead() const {
    // After an attempt to open, the device may have been read to its end, so the outcome of that
    // attempt answers instead of another peek.
    if (opened_) {
        return texture_ != nullptr;
    }
    QIODevice* in = device();
    if (in == nullptr || !in->isReadable()) {
        return false;
    }
    // peek leaves the position where it was. readablePath depends on that: a file no longer at
    // position 0 would be read whole into memory instead of by name.
    const TextureSignature signature = signatureOf(in->peek(kSignatureBytes));
    if (signature == TextureSignature::None) {
        return false;
    }
    // The format found in the content replaces the one the plug-in set from the requested name.
    setFormat(formatOf(signature));
    return true;
}

bool TexmillImageHandler::open() const {
    if (opened_) {
        return texture_ != nullptr;
    }
    // Set before anything can fail, so a refused texture is neither read nor logged again on the
    // next question.
    opened_ = true;
    QIODevice* in = device();
    if (in == nullptr || !in->isReadable()) {
        failure_ = QStringLiteral("The texture cannot be read: no readable device");
        return false;
    }
    texmill_texture* texture = nullptr;
    texmill_error error{};
    texmill_status status = TEXMILL_OK;
    if (const QString path = readablePath(in); !path.isEmpty()) {
        status = texmill_open_file(QFile::encodeName(path).constData(), &texture, &error);
    } else {
        const QByteArray bytes = in->readAll();
        status = texmill_open_memory(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                     &texture, &error);
    }
    if (status != TEXMILL_OK) {
        failure_ = QString::fromUtf8(error.message);
        logFailure(in, failure_);
        return false;
    }
    texture_.reset(texture);
    texmill_get_info(texture, &info_);
    return true;
}

QSize TexmillImageHandler::levelSize(int level) const {
    int width = 0;
    int height = 0;
    // open() has to come first, since texture_ is null until it succeeds. An invalid QSize stands
    // for failure.
    if (!open() || texmill_level_size(texture_.get(), level, &width, &height) != TEXMILL_OK) {
        return QSize();
    }
    return QSize(width, height);
}

bool TexmillImageHandler::read(QImage* image) {
    if (!open()) {
        return false;
    }
    // Levels only shrink, so the level that fits the scaled size is taken
    // only when it is smaller than the image asked for.
    int level = level_;
    if (scaledSize_.isValid() && !scaledSize_.isEmpty()) {
        // With a 1024 x 1024 texture and 200 x 200 asked for, level 2 (256 x 256) is the smallest
        // that covers it and is decoded. If the caller had jumped to level 3 (128 x 128), max
        // keeps level 3 and the result is scaled up, so a scaled read never goes to a larger level
        // than the one chosen.
        level = std::max(level, texmill_level_for_size(texture_.get(), scaledSize_.width(),
                                                       scaledSize_.height()));
    }
    const QSize size = levelSize(level);
    QImage decoded(size, info_.has_alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (decoded.isNull()) {
        failure_ = QStringLiteral("Out of memory for a %1 x %2 image")
                       .arg(size.width())
                       .arg(size.height());
        logFailure(device(), failure_);
        return false;
    }
    texmill_error error{};
    // Decodes straight into the image's own buffer; bytesPerLine tells the library how far apart
    // the rows lie.
    if (texmill_decode_level(texture_.get(), level, BlockReadingFromEnvironment(), decoded.bits(),
                             static_cast<std::size_t>(decoded.bytesPerLine()),
                             &error) != TEXMILL_OK) {
        failure_ = QString::fromUtf8(error.message);
        logFailure(device(), failure_);
        return false;
    }
    // Skipped when the level already has the wanted size. The aspect ratio is ignored so that the
    // result has exactly the size asked for.
    if (scaledSize_.isValid() && !scaledSize_.isEmpty() && scaledSize_ != size) {
        decoded = decoded.scaled(scaledSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    *image = decoded;
    return true;
}

bool TexmillImageHandler::write(const QImage& image) {
    QString failure;
    if (!WritePtx(image, {subType_, quality_}, device(), &failure)) {
        // This also works when there is no device: the cast in deviceName then gives null and the
        // name becomes "(stream)".
        logFailure(device(), failure);
        return false;
    }
    return true;
}

QVariant TexmillImageHandler::option(ImageOption option) const {
    switch (option) {
        case Size:
            // The size of the current level before any scaling; it opens the texture if that has
            // not happened yet.
            return levelSize(level_);
        case ScaledSize:
            return scaledSize_;
        case ImageFormat:
            if (!open()) {
                return QImage::Format_Invalid;
            }
            // The same choice as for the decode buffer in read(), so the two must change together.
            return info_.has_alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
        case Description:
            return failure_.isEmpty() ? QString() : QStringLiteral("Error: ") + failure_;
        case SubType:
            // Reports the encoding a write would really use: with nothing set, that is
            // "uncompressed".
            return subType_.isEmpty() ? PtxSubTypes().first() : subType_;
        case SupportedSubTypes:
            return QVariant::fromValue(PtxSubTypes());
        case Quality:
            return quality_;
        default:
            return QVariant();
    }
}

void TexmillImageHandler::setOption(ImageOption option, const QVariant& value) {
    switch (option) {
        case ScaledSize:
            scaledSize_ = value.toSize();
            break;
        case SubType:
            subType_ = value.toByteArray().toLower();
            break;
        case Quality:
            quality_ = value.toInt();
            break;
        default:
            break;
    }
}

bool TexmillImageHandler::supportsOption(ImageOption option) const {
    switch (option) {
        case Size:
        case ScaledSize:
        case ImageFormat:
        case Description:
        case SubType:
        case SupportedSubTypes:
        case Quality:
            return true;
        default:
            return false;
    }
}

int TexmillImageHandler::imageCount() const {
    // Counts the levels that can be read, which is the same bound jumpToImage checks against.
    return open() ? info_.levels_readable : 0;
}

int TexmillImageHandler::currentImageNumber() const {
    return level_;
}

bool TexmillImageHandler::jumpToImage(int imageNumber) {
    if (!open() || imageNumber < 0 || imageNumber >= info_.levels_readable) {
        return false;
    }
    // Only the number changes here; the level is decoded by the next read(), which itself does not
    // advance it.
    level_ = imageNumber;
    return true;
}

bool TexmillImageHandler::jumpToNextImage() {
    return jumpToImage(level_ + 1);
}

}  // namespace texmill::qt
