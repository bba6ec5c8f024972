// The main window's way into the inspector: a double click on either
// preview. The inspector gets its own copy of the image, so the main window
// can go on opening and editing while it is open.
#include "ui/InspectorWindow.h"
#include "ui/TForm1.h"
#include "workspace/InspectorModel.h"
#include "workspace/TextureWorkspace.h"

namespace texmill {

void TForm1::OpenInspector() {
    if (workspace_.ImageWidth < 1 || workspace_.ImageHeight < 1) {
        return;
    }
    auto levels = OpenInspectedLevels(openedFile_, workspace_);
    if (inspector_) {
        inspector_->close();
    }
    inspector_ = new InspectorWindow(std::move(levels), workspace_.TextureName);
    inspector_->show();
    inspector_->raise();
    inspector_->activateWindow();
}

InspectorWindow* TForm1::inspector() const {
    return inspector_;
}

}  // namespace texmill
