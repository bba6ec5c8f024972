// The Qt image plug-in's scaled read: a 128-pixel thumbnail of a 2048 x
// 2048 DXT5 PTX through QImageReader with setScaledSize, beside the full
// decode of the same file in the same run, so the saving reads as a ratio
// on a loaded machine. Both read the file from disk through the plug-in
// (the Qt 6 build, put first on the library path); the texture is written
// once, through the plug-in's own DXT5 writer at the fast quality, from
// gradients, rings and noise that give every block something to hold.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSide = 2048;
constexpr int kThumbnail = 128;

QImage picture() {
    QImage made(kSide, kSide, QImage::Format_RGBA8888);
    std::uint32_t noise = 2024;
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = made.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double r = std::hypot(x - kSide / 2.0, y - kSide / 3.0);
            std::uint8_t* p = row + x * 4;
            p[0] = std::uint8_t(x / 8);
            p[1] = std::uint8_t(127.5 + 127.5 * std::sin(r / 30.0));
            p[2] = std::uint8_t((y / 8 + (noise >> 27)) & 0xFF);
            p[3] = std::uint8_t(255 - y / 16);
        }
    }
    return made;
}

const QString& texture() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("large-dxt5.ptx"));
        QImageWriter writer(file, "ptx");
        writer.setSubType("dxt5");
        writer.setQuality(0);
        if (!writer.write(picture())) {
            std::fprintf(stderr, "the DXT5 texture could not be written: %s\n",
                         qPrintable(writer.errorString()));
            std::exit(1);
        }
        return file;
    }();
    return path;
}

void FullDecode(benchmark::State& state) {
    const QString& file = texture();
    for (auto _ : state) {
        QImageReader reader(file);
        const QImage image = reader.read();
        if (image.size() != QSize(kSide, kSide)) {
            state.SkipWithError("the full decode failed");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(FullDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void Thumbnail128(benchmark::State& state) {
    const QString& file = texture();
    for (auto _ : state) {
        QImageReader reader(file);
        reader.setScaledSize(QSize(kThumbnail, kThumbnail));
        const QImage image = reader.read();
        if (image.size() != QSize(kThumbnail, kThumbnail)) {
            state.SkipWithError("the thumbnail read failed");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(Thumbnail128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(TEXMILL_PLUGIN_DIR));
    benchmark::Initialize(&argc, argv);
    texture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
