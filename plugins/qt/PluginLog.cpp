/*
 * Defines the category behind the plug-in's qCWarning calls.
 */
#include "PluginLog.h"

namespace texmill::qt {

Q_LOGGING_CATEGORY(texmillPluginLog, "texmill.imageformats")

}  // namespace texmill::qt
