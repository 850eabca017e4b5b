/*
 * Turns registry error codes into English text; OsError::message() falls back on error_text() when
 * the error carries no detail of its own.
 */
#include "horavelle_platform/registry.hpp"

#include <fmt/format.h>

namespace horavelle_platform::registry {

std::string_view error_text(std::uint32_t code) {
    switch (code) {
        case ERROR_SUCCESS: return "The operation completed successfully.";
        case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_INVALID_DATA: return "The data is invalid.";
        case ERROR_WRITE_PROTECT: return "The media is write protected.";
        case ERROR_DISK_FULL: return "There is not enough space on the disk.";
        case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
        case ERROR_BAD_FILE_TYPE: return "The file type being saved or retrieved has been blocked.";
        case ERROR_FILE_TOO_LARGE: return "The file size exceeds the limit allowed and cannot be saved.";
        case ERROR_MORE_DATA: return "More data is available.";
        case ERROR_BADDB: return "The configuration registry database is corrupt.";
        case ERROR_IO_DEVICE: return "The request could not be performed because of an I/O device error.";
        // Codes without a case share this text, but message() still prints their number.
        default: return "Unknown error.";
    }
}

// The system's own words win over the standard wording, and the code is added in both cases. Code
// 5 without detail gives "Access is denied. (os error 5)".
std::string OsError::message() const {
    return fmt::format("{} (os error {})", detail.empty() ? error_text(code) : std::string_view(detail), code);
}

}  // namespace horavelle_platform::registry
