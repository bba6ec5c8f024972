/*
 * Tells Qt what the plug-in can do with a format name and a device, and creates the handler that
 * does it. Names are matched in any letter case; an unknown one rules the plug-in out, while an
 * empty one leaves the decision to the content. Reading from a device depends on its signature and
 * not on the name, and writing is offered for ptx alone.
 */
#include "TexmillImagePlugin.h"

#include "TexmillImageHandler.h"

namespace texmill::qt {
namespace {

enum class Key { None, Ptx, Dds };

Key keyOf(const QByteArray& format) {
    const QByteArray lower = format.toLower();
    if (lower == "ptx") {
        return Key::Ptx;
    }
    return lower == "dds" ? Key::Dds : Key::None;
}

}  // namespace

QImageIOPlugin::Capabilities TexmillImagePlugin::capabilities(QIODevice* device,
                                                              const QByteArray& format) const {
    const Key key = keyOf(format);
    if (!format.isEmpty() && key == Key::None) {
        return {};
    }
    Capabilities capabilities;
    // Without a device Qt asks what the format can do at all.
    if (device == nullptr) {
        capabilities |= CanRead;
    } else if (device->isReadable() && TexmillImageHandler::canRead(device)) {
        capabilities |= CanRead;
    }
    // QImageWriter asks before it opens its file.
    if (key == Key::Ptx && (device == nullptr || !device->isOpen() || device->isWritable())) {
        capabilities |= CanWrite;
    }
    return capabilities;
}

QImageIOHandler* TexmillImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new TexmillImageHandler;
    handler->setDevice(device);
    // Only a starting value: the handler's canRead() replaces it once it recognises the content.
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("ptx") : format.toLower());
    return handler;
}

}  // namespace texmill::qt
