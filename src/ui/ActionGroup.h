// The sets of commands whose enabled state always changes together: what an
// open, an import or an alpha edit switches on or off is one or more groups.
#pragma once

namespace texmill {

enum class ActionGroup {
    Save,         // both PTX saves, buttons and menu items
    MaskImport,   // BMP mask import
    ImageExport,  // BMP image export
    TgaExport,    // TGA export
    AlphaEdit,    // invert and clear alpha
    MaskExport,   // BMP mask export
    FadeEdits,    // the three "Actual Fade color" edits
};

}  // namespace texmill
