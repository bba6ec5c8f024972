#include "interchange/PictureRead.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>

#include "codecs/formats/PngStructure.h"
#include "codecs/formats/TgaLayout.h"
#include "codecs/formats/TiffLayout.h"
#include "image/ImageSides.h"
#include "interchange/BmpImport.h"
#include "interchange/MessageCapture.h"
#include "interchange/PictureEdit.h"
#include "interchange/ReaderLimit.h"
#include "interchange/StandardErrorCapture.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"
#include "util/SourceReading.h"
#include "workspace/FileNames.h"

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

// The file's first bytes, which tell its kind, read once.
struct FileHead {
    std::array<std::uint8_t, 8> bytes{};
    std::size_t size = 0;
};

// The size is checked before anything else is read, and the first bytes
// kept; the reader then takes the file from disk, so no copy of its bytes
// is held beside the pixels.
FileHead checkedHead(const std::string& path) {
    InputFile file(path);
    const std::uint64_t size = file.size();
    if (size > kLargestFile) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "The file holds " + ByteCount(size) +
                              ", more than any picture of at most 8192 \u00d7 8192 pixels needs.");
    }
    FileHead head;
    head.size = ReadAvailable(file, head.bytes);
    return head;
}

bool startsWith(const FileHead& head, std::string_view magic) {
    return head.size >= magic.size() &&
           std::equal(magic.begin(), magic.end(), head.bytes.begin(),
                      [](char want, std::uint8_t have) {
                          return static_cast<std::uint8_t>(want) == have;
                      });
}

Picture asPicture(const QImage& image, PictureKind kind) {
    Picture picture{image.convertToFormat(QImage::Format_RGBA8888), image.hasAlphaChannel(), kind};
    if (picture.pixels.isNull()) {
        throw DecodeError(Refusal::Damaged, "Out of memory: there is no room to convert " +
                                                SidesText(image.width(), image.height()) +
                                                " pixels.");
    }
    return picture;
}

// The decoded image becomes the picture in place where Qt can (32-bit
// formats of one layout), so that a large picture is held once.
Picture asPictureInPlace(QImage image, PictureKind kind) {
    const bool alpha = image.hasAlphaChannel();
    const QSize sides = image.size();
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull()) {
        throw DecodeError(Refusal::Damaged, "Out of memory: there is no room to convert " +
                                                SidesText(sides.width(), sides.height()) +
                                                " pixels.");
    }
    return {std::move(image), alpha, kind};
}

Picture readTga(const std::string& path, ImageStore& work) {
    InputFile file(path);
    QImage image;
    const TgaImage read = ReadTgaPicture(file, work, [&](const TgaImage& tga) {
        image = QImage(tga.width, tga.height, QImage::Format_RGBA8888);
        if (image.isNull()) {
            throw DecodeError(Refusal::Damaged, "Out of memory: there is no room for " +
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
    if (size.width() > kLargestPictureSide || size.height() > kLargestPictureSide ||
        static_cast<qint64>(size.width()) * size.height() > kLargestPicturePixels) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "The picture is " + SidesText(size.width(), size.height()) +
                              " pixels; pictures of up to 8192 \u00d7 8192 pixels are read.");
    }
}

// A TIFF of unassociated alpha is given to Qt's reader from its bytes,
// marked "unspecified", which Qt reads as unassociated without libtiff
// multiplying it by alpha on the way (TiffLayout.h says why); nullopt for
// every other file, which the reader takes from disk.
std::optional<QByteArray> tiffAsQtReadsIt(const std::string& path, const FileHead& head) {
    if (!startsWith(head, std::string_view("II*\0", 4)) &&
        !startsWith(head, std::string_view("MM\0*", 4))) {
        return std::nullopt;
    }
    QFile file(decodePath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError("Cannot open " + path + ": " + file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    const std::optional<std::size_t> mark =
        UnassociatedAlphaMark({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())});
    if (!mark) {
        return std::nullopt;
    }
    bytes[static_cast<qsizetype>(*mark)] = static_cast<char>(kUnspecifiedExtraSample);
    bytes[static_cast<qsizetype>(*mark) + 1] = static_cast<char>(kUnspecifiedExtraSample);
    return bytes;
}

// Qt's readers say no more than that they could not read when the memory
// for the pixels was refused; a picture whose pixels cannot be had now is
// refused for that, plainly.
void requireMemoryFor(QSize sides) {
    if (!sides.isValid()) {
        return;
    }
    const std::size_t bytes =
        4 * static_cast<std::size_t>(sides.width()) * static_cast<std::size_t>(sides.height());
    if (std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]) == nullptr) {
        throw std::bad_alloc();
    }
}

// A JPEG's blocks decode at 1/8 to 8/8 of its sides for a fraction of the
// work and memory: the smallest such scale that still leaves at least the
// sides the resize makes, and that divides the sides exactly (so the
// reader has no remainder to smooth over), is asked for; the resize does
// the rest. Other kinds decode whole.
void askReducedScale(QImageReader& reader, QSize fileSides, QSize wanted) {
    if (reader.format() != "jpeg" || !wanted.isValid()) {
        return;
    }
    // The reader's sides come before the EXIF turn, the wanted ones after.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        wanted.transpose();
    }
    for (int eighths = 1; eighths < 8; ++eighths) {
        const int width = fileSides.width() * eighths;
        const int height = fileSides.height() * eighths;
        if (width % 8 == 0 && height % 8 == 0 && width / 8 >= wanted.width() &&
            height / 8 >= wanted.height()) {
            reader.setScaledSize(QSize(width / 8, height / 8));
            return;
        }
    }
}

