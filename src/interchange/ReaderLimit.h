// Qt's image readers share one process-wide allocation limit. The imports
// tighten it while they load, so that a file claiming a huge picture is
// refused by the reader instead of costing gigabytes, and put the old value
// back afterwards. No picture an import accepts needs more than 16 MiB.
#pragma once

#include <QImageReader>

namespace texmill {

class ScopedReaderLimit {
public:
    static constexpr int kImportLimitMb = 64;

    explicit ScopedReaderLimit(int megabytes = kImportLimitMb)
        : previous_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~ScopedReaderLimit() { QImageReader::setAllocationLimit(previous_); }
    ScopedReaderLimit(const ScopedReaderLimit&) = delete;
    ScopedReaderLimit& operator=(const ScopedReaderLimit&) = delete;

private:
    int previous_;
};

}  // namespace texmill
