#pragma once
// The hour format of the user's locale.

#include "horavelle_core/settings.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace horavelle_core::settings::system {

// Gives the locale's strftime-style time format, or none when it cannot be read.
using TimeFormatQuery = std::function<std::optional<std::string>()>;

// Hours12 when the format shows an AM/PM designator or a 12-hour hour
// (%p, %P, %r, %I, %l, also with the E/O modifiers or flags); Hours24 otherwise.
HourFormat hour_format_of(std::string_view format);

// Asks the locale (through `query`, the user's LC_TIME by default) and logs
// "System time format: {} hours". A failed query counts as 24-hour.
HourFormat system_time_format(const TimeFormatQuery& query);
HourFormat system_time_format();

}  // namespace horavelle_core::settings::system
