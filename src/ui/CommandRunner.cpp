/*
 * Turns whatever a command throws into a dialog and a false result. The first matching catch
 * clause wins, so the specific types stand above std::exception and keep their own titles.
 */
#include "ui/CommandRunner.h"

#include <QString>
#include <exception>

#include "ui/Dialogs.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"

namespace texmill {

// An empty `command` throws std::bad_function_call, which ends as an "Error" box too.
bool CommandRunner::run(const std::function<void()>& command) const {
    const QString defaultTitle = QStringLiteral("Error");
    try {
        command();
        return true;
    } catch (const DecodeError& e) {
        const QString title = QString::fromStdString(e.title());
        const QString text = QString::fromUtf8(e.textAfterName());
        if (e.reason() == Refusal::TooBig) {
            dialogs_.message(nullptr, title, text);
        } else {
            dialogs_.error(owner_, title, text);
        }
    } catch (const CommandError& e) {
        dialogs_.error(owner_, QString::fromStdString(e.title()), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        dialogs_.error(owner_, defaultTitle, QString::fromUtf8(e.what()));
    } catch (...) {
        // Nothing may escape into Qt's event loop, whatever a command throws.
        dialogs_.error(owner_, defaultTitle, QStringLiteral("Unknown error"));
    }
    // Reached only through a handler, once its dialog call has returned.
    return false;
}

}  // namespace texmill
