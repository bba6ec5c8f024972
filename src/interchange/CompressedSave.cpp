#include "interchange/CompressedSave.h"

#include <QDir>
#include <QTemporaryDir>

#include "codecs/DecodeError.h"
#include "codecs/PtxRepack.h"
#include "codecs/TgaLayout.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "util/InterruptCleanup.h"
#include "workspace/FileNames.h"

namespace texmill {

void SaveCompressedPtxFile(const ImageStore& store, const PtxWriteSettings& settings,
                           Compressor& compressor, const std::string& path) {
    if (store.ImageWidth < 1 || store.ImageHeight < 1) {
        throw CommandError("There is no image to save.");
    }
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("texmill-XXXXXX")));
    if (!work.isValid()) {
        throw FileError("Cannot make a temporary folder for the compressor: " +
                        work.errorString().toStdString());
    }
    // Removed by an interrupt too, with whatever the compressor left there.
    const InterruptCleanup interrupted = InterruptCleanup::folder(encodePath(work.path()));
    const QDir folder(work.path());
    {
        AtomicFileSink tga(encodePath(folder.filePath(QLatin1String(kCompressorInput))));
        WriteTGA(store, true, tga);
        tga.commit();
    }
    compressor.compress(work.path(), QLatin1String(kCompressorInput));

    const std::string ddsPath = encodePath(folder.filePath(QLatin1String(kCompressorOutput)));
    if (!isRegularFile(ddsPath)) {
        throw CommandError("The compressor ended without writing " +
                           std::string(kCompressorOutput) + ".");
    }
    InputFile dds(ddsPath);
    try {
        // The whole file is checked before the PTX file is created.
        const DdsChain chain =
            CheckCompressorOutput(dds, store.ImageWidth, store.ImageHeight, settings.mipLevels);
        AtomicFileSink sink(path);
        WriteCompressedPTX(dds, chain, store.HasAlpha, settings.fade, sink);
        sink.commit();
    } catch (DecodeError& refusal) {
        refusal.setPath(ddsPath);
        throw;
    }
}

}  // namespace texmill
