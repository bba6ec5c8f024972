// Runs the check of the container the file is taken for, over one
// collector of findings.
#include "codecs/check/TextureCheck.h"

#include <algorithm>
#include <cstdint>

#include "codecs/check/CheckFindings.h"
#include "codecs/check/CheckedFile.h"
#include "codecs/check/ContainerChoice.h"
#include "codecs/check/DdsCheck.h"
#include "codecs/check/PtxCheck.h"

namespace texmill {

// Chooses a container from the file's first bytes and its name, runs that container's check and
// returns the findings. Every step shares one CheckedFile and one CheckFindings, so the name and
// container findings come before those of the levels.
std::vector<Finding> CheckTexture(ByteSource& source, NamedAs named) {
    CheckedFile file(source);
    CheckFindings findings;
    // The minimum keeps the count within the file, as readAt requires: a 50-byte file gives 50
    // bytes.
    const std::vector<std::uint8_t> head =
        file.readAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 128)));
    const ContainerChoice choice = ChooseContainer(head, named);
    if (choice.nameMisleads) {
        findings.nameMisleads(choice.as == CheckedAs::Ptx);
    }
    switch (choice.as) {
        case CheckedAs::Dds:
            CheckDds(file, findings);
            break;
        case CheckedAs::Ptx:
            if (choice.opensAsDds) {
                findings.ptxOpensAsDds(head);
            }
            CheckPtx(file, findings);
            break;
        case CheckedAs::Neither:
            findings.unknownFormat(file.size(), head);
            break;
    }
    return findings.take();
}

}  // namespace texmill
