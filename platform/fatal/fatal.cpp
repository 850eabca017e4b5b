/*
 * Formats the whole report first and writes it with one call, so that lines from other threads are
 * less likely to split it, then flushes and aborts.
 */
#include "horavelle_platform/fatal.hpp"

#include <fmt/format.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace horavelle_platform {

void fatal(std::string_view message, std::source_location location) {
    char name[32] = {};
    std::string thread = "<unnamed>";
    // A failed lookup or an empty name keeps the placeholder.
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') {
        thread = name;
    }
    std::string report = fmt::format("thread '{}' panicked at {}:{}:{}:\n{}\n", thread, location.file_name(),
                                     location.line(), location.column(), message);
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace horavelle_platform
