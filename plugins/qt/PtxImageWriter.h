// Writing a QImage as a PTX file through libtexmill. The sub-type names the
// encoding (uncompressed, the default; dxt1; dxt5) and Qt's quality, 0 to
// 100, the compressor's effort: 0-33 fast, 34-66 normal, 67-100 best, and
// the default (-1) normal. The library writes atomically to a path, so a
// plain file opened by QImageWriter is written through its name: the new
// texture replaces it by a rename, or the failure leaves it as Qt left it.
// Any other device (a QSaveFile, a buffer, a link, a file already written
// to) gets the bytes of a texture first written complete to a temporary
// folder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class QIODevice;

namespace texmill::qt {

struct PtxWriteRequest {
    // One of PtxSubTypes(), in any letter case, or empty for the first.
    QByteArray subType;
    // Qt's quality: 0 to 100, or -1 for the default.
    int quality = -1;
};

QList<QByteArray> PtxSubTypes();

// False with `failure` set when the image or the request is refused or the
// device cannot take the file.
bool WritePtx(const QImage& image, const PtxWriteRequest& request, QIODevice* device,
              QString* failure);

}  // namespace texmill::qt
