/*
 * Wraps getcwd and chdir, converting between QString and the system's path bytes.
 */
#include "workspace/WorkingFolder.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "workspace/FileNames.h"

namespace texmill {

QString currentFolder() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return QStringLiteral("/");
        }
        // ERANGE means the path did not fit, so the buffer doubles, 4096 to 8192, and getcwd is
        // asked again.
        buffer.resize(buffer.size() * 2);
    }
    return decodePath(buffer.c_str());
}

bool enterFolder(const QString& folder) {
    return ::chdir(encodePath(folder).c_str()) == 0;
}

}  // namespace texmill
