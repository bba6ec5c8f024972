// The file is taken as DDS when it starts with "DDS " or carries a DXT code
// at offset 84 (as the open command decides), as PTX otherwise; a name that
// says PTX keeps a file with a stray code at 84 a PTX, so that the check can
// report that the program would open it as DDS. The name decides alone
// only where the content says nothing.
#include "codecs/check/ContainerChoice.h"

#include <optional>

#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/TextureKind.h"

namespace texmill {

ContainerChoice ChooseContainer(std::span<const std::uint8_t> head, NamedAs named) {
    const bool ddsMagic = HasDdsMagic(head);
    const std::optional<TextureKind> kind = ClassifyTexture(head);
    const bool opensAsDds = kind && kind->container == Container::Dds;
    const bool opensAsPtx = kind && kind->container == Container::Ptx;
    const bool asPtx = !ddsMagic && (opensAsPtx || (opensAsDds && named == NamedAs::Ptx) ||
                                     (!kind && named == NamedAs::Ptx));
    const bool asDds = !asPtx && (ddsMagic || opensAsDds || named == NamedAs::Dds);
    return {asPtx ? CheckedAs::Ptx : asDds ? CheckedAs::Dds : CheckedAs::Neither, opensAsDds};
}

}  // namespace texmill
