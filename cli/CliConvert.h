// texmill-cli convert: reads IN into the image store, runs the edits the
// options ask for in the window's order (mask import, invert, clear), and
// writes OUT by its extension, every step through the window's own file
// commands. Options are checked before any file is read; OUT is replaced
// only through the atomic writer, so a failure leaves it as it was.
//
// Block-compressed data is copied, not decoded and encoded again, when no
// edit asks for pixels: a DXT1 or DXT5 DDS becomes a block-compressed PTX,
// and a block-compressed PTX or a DXT1 or DXT5 DDS becomes a DDS. --reencode
// takes the compressor instead, which every other DDS output needs too, and
// --format or --quality with a .dds output: the compressor's DDS is checked
// and written with its whole chain, DXT1 for an image without alpha and DXT5
// for one with (--format chooses). --quality sets the compressor's effort
// wherever it runs. --all-levels writes every level of a PTX or DDS as its
// own image, OUT_0.ext, OUT_1.ext, ...
//
// The batch runs the same conversion on many files at once, one store per
// worker; ConvertFile is its entry.
#pragma once

#include <QString>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/FadeColour.h"
#include "codecs/ImageStore.h"
#include "interchange/Compressor.h"

namespace texmill {

enum class OutputKind { Png, Rgba, Tga, Bmp, Ptx, Dds };

// The extension's kind (".png", ".DDS", ...), or nullopt.
std::optional<OutputKind> OutputKindOfExtension(const std::string& extension);
// The extension of a path's last component in lower case, with its dot;
// "" when it has none.
std::string LowerExtension(const std::string& path);

struct ConvertOptions {
    std::optional<std::string> mask;
    bool maskOut = false;
    bool invertAlpha = false;
    bool clearAlpha = false;
    int mipLevels = 0;
    std::optional<FadeColour> fade;
    bool compressed = false;
    bool reencode = false;
    std::optional<std::string> compressor;
    int timeLimitSeconds = 300;
    CompressionQuality quality = CompressionQuality::Normal;
    bool qualityGiven = false;
    // The blocks of a .dds made by the compressor; by the image's alpha
    // when not given.
    std::optional<CompressedFormat> format;

    // An edit that changes pixels or alpha, so that blocks cannot be copied.
    bool editsPixels() const { return mask || invertAlpha || clearAlpha; }
};

// Wrong usage, reported with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the convert option at arguments[i] (and its value, moving i on);
// false when arguments[i] is not one. Throws UsageError for a bad value.
bool ParseConvertOption(const std::vector<std::string>& arguments, std::size_t& i,
                        ConvertOptions& options);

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

// Converts `input` to `output` with `options`, reusing `store` (its image
// is replaced). Returns nullopt when done, else the line that says what
// failed (a refusal names its file).
std::optional<std::string> ConvertFile(const std::string& input, const std::string& output,
                                       const ConvertOptions& options, ImageStore& store,
                                       ConvertContext& context);

// Returns 0, 1 (a file failed: one line on `err` naming it and the cause)
// or 2 (wrong usage, explained on `err`).
int runConvert(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace texmill
