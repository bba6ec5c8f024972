// The image plug-in as a Qt program meets it, built against Qt 6 and Qt 5
// from this one source: every PTX and DDS file of the corpus and of the
// fuzz regressions read through QImageReader must come out as texmill-cli
// convert makes it, pixel for pixel, or fail when it fails, with the same
// message; the two DDS files the plug-in leaves unclaimed (no "DDS " magic,
// no header size) fail as an unknown format. Then what the corpus does not
// show: text named .ptx, mip levels as images, scaled reads from small
// levels, the block reading chosen by TEXMILL_READING, and PTX writing.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef TEXMILL_CLI
#error "TEXMILL_CLI must name texmill-cli"
#endif

namespace {

// Files a reader of the whole program opens but the plug-in does not
// claim, because its recognition asks for the DDS magic and header size.
const QStringList kUnclaimed = {
    QStringLiteral("corpus/dds/crafted/no_magic.dds"),
    QStringLiteral("corpus/dds/crafted/header_size_0.dds"),
};

struct CliRun {
    bool ok = false;
    QString stderrText;
};

CliRun runCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(TEXMILL_CLI), arguments);
    if (!cli.waitForFinished(60000)) {
        return {false, QStringLiteral("texmill-cli did not finish: ") + cli.errorString()};
    }
    return {cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
            QString::fromUtf8(cli.readAllStandardError()).trimmed()};
}

// Straight ARGB, so transparent pixels keep their colours in the comparison.
QImage straight(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The first pixel that differs, or an empty string.
QString firstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("sides %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    const QImage a = straight(actual);
    const QImage e = straight(expected);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != e.pixel(x, y)) {
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(e.pixel(x, y), 8, 16, QLatin1Char('0'));
            }
        }
    }
    return QString();
}

// A 64 x 32 picture with alpha whose every pixel differs from its
// neighbours, so a level or a scale taken wrongly shows.
QImage testPicture() {
    QImage picture(64, 32, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(x, y, QColor(x * 4, y * 8, (x ^ y) * 4, 128 + x));
        }
    }
    return picture;
}

}  // namespace

class ImageFormatTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir work_;
    QString path(const QString& name) const { return work_.filePath(name); }

