// The seam between the compressed save and the DXT compressor program. The
// program is started with an absolute path and an argument list, never
// through a shell, in a folder of the save's own: "-file NAME.tga -dxt5"
// asks it to leave NAME.dds there; "-dxt1" in place of "-dxt5" asks for
// colour blocks alone, and "-quality fast" or "-quality best" for another
// effort (the default, normal, adds no argument, so a compressor that knows
// only the viewer's command line still serves the default save). The save waits for the program to
// end (not for the file to appear: a compressor may create its output long before it has written
// it), with a time limit, and what went wrong is told in a clear sentence: the program missing or
// not startable, a crash, a non-zero exit, the time limit, or a cancel. Given up on, it is killed
// with its whole process group, so nothing it started goes on running.
// Tests put a scripted compressor in its place.
#pragma once

#include <QString>
#include <functional>

#include "image/MipFilter.h"
#include "util/NameTable.h"

namespace texmill {

enum class CompressedFormat { Dxt5, Dxt1 };
enum class CompressionQuality { Normal, Fast, Best };

// What the command line calls them, in the order its messages list them.
inline constexpr NameTable<CompressedFormat, 2> kCompressedFormatNames = {{
    {CompressedFormat::Dxt1, "dxt1"},
    {CompressedFormat::Dxt5, "dxt5"},
}};
inline constexpr NameTable<CompressionQuality, 3> kQualityNames = {{
    {CompressionQuality::Fast, "fast"},
    {CompressionQuality::Normal, "normal"},
    {CompressionQuality::Best, "best"},
}};

// What the compressor is asked to make.
struct CompressorRequest {
    CompressedFormat format = CompressedFormat::Dxt5;
    CompressionQuality quality = CompressionQuality::Normal;
    // Named on the command line only when not the stored values' mean, so
    // that a compressor standing in sees the arguments it always saw.
    MipFilter mipFilter = MipFilter::Stored;
    // The PSNR in dB each level may give up to pack smaller; 0 asks for
    // nothing of the kind and leaves the option off the command line.
    double packLossDb = 0;
};

class Compressor {
public:
    virtual ~Compressor() = default;
    // Runs the compressor on `tgaName` inside `folder` until it ends;
    // throws CommandError when it did not end well.
    virtual void compress(const QString& folder, const QString& tgaName) = 0;
};

// Shown while the compressor runs, so the window stays painted and the user
// can give up; `cancel` stops the wait and kills the program.
class WaitIndicator {
public:
    virtual ~WaitIndicator() = default;
    virtual void show(const std::function<void()>& cancel) = 0;
    virtual void hide() = 0;
};

// nvdxt.exe beside the running program (the viewer's folder, or a build
// tree), else in the installed viewer's folder as seen from bin/, where the
// command-line tool is installed; the first when neither exists.
QString defaultCompressorPath();

class ProcessCompressor final : public Compressor {
public:
    static constexpr int kDefaultTimeLimitSeconds = 300;

    // `program` is made absolute against the current folder. `indicator`
    // may be null (the command line waits without one).
    ProcessCompressor(const QString& program, int timeLimitSeconds,
                      WaitIndicator* indicator = nullptr, CompressorRequest request = {});

    void compress(const QString& folder, const QString& tgaName) override;

private:
    QString program_;
    int timeLimitSeconds_;
    WaitIndicator* indicator_;
    CompressorRequest request_;
};

}  // namespace texmill
