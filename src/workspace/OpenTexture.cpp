/*
 * Opens a texture file into the workspace in one pass: classify its first bytes, decode the whole,
 * then rebuild the previews and status texts. Errors leave as exceptions before the name and
 * previews are touched, so the steps that change those must stay after decode. The previews are
 * sized before they are filled, because RGB2Bitm writes into bitmaps that must already fit the
 * image.
 */
#include "workspace/OpenTexture.h"

#include <QFile>
#include <QFileInfo>

#include "codecs/DecodeError.h"
#include "codecs/TextureKind.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/BellorUtils.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

constexpr std::size_t kClassifyBytes = 128;

QString textureNameOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

QString sizeText(const ImageStore& ws) {
    return QStringLiteral("Size - %1x%2 %3")
        .arg(ws.ImageWidth)
        .arg(ws.ImageHeight)
        .arg(ws.HasAlpha ? QStringLiteral("RGBA") : QStringLiteral("RGB"));
}

QString compressionText(const ImageStore& ws) {
    if (!ws.IsBlockCompressed) {
        return QStringLiteral("Uncompressed");
    }
    return ws.HasAlpha ? QStringLiteral("DXT5 compressed") : QStringLiteral("DXT1 compressed");
}

// Runs the decoder for `kind`; whatever is not PTX goes to the DDS decoder, so an empty kind has
// to be refused before this call.
void decode(InputFile& file, const QString& kind, const std::string& ddsCode, const QString& name,
            TextureWorkspace& ws, FadeColourSink& writtenFade) {
    try {
        if (kind == QLatin1String("PTX")) {
            DecodePTX(file, ws, writtenFade);
        } else {
            DecodeDDS(file, ddsCode, ws, writtenFade);
        }
    } catch (const DecodeError& error) {
        // The size refusal keeps the text users know; every other refusal
        // says which file it is about.
        if (error.reason() == Refusal::TooBig) {
            // A bare throw passes on the same exception object, with its text unchanged.
            throw;
        }
        throw DecodeError(error.reason(), name.toStdString() + ": " + error.what());
    }
}

}  // namespace

// Only DXT is renamed; other text, including an empty one, comes back as it is.
QString kindName(const QString& fileKind) {
    return fileKind == QLatin1String("DXT") ? QStringLiteral("DDS") : fileKind;
}

OpenedTexture OpenTexture(const QString& path, TextureWorkspace& ws, FadeColourSink& writtenFade) {
    const QString name = QFileInfo(path).fileName();
    InputFile file(QFile::encodeName(path).toStdString());

    // Only the bytes the file has take part in the classification.
    const auto head = ws.ScratchBuffer.span(0, kClassifyBytes);
    const auto headRead = head.first(file.read(head));
    const QString kind = QString::fromStdString(ClassifyTexture(headRead));
    if (kind.isEmpty()) {
        throw DecodeError(
            Refusal::UnsupportedKind,
            name.toStdString() +
                ": This is neither a PTX texture nor a DDS image with DXT1, DXT3 or DXT5 blocks.");
    }
    // Taken before decoding, while headRead still shows the start of the file: it is a view into
    // ScratchBuffer, which belongs to the workspace the decoder is given.
    const std::string ddsCode = DdsCode(headRead);

    OpenedTexture opened;
    opened.stopwatchStart = TickCount();
    ElapsedTime(opened.stopwatchStart);
    // Classifying moved the read position past the head, and the decoder starts from the first
    // byte.
    file.seek(0);
    decode(file, kind, ddsCode, name, ws, writtenFade);

    ws.FileKind = kind;
    ws.TextureName = textureNameOf(path);
    ws.resizePreviews();
    // Saved before fitPreview overwrites it, as the window still has to clear the old area.
    opened.previousRect = ws.PreviewRect;
    ws.fitPreview();
    opened.sizeText = sizeText(ws);
    opened.mipLevelsText = QStringLiteral("%1 MipMap levels").arg(ws.MipLevelCount);
    opened.compressionText = compressionText(ws);
    ws.RGB2Bitm(QStringLiteral("Both"));
    return opened;
}

}  // namespace texmill
