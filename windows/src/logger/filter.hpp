#pragma once
// Which messages the logger writes: per-target level directives and an optional
// regular expression over the message text, read from one text such as
// "warn,horavelle_core::timing=info/took".

#include "horavelle_platform/log.hpp"
#include "logger/text_pattern.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_windows::logger {

using horavelle_platform::log::Level;

// One directive: every target that begins with `prefix` (an empty prefix
// covers every target) lets messages up to `level` through.
struct Directive {
    std::string prefix;
    Level level;

    bool operator==(const Directive&) const = default;
};

class Filter {
public:
    // Only errors, of every target.
    Filter();
    Filter(std::vector<Directive> directives, std::optional<TextPattern> pattern);

    // The most verbose level that any directive lets through.
    Level max_level() const { return max_level_; }
    // Decided by the directive with the longest prefix that begins `target`;
    // a target that no directive covers gets nothing through.
    bool enabled(Level level, std::string_view target) const;
    // Whether an already enabled message passes the regular expression.
    bool accepts_text(std::string_view message) const;

    const std::vector<Directive>& directives() const { return directives_; }
    bool has_pattern() const { return pattern_.has_value(); }

private:
    std::vector<Directive> directives_;
    std::optional<TextPattern> pattern_;
    Level max_level_;
};

struct ParsedFilter {
    Filter filter;
    // The problems met, each to be reported as "warning: {}, ignoring it".
    std::vector<std::string> warnings;
};

// Reads a filter text: directives separated by ',' (blanks around each ignored,
// empty ones skipped), each a level name, a target prefix, or prefix=level
// ("prefix=" meaning every level), optionally followed by '/' and a regular
// expression. An empty text, a text of more than one '/' and a text without a
// usable directive give the errors-only filter. Bad parts are skipped with a
// warning.
ParsedFilter parse_filter(std::string_view text);

// "off", "error", "warn", "info", "debug", "trace" in any letter case.
std::optional<Level> parse_level(std::string_view name);

}  // namespace horavelle_windows::logger
