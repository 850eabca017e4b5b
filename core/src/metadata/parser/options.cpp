/*
 * Builds the map of option values that the face's formulas see. Declarations are read from the
 * document in order, then `apply_saved_settings` chooses between the declared value and the saved
 * one of the same name. The declared value also fixes the kind a saved one must have. A
 * declaration that cannot be read is logged and left out, and the rest are still used.
 */
#include "metadata/parser/options.hpp"

#include "horavelle_platform/log.hpp"
#include "horavelle_core/metadata/parser.hpp"
#include "metadata/parser/text_forms.hpp"

namespace horavelle_core::metadata::parser::detail {

namespace xml = horavelle_platform::xml;
using settings::HourFormat;
using settings::OptionValue;

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::metadata::parser"};

// true, false, '#' and a colour, or a whole number; the text is trimmed first.
std::optional<OptionValue> read_declared_value(std::string_view written) {
    const std::string_view text = settings::trim_white_space(written);
    if (text == "true") return OptionValue::boolean(true);
    if (text == "false") return OptionValue::boolean(false);
    // Text with '#' that is not a color is not refused here but falls through to the whole-number
    // test.
    if (text.starts_with('#')) {
        if (const auto color = settings::parse_color(text)) return OptionValue::color(*color);
    }
    if (const auto number = settings::parse_whole_number(text)) return OptionValue::number(*number);
    return std::nullopt;
}

}  // namespace

std::optional<DeclaredOption> parse_option(const xml::Node& element) {
    const auto name = attribute_value(element, "name");
    if (!name) {
        logger.warn("Option ignored: it has no name");
        return std::nullopt;
    }
    const auto written = attribute_value(element, "value");
    if (!written) {
        logger.warn("Option {} ignored: it has no value", *name);
        return std::nullopt;
    }
    auto value = read_declared_value(*written);
    if (!value) {
        // Quoting the value builds a string, so it is done only when the warning will be written.
        if (logger.enabled(horavelle_platform::log::Level::Warn)) {
            logger.warn("Option {} ignored: its value {} must be true, false, #rrggbb or a whole number", *name,
                        quoted_literal(*written));
        }
        return std::nullopt;
    }
    return DeclaredOption{std::string(*name), *value};
}

std::vector<DeclaredOption> collect_declared_options(const xml::Document& document) {
    std::vector<DeclaredOption> options;
    for (const xml::NodeId id : clock_element_children(document)) {
        const xml::Node& child = document.node(id);
        if (child.local_name != "option") continue;
        if (auto option = parse_option(child)) options.push_back(std::move(*option));
    }
    return options;
}

OptionValue apply_saved_settings(const DeclaredOption& option, const settings::SettingsMap& saved) {
    const auto stored = saved.get(option.name);
    if (!stored) return option.value;
    // Comes before the kind test, so an automatic time format is refused whatever kind the option
    // has.
    if (stored->as_time_format() == HourFormat::Auto) {
        logger.warn("Setting {} = auto ignored: the settings give the time format of the system in its place",
                    option.name);
        return option.value;
    }
    // A saved time format is also accepted for an option declared as a number. For an option
    // declared as 24, a saved number or time format is taken, while a saved `true` is logged and
    // 24 stays.
    const bool taken = stored->same_kind(option.value) || (stored->kind() == OptionValue::Kind::TimeFormat &&
                                                           option.value.kind() == OptionValue::Kind::Number);
    if (!taken) {
        if (logger.enabled(horavelle_platform::log::Level::Warn))
            logger.warn("Setting {} = {} ignored: the clock declares it as {}", option.name,
                        settings::debug_string(*stored), settings::debug_string(option.value));
        return option.value;
    }
    return *stored;
}

// Goes through the declarations, so a saved setting the face does not declare stays out of the
// map. When a name is declared as 1 and then as true, with 5 saved, the first gives 5 and the
// second gives true, which is what remains.
settings::SettingsMap build_options_map(const xml::Document& document, const settings::SettingsMap& saved) {
    settings::SettingsMap options;
    for (const DeclaredOption& option : collect_declared_options(document)) {
        options.insert(option.name, apply_saved_settings(option, saved));
    }
    return options;
}

}  // namespace horavelle_core::metadata::parser::detail
