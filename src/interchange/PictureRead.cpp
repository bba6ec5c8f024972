#include "interchange/PictureRead.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <optional>
#include <span>
#include <string_view>

#include "codecs/formats/PngStructure.h"
#include "codecs/formats/TgaLayout.h"
#include "codecs/formats/TiffLayout.h"
#include "image/ImageSides.h"
#include "interchange/BmpImport.h"
#include "interchange/MessageCapture.h"
#include "interchange/ReaderLimit.h"
#include "interchange/StandardErrorCapture.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

// A photograph of the largest size we take, stored without compression as
// 16-bit RGBA, is 512 MiB.
constexpr std::uint64_t kLargestFile = 512ull * 1024 * 1024;
// Qt counts the memory of the format it decodes to: 16-bit RGBA of the
// largest picture.
constexpr int kReaderLimitMb = 512;

QString lowerExtension(const QString& name) {
    const QString file = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : file.mid(dot + 1).toLower();
}

QByteArray readFile(const std::string& path) {
    InputFile file(path);
    const std::uint64_t size = file.size();
    if (size > kLargestFile) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "The file holds " + ByteCount(size) +
                              ", more than any picture of at most 8192 \u00d7 8192 pixels needs.");
    }
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    const std::size_t got = ReadAvailable(
        file, {reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::size_t>(size)});
    if (got < size) {
        throw DecodeError(Refusal::PayloadTruncated,
                          "The file shrank while it was read: it had " + ByteCount(size) +
                              " when opened, but only " + ByteCount(got) + " could be read.");
    }
    return bytes;
}

Picture asPicture(const QImage& image, PictureKind kind) {
    Picture picture{image.convertToFormat(QImage::Format_RGBA8888), image.hasAlphaChannel(), kind};
    if (picture.pixels.isNull()) {
        throw DecodeError(Refusal::Damaged, "There is no memory to convert " +
                                                SidesText(image.width(), image.height()) +
                                                " pixels.");
    }
    return picture;
}

Picture readTga(const std::string& path, ImageStore& work) {
    InputFile file(path);
    QImage image;
    const TgaImage read = ReadTgaPicture(file, work, [&](const TgaImage& tga) {
        image = QImage(tga.width, tga.height, QImage::Format_RGBA8888);
        if (image.isNull()) {
            throw DecodeError(Refusal::Damaged, "There is no memory for " +
                                                    SidesText(tga.width, tga.height) + " pixels.");
        }
        return RgbaPlane{image.bits(), image.width(), image.height(), image.bytesPerLine()};
    });
    return {image, read.bitsPerPixel == 32, PictureKind::Tga};
}

void checkSides(const QSize& size) {
    if (!size.isValid()) {
        return;  // the reader cannot tell before decoding; its limit still holds
    }
    if (static_cast<qint64>(size.width()) * size.height() > kLargestPicturePixels) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "The picture is " + SidesText(size.width(), size.height()) +
                              " pixels; pictures of up to 8192 \u00d7 8192 pixels are read.");
    }
}

// The bytes Qt's reader is given: a TIFF of unassociated alpha marked
// "unspecified", which Qt reads as unassociated without libtiff
// multiplying it by alpha on the way (TiffLayout.h says why).
QByteArray asQtReadsThem(const QByteArray& bytes) {
    const std::optional<std::size_t> mark =
        UnassociatedAlphaMark({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())});
    if (!mark) {
        return bytes;
    }
    QByteArray marked = bytes;
    marked[static_cast<qsizetype>(*mark)] = static_cast<char>(kUnspecifiedExtraSample);
    marked[static_cast<qsizetype>(*mark) + 1] = static_cast<char>(kUnspecifiedExtraSample);
    return marked;
}

Picture readThroughQt(const QByteArray& bytes) {
    CheckPngInflation({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size())});
    QBuffer buffer;
    buffer.setData(asQtReadsThem(bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Named before reading: a reader that fails forgets its format.
    const std::optional<PictureKind> kind =
        reader.canRead() ? PictureKindOfQtFormat(reader.format().toStdString()) : std::nullopt;
    if (!kind) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "This is not a picture Texmill reads: it is none of PTX, DDS, " +
                              ListedPictureKinds(" and ") + ".");
    }
    checkSides(reader.size());
    const ScopedReaderLimit limit(kReaderLimitMb);
    QImage image;
    if (!reader.read(&image)) {
        throw DecodeError(Refusal::Damaged, "The " + std::string(PictureKindInfo(*kind).label) +
                                                " reader could not read the picture: " +
                                                reader.errorString().toStdString() + ".");
    }
    return asPicture(image, *kind);
}

Picture readPicture(const std::string& path, ImageStore& work) {
    if (lowerExtension(QString::fromStdString(path)) == QLatin1String("tga")) {
        return readTga(path, work);
    }
    const QByteArray bytes = readFile(path);
    if (bytes.startsWith("BM")) {
        return asPicture(ReadBmpPicture(path), PictureKind::Bmp);
    }
    return readThroughQt(bytes);
}

// What the libraries said, in the words a user can follow. Qt's TIFF
// reader gives libtiff "foo" as the file's name, which would only puzzle
// whoever reads it; the file is named in front of the message anyway.
std::string librariesSaid(const MessageCapture& said) {
    std::string text = said.said();
    static constexpr std::string_view kTiffPlaceholder = "foo: ";
    for (std::size_t at = text.find(kTiffPlaceholder); at != std::string::npos;
         at = text.find(kTiffPlaceholder, at)) {
        text.erase(at, kTiffPlaceholder.size());
    }
    return text;
}

}  // namespace

Picture ReadPicture(const std::string& path, ImageStore& work) {
    return WithRefusalPath(path, [&] {
        const MessageCapture said;
        try {
            // libpng's own errors reach `said` as Qt warnings when the
            // capture of standard error ends, before a refusal is caught.
            const StandardErrorCapture libpngErrors;
            return readPicture(path, work);
        } catch (const DecodeError& refusal) {
            throw DecodeError(refusal.reason(), refusal.what() + librariesSaid(said));
        }
    });
}

bool IsPictureName(const QString& name) {
    return PictureKindOfExtension(lowerExtension(name).toStdString()).has_value();
}

}  // namespace texmill