private slots:
    void initTestCase() {
        QCoreApplication::addLibraryPath(QStringLiteral(TEXMILL_PLUGIN_DIR));
        QVERIFY(work_.isValid());
        const QList<QByteArray> readable = QImageReader::supportedImageFormats();
        QVERIFY2(readable.contains("ptx") && readable.contains("dds"),
                 "the plug-in was not loaded from " TEXMILL_PLUGIN_DIR);
        QVERIFY(QImageWriter::supportedImageFormats().contains("ptx"));
        QVERIFY(!QImageWriter::supportedImageFormats().contains("dds"));
        const QList<QByteArray> types = QImageReader::supportedMimeTypes();
        QVERIFY(types.contains("image/x-zentra-ptx") && types.contains("image/x-dds"));
    }

    void agreesWithTheCommandLine_data() {
        QTest::addColumn<QString>("file");
        const QDir root(QStringLiteral(TEXMILL_TESTS_DIR));
        QStringList files;
        for (const QString& folder :
             {QStringLiteral("corpus/ptx"), QStringLiteral("corpus/dds"),
              QStringLiteral("fuzz-regressions/ptx"), QStringLiteral("fuzz-regressions/dds")}) {
            QDirIterator it(root.filePath(folder), {QStringLiteral("*")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = root.relativeFilePath(it.next());
                if (!file.endsWith(QLatin1String(".md")) && !file.endsWith(QLatin1String(".png")) &&
                    !file.endsWith(QLatin1String(".gif"))) {
                    files.append(file);
                }
            }
        }
        files.sort();
        QVERIFY2(files.size() > 80, "the corpus is missing");
        for (const QString& file : files) {
            QTest::newRow(qPrintable(file)) << file;
        }
    }

    void agreesWithTheCommandLine() {
        QFETCH(QString, file);
        const QString input = QDir(QStringLiteral(TEXMILL_TESTS_DIR)).filePath(file);
        const QString png = path(QStringLiteral("expected.png"));
        QFile::remove(png);
        const CliRun cli = runCli({QStringLiteral("convert"), input, png});

        QImageReader reader(input);
        if (kUnclaimed.contains(file)) {
            QVERIFY2(cli.ok, "the command line is expected to read it");
            QVERIFY(!reader.canRead());
            QVERIFY(reader.read().isNull());
            QCOMPARE(reader.error(), QImageReader::UnsupportedFormatError);
            return;
        }
        if (!cli.ok) {
            // Either the header is not a texture's, or the reader's refusal
            // is the command line's, word for word.
            const bool claimed = reader.canRead();
            QVERIFY(reader.read().isNull());
            if (claimed) {
                QCOMPARE(reader.error(), QImageReader::InvalidDataError);
                QCOMPARE(reader.text(QStringLiteral("Error")), cli.stderrText);
            } else {
                QCOMPARE(reader.error(), QImageReader::UnsupportedFormatError);
            }
            return;
        }
        const QImage expected(png);
        QVERIFY(!expected.isNull());
        QVERIFY(reader.canRead());
        // The size comes from the header, before any pixel is decoded.
        QCOMPARE(reader.size(), expected.size());
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.hasAlphaChannel(), expected.hasAlphaChannel());
        const QString difference = firstDifference(image, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void leavesTextNamedPtxAlone() {
        const QByteArray text =
            "//\n// Generated by a compiler\n//\n\n.version 7.0\n.target sm_52\n"
            ".address_size 64\n\n.visible .entry add(\n)\n{\n\tret;\n}\n";
        QFile file(path(QStringLiteral("kernel.ptx")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();

        QVERIFY(file.open(QIODevice::ReadOnly));
        QImageReader reader(&file);
        QVERIFY(!reader.canRead());
        QCOMPARE(file.pos(), qint64(0));
        QVERIFY(reader.read().isNull());
        QCOMPARE(reader.error(), QImageReader::UnsupportedFormatError);
        QImageReader asPtx(path(QStringLiteral("kernel.ptx")), "ptx");
        QVERIFY(asPtx.read().isNull());
        QCOMPARE(asPtx.error(), QImageReader::UnsupportedFormatError);
    }

    void canReadConsumesNothing() {
        QFile file(QDir(QStringLiteral(TEXMILL_TESTS_DIR))
                       .filePath(QStringLiteral("corpus/ptx/valid/dxt5_16x16_3lv.ptx")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QBuffer buffer;
        buffer.setData(file.readAll());
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer);
        QVERIFY(reader.canRead());
        QVERIFY(reader.canRead());
        QCOMPARE(buffer.pos(), qint64(0));
        QCOMPARE(reader.format(), QByteArray("ptx"));
        QCOMPARE(reader.read().size(), QSize(16, 16));
    }

    // From a device with no file name the reader's message names nothing,
    // and is otherwise the command line's.
    void aDamagedStreamSaysWhy() {
        const QString input =
            QDir(QStringLiteral(TEXMILL_TESTS_DIR))
                .filePath(QStringLiteral("corpus/ptx/bad/packed_size_negative.ptx"));
        const CliRun cli =
            runCli({QStringLiteral("convert"), input, path(QStringLiteral("damaged.png"))});
        QVERIFY(!cli.ok);
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QBuffer buffer;
        buffer.setData(file.readAll());
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer);
        QVERIFY(reader.canRead());
        QVERIFY(reader.read().isNull());
        QCOMPARE(input + QStringLiteral(": ") + reader.text(QStringLiteral("Error")),
                 cli.stderrText);
    }

    void mipLevelsAreImages() {
        const QString input =
            QDir(QStringLiteral(TEXMILL_TESTS_DIR))
                .filePath(QStringLiteral("corpus/ptx/valid/u32_16x8_3lv_fade10-20-30.ptx"));
        QVERIFY(runCli({QStringLiteral("convert"), QStringLiteral("--all-levels"), input,
                        path(QStringLiteral("level.png"))})
                    .ok);
        QImageReader reader(input);
        QCOMPARE(reader.imageCount(), 3);
        QCOMPARE(reader.currentImageNumber(), 0);
        const QSize sides[] = {{16, 8}, {8, 4}, {4, 2}};
        for (int level = 2; level >= 0; --level) {
            QVERIFY(reader.jumpToImage(level));
            QCOMPARE(reader.currentImageNumber(), level);
            QCOMPARE(reader.size(), sides[level]);
            const QImage expected(path(QStringLiteral("level_%1.png").arg(level)));
            const QString difference = firstDifference(reader.read(), expected);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
        QVERIFY(reader.jumpToNextImage());
        QCOMPARE(reader.currentImageNumber(), 1);
        QVERIFY(!reader.jumpToImage(3));
        QVERIFY(!reader.jumpToImage(-1));
        QCOMPARE(reader.currentImageNumber(), 1);
    }

    // A scaled read decodes the smallest level that covers the size: an
    // exact level size gives that level untouched, a size between two
    // levels the larger one scaled down. The file's level 1 is no average
    // of its level 0 (its green differs), so scaling level 0 shows.
    void scaledReadsUseTheFittingLevel() {
        const QString input =
            QDir(QStringLiteral(TEXMILL_TESTS_DIR))
                .filePath(QStringLiteral("corpus/ptx/valid/u32_16x8_3lv_fade10-20-30.ptx"));
        QVERIFY(runCli({QStringLiteral("convert"), QStringLiteral("--all-levels"), input,
                        path(QStringLiteral("fitting.png"))})
                    .ok);
        const QImage level1(path(QStringLiteral("fitting_1.png")));
        QCOMPARE(level1.size(), QSize(8, 4));

        QImageReader exact(input);
        exact.setScaledSize(QSize(8, 4));
        QCOMPARE(exact.size(), QSize(16, 8));
        const QString difference = firstDifference(exact.read(), level1);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        QImageReader between(input);
        between.setScaledSize(QSize(6, 3));
        const QString fromLevel = firstDifference(
            between.read(), level1.convertToFormat(QImage::Format_RGBA8888)
                                .scaled(6, 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QVERIFY2(fromLevel.isEmpty(), qPrintable(fromLevel));
    }

    // The two block readings differ on DXT1 ends that are not widened the
    // same way; the default is the command line's.
    void readingFollowsTheEnvironment() {
        const QString input =
            QDir(QStringLiteral(TEXMILL_TESTS_DIR))
                .filePath(QStringLiteral("corpus/dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds"));
        const QByteArray saved = qgetenv("TEXMILL_READING");
        const auto readWith = [&](const QByteArray& value) {
            qputenv("TEXMILL_READING", value);
            return QImageReader(input).read();
        };
        const QImage byDefault = readWith(QByteArray());
        const QImage texmill = readWith("texmill");
        const QImage standard = readWith("standard");
        qputenv("TEXMILL_READING", saved);
        QVERIFY(!standard.isNull());
        QCOMPARE(texmill, byDefault);
        QVERIFY(standard != texmill);
        QVERIFY(runCli({QStringLiteral("convert"), input, path(QStringLiteral("dxt1.png"))}).ok);
        const QString difference =
            firstDifference(texmill, QImage(path(QStringLiteral("dxt1.png"))));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void writesPtx_data() {
        QTest::addColumn<QByteArray>("subType");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("label");
        QTest::newRow("default") << QByteArray() << -1 << QStringLiteral("Uncompressed");
        QTest::newRow("dxt1 fast") << QByteArray("dxt1") << 0 << QStringLiteral("DXT1 compressed");
        QTest::newRow("dxt5 best")
            << QByteArray("DXT5") << 100 << QStringLiteral("DXT5 compressed");
    }

    void writesPtx() {
        QFETCH(QByteArray, subType);
        QFETCH(int, quality);
        QFETCH(QString, label);
        const QString ptx = path(QStringLiteral("written.ptx"));
        QImageWriter writer(ptx, "ptx");
        QVERIFY(writer.supportedSubTypes().contains("dxt5"));
        writer.setSubType(subType);
        writer.setQuality(quality);
        QVERIFY2(writer.write(testPicture()), qPrintable(writer.errorString()));

        QProcess info;
        info.start(QStringLiteral(TEXMILL_CLI), {QStringLiteral("info"), ptx});
        QVERIFY(info.waitForFinished(60000));
        QVERIFY2(info.readAllStandardOutput().contains(label.toUtf8()), qPrintable(label));
        const QImage back = QImageReader(ptx).read();
        QCOMPARE(back.size(), QSize(64, 32));
        if (subType.isEmpty()) {
            const QString difference = firstDifference(back, testPicture());
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // Devices that are not a plain file get the bytes of a texture written
    // complete elsewhere: the same bytes the file route writes.
    void writesToAnyDevice() {
        const QString ptx = path(QStringLiteral("through-file.ptx"));
        QVERIFY(QImageWriter(ptx, "ptx").write(testPicture()));
        QFile file(ptx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray fileBytes = file.readAll();

        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImageWriter toBuffer(&buffer, "ptx");
        QVERIFY2(toBuffer.write(testPicture()), qPrintable(toBuffer.errorString()));
        QCOMPARE(buffer.data(), fileBytes);
    }

    // A refused picture leaves a file saved through QSaveFile as it was
    // (QImageWriter itself empties a plain file before the plug-in sees it).
    void aRefusedWriteChangesNothing() {
        const QString ptx = path(QStringLiteral("kept.ptx"));
        QVERIFY(QImageWriter(ptx, "ptx").write(testPicture()));
        QFile original(ptx);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        QSaveFile save(ptx);
        QVERIFY(save.open(QIODevice::WriteOnly));
        QImageWriter writer(&save, "ptx");
        QImage odd(300, 200, QImage::Format_RGBA8888);
        odd.fill(Qt::red);
        QVERIFY(!writer.write(odd));
        save.cancelWriting();
        QVERIFY(!save.commit());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);

        QImageWriter unknown(path(QStringLiteral("unknown.ptx")), "ptx");
        unknown.setSubType("bc7");
        QVERIFY(!unknown.write(testPicture()));
    }
};

QTEST_GUILESS_MAIN(ImageFormatTest)
#include "ImageFormatTest.moc"
