// The plug-in Qt loads from its imageformats folder: formats ptx (read and
// write) and dds (read). A device is claimed for reading only when its
// first bytes are a texture (TextureSignature), whatever its name says, so
// a text file named .ptx is left to others and fails as unknown.
#pragma once

#include <QImageIOPlugin>

namespace texmill::qt {

class TexmillImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "texmill.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};

}  // namespace texmill::qt
