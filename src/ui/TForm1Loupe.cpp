// The main window's way into the loupe: a double click on either
// preview, which opens it on the view that preview shows. The loupe gets its own copy of the image,
// so the main window can go on opening and editing while it is open.
#include "ui/LoupeWindow.h"
#include "ui/TForm1.h"
#include "workspace/LoupeModel.h"
#include "workspace/TextureWorkspace.h"

namespace texmill {

void TForm1::OpenLoupe(Channels channels) {
    if (workspace_.ImageWidth < 1 || workspace_.ImageHeight < 1) {
        return;
    }
    auto levels = OpenShownLevels(openedFile_, workspace_);
    if (loupe_) {
        loupe_->close();
    }
    loupe_ = new LoupeWindow(std::move(levels), workspace_.TextureName);
    loupe_->setChannels(channels);
    loupe_->show();
    loupe_->raise();
    loupe_->activateWindow();
}

LoupeWindow* TForm1::loupe() const {
    return loupe_;
}

}  // namespace texmill
