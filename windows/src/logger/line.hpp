#pragma once
// The written form of one log message:
//   [2025-12-14T21:08:01.123Z INFO  horavelle_core::app] Update interval: 1000 ms
// with every further line of the message indented by four blanks.

#include "horavelle_platform/log.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace horavelle_windows::logger {

// UTC, RFC 3339 with milliseconds: "2025-12-14T21:08:01.123Z". Sub-millisecond
// parts are dropped, not rounded.
std::string format_timestamp(std::chrono::system_clock::time_point time);

// The whole line with its newline. With `colour`, the brackets are bright black
// and the level name has its own colour (ERROR bold red, WARN yellow, INFO
// green, DEBUG blue, TRACE cyan).
std::string format_line(std::chrono::system_clock::time_point time, horavelle_platform::log::Level level,
                        std::string_view target, std::string_view message, bool colour);

}  // namespace horavelle_windows::logger
