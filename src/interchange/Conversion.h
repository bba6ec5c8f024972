// What a conversion does, decided in one place for the window and the
// command-line tool: which writer an output kind takes, whether a texture's
// blocks are copied or decoded, when the compressor runs, and every level of
// a texture as its own image. The callers gather a request (the window from
// its dialogs, the command-line tool from its arguments) and present the
// result; neither decides.
//
// Block-compressed data is copied, not decoded and encoded again, when no
// edit asks for pixels: a DXT1 or DXT5 DDS or a block-compressed PTX becomes
// a block-compressed PTX (a PTX keeps its levels and fade colour; a DDS gets
// the measured one), and either becomes a DDS. Asking for an uncompressed PTX
// writes the window's uncompressed save from any input instead. Re-encoding
// takes the compressor instead, which every other DDS output needs too, and
// so does a DDS output for which a format or a quality is asked: the
// compressor's DDS is checked and written with its whole chain, DXT1 for an
// image without alpha and DXT5 for one with unless a format is asked. The
// quality sets the compressor's effort wherever it runs. Edits run in the
// window's order (mask import, invert, clear), after the input was turned
// and resized as asked; a picture needs the sides the game takes to become a
// PTX file, and at most 2048 a side for any output. Outputs are replaced only
// through the atomic writer, so a
// failure leaves them as they were.
#pragma once

#include <QString>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include "codecs/PtxWriter.h"
#include "codecs/blocks/LevelDecode.h"
#include "codecs/formats/BmpLayer.h"
#include "image/FadeColour.h"
#include "image/ImageStore.h"
#include "interchange/Compressor.h"
#include "interchange/OutputKind.h"
#include "interchange/PictureEdit.h"

namespace texmill {

// How the store's image is written as one output kind.
struct ImageWrite {
    OutputKind kind = OutputKind::Png;
    // Levels and fade colour of a PTX output.
    PtxWriteSettings ptx{};
    // The colours, or the alpha as grey, for a BMP output.
    BmpLayer bmpLayer = BmpLayer::Image;
    // The blocks of a DDS output; the compressor must have been asked for them.
    CompressedFormat ddsFormat = CompressedFormat::Dxt5;
    // The blocks of a compressed PTX output; by the image's alpha when not given.
    std::optional<CompressedFormat> ptxBlocks = std::nullopt;
};

// Writes the store's image to `path`. A PTX output is block-compressed when
// `compressor` is given, a DDS output always needs it (its whole chain, or
// Ptx's mip setting when set); every other kind ignores it.
void WriteImageFile(ImageStore& store, const ImageWrite& write, Compressor* compressor,
                    const std::string& path);

// Where a PTX or DDS output's pixels come from.
enum class TextureEncoding {
    // The input's DXT1 or DXT5 blocks, copied when no edit asks for pixels
    // and the output can hold them; else plain pixels for a PTX and the
    // compressor's blocks for a DDS.
    CopyWhenPossible,
    // Plain pixels with a chain built by averaging, as the window's "Save
    // uncompressed PTX", from any input; only a PTX holds them.
    Uncompressed,
    // The compressor's blocks, never copied ones.
    Compressor,
};

// What only the compressor takes.
struct CompressorSettings {
    // The program; the context's default when not given.
    std::optional<std::string> program;
    int timeLimitSeconds = ProcessCompressor::kDefaultTimeLimitSeconds;
    // Normal when not given; asking for one makes a DDS through the
    // compressor, as a format does.
    std::optional<CompressionQuality> quality;
    // The blocks of a DDS or a compressed PTX; by the image's alpha when
    // not given. Asking for one makes a PTX through the compressor too.
    std::optional<CompressedFormat> format;
    // The PSNR each level may give up so that a packed PTX comes out
    // smaller; 0 for none.
    double packLossDb = 0;

    bool asked() const { return quality || format; }
};

struct ConvertOptions {
    std::optional<std::string> mask;
    bool maskOut = false;
    bool invertAlpha = false;
    bool clearAlpha = false;
    int mipLevels = 0;
    std::optional<FadeColour> fade;
    TextureEncoding encoding = TextureEncoding::CopyWhenPossible;
    // How the block levels of a PTX output are stored; plain pixels stay
    // plain.
    PtxPacking packing = PtxPacking::Plain;
    // How a chain built here or by the compressor is averaged; a block
    // copy keeps the chain it copies.
    MipFilter mipFilter = MipFilter::Stored;
    // How DXT blocks become pixels wherever a texture is decoded; a block
    // copy decodes nothing.
    BlockReading reading = BlockReading::Texmill;
    CompressorSettings compressor;
    // Turned upside down and resized on the way in.
    PictureEdits edits;

    // A PTX output goes through the compressor: asked for, or its blocks are.
    bool ptxThroughCompressor() const {
        return encoding == TextureEncoding::Compressor ||
               (encoding == TextureEncoding::CopyWhenPossible && compressor.format);
    }
    bool resizesOrFlips() const { return edits.flip || edits.resize != ResizeKind::None; }
    // An edit that changes pixels or alpha, so that blocks cannot be copied.
    bool editsPixels() const { return mask || invertAlpha || clearAlpha || resizesOrFlips(); }
};

// What the conversions of one run share. Qt's image readers change one
// process-wide allocation limit while they load (see ReaderLimit.h), so
// the BMP and PNG imports run one at a time under `readerLock`; everything
// else a conversion touches (QImage and the PNG writer, QString, QProcess
// with its own event loop) is reentrant and runs in parallel.
struct ConvertContext {
    std::mutex readerLock;
    // The compressor used when none is named: nvdxt.exe beside the program.
    QString defaultCompressor;
};

// The compressor program's file name.
inline constexpr const char* kCompressorName = "nvdxt.exe";

// A failed conversion, kept apart until it is shown: the file it concerns
// and the reason.
struct ConversionFailure {
    enum class Kind {
        // A reader or an import refused the file's content.
        Refused,
        // The file could not be opened, read or written; the reason names it.
        FileAccess,
        // Anything else, such as an edit the image cannot take.
        Command,
    };
    Kind kind = Kind::Command;
    std::string path;
    std::string reason;

    // "path: reason", or the reason alone when it names its file.
    std::string line() const;
};

// The failure `error` means for a step on `file`: a refusal keeps the path
// of the file it refused.
ConversionFailure FailureOf(const std::string& file, const std::exception& error);

// Converts `input` to `output` with `options`, reusing `store` (its image is
// replaced). Returns nullopt when done.
std::optional<ConversionFailure> ConvertFile(const std::string& input, const std::string& output,
                                             const ConvertOptions& options, ImageStore& store,
                                             ConvertContext& context);

// Writes every level of a PTX or DDS (the first `options.mipLevels` when
// set) as its own image: OUT_0.ext, OUT_1.ext, ... after `output`.
std::optional<ConversionFailure> ConvertAllLevels(const std::string& input,
                                                  const std::string& output,
                                                  const ConvertOptions& options, ImageStore& store);

}  // namespace texmill
