// The resize at its largest use, a 4096 x 4096 photograph to 2048 x 2048,
// beside Pillow's Lanczos on the same pixels in the same run: ours through
// EditPicture as texmill-cli's --resize runs it (the premultiplying
// conversions included, on every core), Pillow's resize timed inside
// /usr/bin/python3 around the call alone (its start-up and loading are not
// counted; it works on one thread, on three channels where ours has four),
// and our filter alone on one thread. Then the refusal of a decompression bomb: an 8 x 8 PNG whose
// image data inflates to 60 GB, from the file's opening to the refusal.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "image/ImageStore.h"
#include "image/Resample.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "util/DecodeError.h"

namespace {

constexpr int kSide = 4096;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Smooth shapes, edges and grain, as a photograph has.
const QImage& photograph() {
    static const QImage image = [] {
        QImage picture(kSide, kSide, QImage::Format_RGB888);
        std::mt19937 random(4);
        std::uniform_int_distribution<int> grain(-10, 10);
        for (int y = 0; y < kSide; ++y) {
            uchar* line = picture.scanLine(y);
            for (int x = 0; x < kSide; ++x) {
                const double u = x / 512.0;
                const double v = y / 512.0;
                const int edge = ((x / 300) + (y / 200)) % 2 * 40;
                line[3 * x] = static_cast<uchar>(std::clamp(
                    static_cast<int>(120 + 80 * std::sin(u * 1.3 + v) + edge + grain(random)), 0,
                    255));
                line[3 * x + 1] = static_cast<uchar>(std::clamp(
                    static_cast<int>(110 + 90 * std::cos(v * 2.1 - u * 0.4) + grain(random)), 0,
                    255));
                line[3 * x + 2] = static_cast<uchar>(std::clamp(
                    static_cast<int>(100 + 60 * std::sin(u * v) - edge + grain(random)), 0, 255));
            }
        }
        return picture;
    }();
    return image;
}

void BM_OurResize(benchmark::State& state) {
    const texmill::Picture picture{photograph().convertToFormat(QImage::Format_RGBA8888), false};
    const texmill::PictureEdits edits{false, texmill::ResizeKind::Sides, QSize(2048, 2048)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(texmill::EditPicture(picture, edits));
    }
}
BENCHMARK(BM_OurResize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The filter alone on one thread, for a comparison core for core.
void BM_OurFilterOneThread(benchmark::State& state) {
    const QImage from = photograph().convertToFormat(QImage::Format_RGBA8888);
    QImage to(2048, 2048, QImage::Format_RGBA8888);
    for (auto _ : state) {
        texmill::ResizeLanczos({from.constBits(), kSide, kSide, from.bytesPerLine()},
                               {to.bits(), 2048, 2048, to.bytesPerLine()}, 1);
        benchmark::DoNotOptimize(to.bits());
    }
}
BENCHMARK(BM_OurFilterOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PillowResize(benchmark::State& state) {
    const QString raw = folder().filePath(QStringLiteral("photo.rgb"));
    if (!QFile::exists(raw)) {
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        for (int y = 0; y < kSide; ++y) {
            file.write(reinterpret_cast<const char*>(photograph().constScanLine(y)), kSide * 3);
        }
    }
    const QString script = QStringLiteral(
        "import sys, time\n"
        "from PIL import Image\n"
        "image = Image.frombytes('RGB', (4096, 4096), open(sys.argv[1], 'rb').read())\n"
        "start = time.perf_counter()\n"
        "image.resize((2048, 2048), Image.LANCZOS)\n"
        "print(time.perf_counter() - start)\n");
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, raw});
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("/usr/bin/python3 with Pillow (python3-pil) failed");
            return;
        }
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
}
BENCHMARK(BM_PillowResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BombRefused(benchmark::State& state) {
    const QString path = folder().filePath(QStringLiteral("bomb.png"));
    if (!QFile::exists(path)) {
        // One megabyte of zeros compressed after a sync flush, repeated: each
        // copy ends on a byte and refers only to zeros.
        const QString script = QStringLiteral(
            "import struct, sys, zlib\n"
            "squeeze = zlib.compressobj(9)\n"
            "mb = bytes(1 << 20)\n"
            "head = squeeze.compress(mb) + squeeze.flush(zlib.Z_SYNC_FLUSH)\n"
            "body = squeeze.compress(mb) + squeeze.flush(zlib.Z_SYNC_FLUSH)\n"
            "data = head + body * (60 * 1024 - 1) + squeeze.flush()\n"
            "def chunk(kind, payload):\n"
            "    return struct.pack('>I', len(payload)) + kind + payload + "
            "struct.pack('>I', zlib.crc32(kind + payload))\n"
            "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', "
            "struct.pack('>IIBBBBB', 8, 8, 8, 6, 0, 0, 0)) + chunk(b'IDAT', data) + "
            "chunk(b'IEND', b''))\n");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("/usr/bin/python3 could not write the bomb");
            return;
        }
    }
    const auto store = std::make_unique<texmill::ImageStore>();
    for (auto _ : state) {
        try {
            texmill::ReadPicture(path.toStdString(), *store);
            state.SkipWithError("the bomb was read");
            return;
        } catch (const texmill::DecodeError&) {
        }
    }
    state.counters["file MB"] = static_cast<double>(QFile(path).size()) / (1 << 20);
}
BENCHMARK(BM_BombRefused)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
