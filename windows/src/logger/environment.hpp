#pragma once
// The environment variables the logger reads, gathered once so the rest of the
// logger works on plain values (and tests can make up any environment).

#include "logger/colour.hpp"

#include <functional>
#include <optional>
#include <string>

namespace horavelle_windows::logger {

inline constexpr const char* filter_variable = "HORAVELLE_LOG";
inline constexpr const char* style_variable = "HORAVELLE_LOG_STYLE";
inline constexpr const char* log_file_variable = "HORAVELLE_LOG_FILE";

struct Environment {
    std::optional<std::string> filter;    // HORAVELLE_LOG
    std::optional<std::string> style;     // HORAVELLE_LOG_STYLE
    std::optional<std::string> log_file;  // HORAVELLE_LOG_FILE, only when valid UTF-8
    ColourVariables colour;
};

// A variable's value, or nothing when it is not set.
using VariableGetter = std::function<std::optional<std::string>(const char* name)>;

Environment read_environment(const VariableGetter& get);

// read_environment over the process's own environment.
Environment process_environment();

bool is_valid_utf8(std::string_view text);

}  // namespace horavelle_windows::logger
