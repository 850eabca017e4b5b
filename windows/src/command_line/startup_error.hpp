#pragma once
// Why the program could not start, and how that is told on the standard error
// stream: "Error: " followed by the error's debug form and a newline.

#include "horavelle_platform/window.hpp"

#include <cstdio>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace horavelle_windows::command_line {

// An input/output error of kind "other" that carries a text, such as a face
// file whose format is refused.
struct OtherIoError {
    std::string text;
};

using StartupError = std::variant<horavelle_platform::window::EventLoopError, OtherIoError>;

// The text in double quotes with every control character escaped (the event
// loop's errors quote their messages the same way).
using horavelle_platform::window::debug_quoted;

// `Custom { kind: Other, error: "..." }` for an OtherIoError; the event loop's
// own form (such as `NotSupported("...")`) for its errors.
std::string debug_form(const StartupError& error);

// The result of a mode: its exit status, or an error that ended start-up.
using Outcome = std::expected<int, StartupError>;

// The process's exit status for an outcome. A start-up error is written to
// `stream` as "Error: {debug form}\n" and gives 1.
int finish(const Outcome& outcome, std::FILE* stream);

}  // namespace horavelle_windows::command_line
