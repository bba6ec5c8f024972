// The plug-in's logging category, texmill.imageformats: the reader's
// message for a file it refuses goes here, because QImageReader replaces a
// handler's failure with its own words.
#pragma once

#include <QLoggingCategory>

namespace texmill::qt {

Q_DECLARE_LOGGING_CATEGORY(texmillPluginLog)

}  // namespace texmill::qt
