/*
 * Turns the TEXMILL_READING environment variable into the library's reading constant through a
 * small name table. An unset or empty variable and an unknown value both end in the texmill
 * reading.
 */
#include "BlockReading.h"

#include <atomic>

#include <QByteArray>
#include <QtGlobal>

#include "PluginLog.h"

namespace texmill::qt {
namespace {

struct ReadingName {
    const char* name;
    texmill_reading reading;
};

constexpr ReadingName kReadings[] = {
    {"texmill", TEXMILL_READING_TEXMILL},
    {"standard", TEXMILL_READING_STANDARD},
};

}  // namespace

texmill_reading BlockReadingFromEnvironment() {
    const QByteArray value = qgetenv("TEXMILL_READING");
    if (value.isEmpty()) {
        return TEXMILL_READING_TEXMILL;
    }
    for (const ReadingName& entry : kReadings) {
        // The comparison is exact, so "Standard" with a capital counts as unknown.
        if (value == entry.name) {
            return entry.reading;
        }
    }
    static std::atomic<bool> warned{false};
    // exchange returns the previous value, so when several threads get here together just one of
    // them logs.
    if (!warned.exchange(true)) {
        qCWarning(texmillPluginLog,
                  "TEXMILL_READING=%s is neither texmill nor standard; "
                  "reading with texmill",
                  value.constData());
    }
    return TEXMILL_READING_TEXMILL;
}

}  // namespace texmill::qt
