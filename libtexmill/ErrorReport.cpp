/*
 * Sorts a caught exception into a status and fills the caller's error record. Guarded passes the
 * exception to ReportFailure, which rethrows it to find its type; each handler ends in Report,
 * where the text is made plain first and then cut to the fixed buffer.
 */
#include "ErrorReport.h"

#include <cstring>
#include <new>

#include "util/PlainText.h"

namespace texmill::library {

namespace {

// Cut to fit with its NUL, never inside a UTF-8 sequence.
void copyMessage(const std::string& message, texmill_error& error) {
    std::size_t length = std::min(message.size(), sizeof error.message - 1);
    if (length < message.size()) {
        // message[length] is the first byte left out. If it continues a sequence, the cut moves
        // back to the lead byte: with C3 A9 split before A9, length drops by one and both bytes
        // go.
        while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(error.message, message.data(), length);
    error.message[length] = '\0';
}

std::string afterPath(const std::string& path, const std::string& text) {
    return path.empty() ? text : path + ": " + text;
}

}  // namespace

texmill_status Report(texmill_status status, const std::string& message, texmill_error* error) {
    // Without an error record the caller still gets the status.
    if (error != nullptr) {
        error->status = status;
        copyMessage(plainText(message), *error);
    }
    return status;
}

texmill_status ReportFailure(std::exception_ptr failure, const std::string& path,
                             texmill_status otherwise, texmill_error* error) {
    try {
        // The handlers run from derived to base: NotATexture is a DecodeError and bad_alloc a
        // std::exception, so either would get the wrong status if its base were caught first.
        std::rethrow_exception(failure);
    } catch (const NotATexture& refusal) {
        return Report(TEXMILL_ERROR_NOT_A_TEXTURE,
                      afterPath(refusal.path().empty() ? path : refusal.path(), refusal.what()),
                      error);
    } catch (const DecodeError& refusal) {
        return Report(TEXMILL_ERROR_REFUSED,
                      afterPath(refusal.path().empty() ? path : refusal.path(), refusal.what()),
                      error);
    } catch (const FileError& failed) {
        return Report(TEXMILL_ERROR_IO, failed.what(), error);
    } catch (const ArgumentError& wrong) {
        return Report(TEXMILL_ERROR_ARGUMENT, wrong.what(), error);
    } catch (const WriteError& failed) {
        return Report(TEXMILL_ERROR_WRITE, failed.what(), error);
    } catch (const std::bad_alloc&) {
        return Report(TEXMILL_ERROR_MEMORY, "Out of memory", error);
    } catch (const std::exception& other) {
        return Report(otherwise, afterPath(path, other.what()), error);
    } catch (...) {
        return Report(otherwise, afterPath(path, "unknown failure"), error);
    }
}

}  // namespace texmill::library
