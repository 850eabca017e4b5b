#pragma once
// The user's locale, as the environment (LANG, LC_ALL, LC_TIME) gives it.

#include <optional>
#include <string>

namespace horavelle_platform::locale {

// The strftime-style time format of the user's LC_TIME locale (for example "%H:%M:%S"
// or "%I:%M:%S %p"), or none when the locale cannot be made. The process locale is
// left alone.
std::optional<std::string> time_format();

}  // namespace horavelle_platform::locale
