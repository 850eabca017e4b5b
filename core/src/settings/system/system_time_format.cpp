/*
 * Decides between 12-hour and 24-hour display by scanning a strftime-style time format for
 * conversions that belong to a 12-hour clock. The format comes from a query, which is the
 * platform's locale lookup unless the caller supplies another, and 24 hours is the answer whenever
 * nothing points to 12.
 */
#include "horavelle_core/settings/system.hpp"

#include "horavelle_platform/log.hpp"
#include "horavelle_platform/locale.hpp"

#include <cstring>

namespace horavelle_core::settings::system {

namespace {
constexpr horavelle_platform::log::Target logger{"horavelle_core::settings::system"};
}

// "%I:%M %p" gives Hours12 at its first conversion, and so does "%-I" once the flag is skipped.
// "%H:%M" or an empty format runs through to Hours24.
HourFormat hour_format_of(std::string_view format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // Skip the flags, field width and E/O modifier that may stand between '%' and the conversion.
        std::size_t j = i + 1;
        while (j < format.size() && std::strchr("_-0^#", format[j]) != nullptr) ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        if (j < format.size() && (format[j] == 'E' || format[j] == 'O')) ++j;
        // A '%' with no conversion after it ends the scan.
        if (j >= format.size()) break;
        char conversion = format[j];
        if (conversion == 'p' || conversion == 'P' || conversion == 'r' || conversion == 'I' || conversion == 'l') {
            return HourFormat::Hours12;
        }
        i = j;  // "%%" is a literal percent sign and is skipped whole here
    }
    return HourFormat::Hours24;
}

HourFormat system_time_format(const TimeFormatQuery& query) {
    // An empty query counts as one that found no format.
    std::optional<std::string> format = query ? query() : std::nullopt;
    HourFormat result = format ? hour_format_of(*format) : HourFormat::Hours24;
    logger.info("System time format: {} hours", result == HourFormat::Hours12 ? "12" : "24");
    return result;
}

HourFormat system_time_format() { return system_time_format(horavelle_platform::locale::time_format); }

}  // namespace horavelle_core::settings::system