// The file as Qt's reader sees it, cut off once the check of its image
// data running beside the decoder refuses it: the reader fails at its next
// read, so a bomb costs no more than the check takes to find it.
class GuardedFile final : public QFile {
public:
    using QFile::QFile;
    void cutOff() { cut_.store(true); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        return cut_.load() ? -1 : QFile::readData(data, maxSize);
    }

private:
    std::atomic<bool> cut_{false};
};

// A PNG's image data is inflated and counted on a thread of its own while
// Qt decodes, so the check adds little time on a machine with a core to
// spare; its refusal wins over whatever the decoder made of the file.
class InflationCheck {
public:
    InflationCheck(const std::string& path, const FileHead& head, GuardedFile& file) {
        if (!startsWith(head, std::string_view("\x89PNG\r\n\x1a\n", 8))) {
            return;
        }
        const auto check = [this, path, &file] {
            try {
                InputFile source(path);
                CheckPngInflation(source);
            } catch (...) {
                refusal_ = std::current_exception();
                file.cutOff();
            }
        };
        try {
            thread_ = std::thread(check);
        } catch (const std::system_error&) {
            check();  // no room for a thread (a memory limit): checked before decoding
        }
    }
    ~InflationCheck() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    InflationCheck(const InflationCheck&) = delete;
    InflationCheck& operator=(const InflationCheck&) = delete;

    // Waits for the check and throws its refusal.
    void finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
        if (refusal_) {
            std::rethrow_exception(refusal_);
        }
    }

private:
    std::thread thread_;
    std::exception_ptr refusal_;
};

Picture decodeThroughQt(QIODevice& device, const std::string& path, PictureEdits* edits) {
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly)) {
        throw FileError("Cannot open " + path + ": " + device.errorString().toStdString());
    }
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    // Named before reading: a reader that fails forgets its format.
    const std::optional<PictureKind> kind =
        reader.canRead() ? PictureKindOfQtFormat(reader.format().toStdString()) : std::nullopt;
    if (!kind) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "This is not a picture Texmill reads: it is none of PTX, DDS, " +
                              ListedPictureKinds(" and ") + ".");
    }
    const QSize fileSides = reader.size();
    checkSides(fileSides);
    if (edits != nullptr && fileSides.isValid()) {
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        *edits = PinnedEdits(turned ? fileSides.transposed() : fileSides, *edits);
        if (edits->resize != ResizeKind::None) {
            askReducedScale(reader, fileSides, edits->sides);
        }
    }
    const std::string format = reader.format().toUpper().toStdString();
    const ScopedReaderLimit limit(kReaderLimitMb);
    QImage image;
    if (!reader.read(&image)) {
        requireMemoryFor(reader.scaledSize().isValid() ? reader.scaledSize() : fileSides);
        throw DecodeError(Refusal::Damaged, "The " + std::string(PictureKindInfo(*kind).label) +
                                                " reader could not read the picture: " +
                                                reader.errorString().toStdString() + ".");
    }
    return asPictureInPlace(std::move(image), *kind);
}

// The check's refusal wins over whatever the cut-off reader made of the file.
Picture readThroughQt(const std::string& path, const FileHead& head, PictureEdits* edits) {
    if (std::optional<QByteArray> marked = tiffAsQtReadsIt(path, head)) {
        QBuffer buffer(&*marked);
        return decodeThroughQt(buffer, path, edits);
    }
    GuardedFile file(decodePath(path));
    InflationCheck inflation(path, head, file);
    try {
        Picture picture = decodeThroughQt(file, path, edits);
        inflation.finish();
        return picture;
    } catch (...) {
        inflation.finish();
        throw;
    }
}

Picture readPicture(const std::string& path, ImageStore& work, PictureEdits* edits) {
    if (lowerExtension(QString::fromStdString(path)) == QLatin1String("tga")) {
        return readTga(path, work);
    }
    const FileHead head = checkedHead(path);
    if (startsWith(head, "BM")) {
        return asPicture(ReadBmpPicture(path), PictureKind::Bmp);
    }
    return readThroughQt(path, head, edits);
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

Picture readCapturing(const std::string& path, ImageStore& work, PictureEdits* edits) {
    return WithRefusalPath(path, [&] {
        const MessageCapture said;
        try {
            // libpng's own errors reach `said` as Qt warnings when the
            // capture of standard error ends, before a refusal is caught.
            const StandardErrorCapture libpngErrors;
            return readPicture(path, work, edits);
        } catch (const DecodeError& refusal) {
            throw DecodeError(refusal.reason(), refusal.what() + librariesSaid(said));
        }
    });
}

}  // namespace

Picture ReadPicture(const std::string& path, ImageStore& work) {
    return readCapturing(path, work, nullptr);
}

Picture ReadPictureFor(const std::string& path, ImageStore& work, PictureEdits& edits) {
    return readCapturing(path, work, &edits);
}

bool IsPictureName(const QString& name) {
    return PictureKindOfExtension(lowerExtension(name).toStdString()).has_value();
}

}  // namespace texmill
