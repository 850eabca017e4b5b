/*
 * Turns a filter text into directives and an optional pattern, and answers which messages pass.
 * Parsing splits off the expression at the slash, reads the comma-separated directives one by one,
 * and collects a warning for each bad part instead of failing. The resulting Filter then works in
 * two stages: enabled() judges level and target, accepts_text() judges the message itself.
 */
#include "logger/filter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace horavelle_windows::logger {

namespace {

std::vector<Directive> errors_only() { return {Directive{"", Level::Error}}; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// A later directive for the same prefix replaces the earlier one.
void add(std::vector<Directive>& directives, Directive directive) {
    // Keeps prefixes unique within a parsed list: "a=info,a=debug" leaves one directive for "a",
    // at debug.
    for (auto& existing : directives) {
        if (existing.prefix == directive.prefix) {
            existing.level = directive.level;
            return;
        }
    }
    directives.push_back(std::move(directive));
}

std::string invalid_spec(std::string_view text) { return fmt::format("invalid logging spec '{}'", text); }

}  // namespace

std::optional<Level> parse_level(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Level>, 6> names{{
        {"off", Level::Off},
        {"error", Level::Error},
        {"warn", Level::Warn},
        {"info", Level::Info},
        {"debug", Level::Debug},
        {"trace", Level::Trace},
    }};
    for (const auto& [text, level] : names) {
        if (equals_ignoring_case(name, text)) return level;
    }
    return std::nullopt;
}

Filter::Filter() : Filter(errors_only(), std::nullopt) {}

Filter::Filter(std::vector<Directive> directives, std::optional<TextPattern> pattern)
    : directives_(std::move(directives)), pattern_(std::move(pattern)), max_level_(Level::Off) {
    // Walks the member because the parameter has already been moved from. Without directives the
    // level stays Off.
    for (const auto& directive : directives_) {
        max_level_ = std::max(max_level_, directive.level);
    }
}

bool Filter::enabled(Level level, std::string_view target) const {
    // Off sorts below the other levels, so without this check a message of that level would pass
    // any directive covering its target.
    if (level == Level::Off) return false;
    const Directive* best = nullptr;
    for (const auto& directive : directives_) {
        // The prefix is compared as plain text, not by module: "app" also covers "apple". Given
        // "warn,app=debug", the target "app::ui" matches both directives and the longer prefix
        // "app" decides, whatever their order in the list.
        if (target.starts_with(directive.prefix) &&
            (best == nullptr || directive.prefix.size() > best->prefix.size())) {
            best = &directive;
        }
    }
    return best != nullptr && level <= best->level;
}

bool Filter::accepts_text(std::string_view message) const { return !pattern_ || pattern_->found_in(message); }

ParsedFilter parse_filter(std::string_view text) {
    ParsedFilter parsed;
    if (text.empty()) return parsed;

    std::string_view list = text;
    std::optional<std::string_view> expression;
    if (auto slash = text.find('/'); slash != std::string_view::npos) {
        // A second slash makes the split ambiguous, so the whole text is given up and the
        // errors-only default is returned with the warning.
        if (text.find('/', slash + 1) != std::string_view::npos) {
            parsed.warnings.push_back(fmt::format("invalid logging spec '{}' (too many '/'s)", text));
            return parsed;
        }
        list = text.substr(0, slash);
        expression = text.substr(slash + 1);
    }

    std::vector<Directive> directives;
    while (true) {
        auto comma = list.find(',');
        // Without a further comma the position is npos, and substr then takes the whole rest. Only
        // the ends are trimmed, so "a = info" splits into "a " and " info", and the latter is no
        // level name.
        std::string_view directive = trim(list.substr(0, comma));
        if (!directive.empty()) {
            auto equals = directive.find('=');
            if (equals == std::string_view::npos) {
                // A lone word is tried as a level first, so "warn" sets the level for all targets,
                // while a word that is no level becomes a prefix with everything let through.
                if (auto level = parse_level(directive)) {
                    add(directives, Directive{"", *level});
                } else {
                    add(directives, Directive{std::string(directive), Level::Trace});
                }
            } else if (directive.find('=', equals + 1) != std::string_view::npos) {
                parsed.warnings.push_back(invalid_spec(directive));
            } else {
                // The prefix may be empty: "=info" means the same as "info".
                std::string_view prefix = directive.substr(0, equals);
                std::string_view level_name = directive.substr(equals + 1);
                if (level_name.empty()) {
                    add(directives, Directive{std::string(prefix), Level::Trace});
                } else if (auto level = parse_level(level_name)) {
                    add(directives, Directive{std::string(prefix), *level});
                } else {
                    parsed.warnings.push_back(invalid_spec(directive));
                }
            }
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // Reached with blank or wholly invalid lists, and also with a text such as "/took", where the
    // pattern then applies to errors only.
    if (directives.empty()) {
        directives = errors_only();
    }

    std::optional<TextPattern> pattern;
    if (expression) {
        // A pattern that does not compile costs only the text check; the directives read above
        // stay in force.
        if (auto compiled = TextPattern::compile(*expression)) {
            pattern = std::move(*compiled);
        } else {
            parsed.warnings.push_back(fmt::format("invalid regex filter - {}", compiled.error()));
        }
    }
    parsed.filter = Filter(std::move(directives), std::move(pattern));
    return parsed;
}

}  // namespace horavelle_windows::logger
