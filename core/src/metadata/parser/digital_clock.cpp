/*
 * Expands one digital clock into ordinary Sprite elements, plus a Show rule for an am/pm part.
 * `read_clock_settings` first turns the `format` attribute into two pieces of formula text, the
 * 12-hour test and the hour. `PartFormulas` builds the part formulas from these and compiles them
 * on demand, and `read_part` joins a formula with the id, fade and glyphs of its part. Bad
 * settings drop the whole clock, while a bad part drops just itself.
 */
#include "metadata/parser/digital_clock.hpp"

#include <array>
#include <expected>
#include <optional>

#include <fmt/format.h>

#include "horavelle_platform/log.hpp"
#include "horavelle_core/metadata/parser.hpp"
#include "metadata/parser/attribute_readers.hpp"
#include "metadata/parser/clock_children.hpp"

namespace horavelle_core::metadata::parser::detail {

namespace xml = horavelle_platform::xml;

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::metadata::parser"};
constexpr std::string_view clock_tag = "digital-clock";

// Marks the parts whose formula depends on the clock's format. Their text cannot stand in the
// constant table, so `PartFormulas::text_of` builds it for each clock.
enum class HourText { None, Tens, Units };

struct PartKind {
    std::string_view name;
    HourText hour;
    std::string_view formula;  // used when `hour` is None
};

// The position in this table is the `kind` number that `read_part` finds and `PartFormulas` uses
// as the index of its cache. For the fixed formulas, minute 47 gives 7 in `minute2`, from 47 % 10.
constexpr std::array<PartKind, 7> part_kinds{{
    {"hour1", HourText::Tens, ""},
    {"hour2", HourText::Units, ""},
    {"minute1", HourText::None, "$minute / 10"},
    {"minute2", HourText::None, "$minute % 10"},
    {"second1", HourText::None, "$second / 10"},
    {"second2", HourText::None, "$second % 10"},
    {"ampm", HourText::None, "$hour / 12"},
}};

struct ClockSettings {
    std::string is12;                  // true while the format gives 12
    std::string hour;                  // the hour in the clock's format
    std::optional<FadeDuration> fade;  // the default fade of every part
};

// The format is itself a formula, so it may depend on the face's options. Its value at midnight
// must be 12 or 24; without the attribute the text "24" is used.
std::expected<ClockSettings, std::string> read_clock_settings(const xml::Node& clock,
                                                              const formula::OptionVariables& options) {
    const auto written = attribute_value(clock, "format");
    const std::string format = written ? std::string(*written) : std::string("24");
    auto compiled = compile_at_midnight(format, options);
    if (!compiled) return std::unexpected(compiled.error());
    const auto number = compiled->second.as_number();
    if (!number || (*number != 12 && *number != 24)) {
        return std::unexpected(fmt::format("format '{}' must give 12 or 24", format));
    }
    ClockSettings out;
    out.is12 = twelve_hour_test(format, *number == 12, options);
    // The test is embedded as text and so is evaluated along with the hour. For format "24" the
    // hour becomes `if((24) == 12, $hour12, $hour)`, and the `hour2` part appends ` % 10` to that.
    out.hour = fmt::format("if({}, $hour12, $hour)", out.is12);
    const auto fade = parse_fade(clock);
    if (!fade) return std::unexpected(fade.error());
    out.fade = *fade;
    return out;
}

using Compiled = std::expected<ValueExpression, std::string>;

// The formulas of a digital clock's parts, each compiled when a part first
// needs it and shared by all parts of its kind: the hour formulas hold the
// clock's format, and a clock may have any number of parts.
class PartFormulas {
public:
    // Both arguments are kept as references, so the settings and the options must outlive this
    // object.
    PartFormulas(const ClockSettings& clock, const formula::OptionVariables& options)
        : clock_(clock), options_(options) {}

    const Compiled& of(std::size_t kind) {
        // A failed compilation is stored as well, so it is not repeated and later parts of the
        // same kind get the same reason. A filled slot is not written again, which keeps
        // references returned earlier valid.
        if (!parts_[kind]) parts_[kind] = formula::compile_formula(text_of(part_kinds[kind]), options_);
        return *parts_[kind];
    }

    const Compiled& twelve_hour_test() {
        if (!is12_) is12_ = formula::compile_formula(clock_.is12, options_);
        return *is12_;
    }

private:
    std::string text_of(const PartKind& kind) const {
        switch (kind.hour) {
            case HourText::Tens:
                return fmt::format("{} / 10", clock_.hour);
            case HourText::Units:
                return fmt::format("{} % 10", clock_.hour);
            case HourText::None:
                break;
        }
        return std::string(kind.formula);
    }

    const ClockSettings& clock_;
    const formula::OptionVariables& options_;
    std::array<std::optional<Compiled>, part_kinds.size()> parts_;
    std::optional<Compiled> is12_;
};

// Appends the part's element (and rule), or gives the reason it is dropped.
std::expected<void, std::string> read_part(const xml::Node& part, const ClockSettings& clock, PartFormulas& formulas,
                                           FaceMetadata& out) {
    // The table size stands for "no match", since it is one past the last valid index.
    std::size_t kind = part_kinds.size();
    for (std::size_t candidate = 0; candidate < part_kinds.size(); ++candidate) {
        if (part.local_name == part_kinds[candidate].name) kind = candidate;
    }
    if (kind == part_kinds.size()) return std::unexpected(std::string("unknown part"));

    auto ids = parse_ids(part);
    if (!ids) return std::unexpected(ids.error());
    if (ids->size() > 1) return std::unexpected(std::string("it is one group, id names several"));

    const auto own_fade = parse_fade(part);
    if (!own_fade) return std::unexpected(own_fade.error());
    // The fade of the part replaces the clock's default as a whole. With a default of 300 ms, a
    // part with its own 100 ms uses 100, and a part without the attribute uses 300.
    const std::optional<FadeDuration> fade = own_fade->has_value() ? *own_fade : clock.fade;

    const Compiled& value = formulas.of(kind);
    if (!value) return std::unexpected(value.error());

    // Uses `make_glyph_placement` rather than `parse_glyph_placement`, because the latter reads
    // the fade from the element itself and would miss the clock's default.
    auto glyphs = make_glyph_placement(attribute_value(part, "glyphs"), attribute_value(part, "at"), fade);
    if (!glyphs) return std::unexpected(glyphs.error());

    // The rule is prepared before anything is appended. If its test fails to compile, the part is
    // refused with neither element nor rule in `out`.
    std::optional<FaceRule> am_pm_rule;
    if (part_kinds[kind].name == "ampm") {
        const Compiled& shown = formulas.twelve_hour_test();
        if (!shown) return std::unexpected(shown.error());
        // The sign is shown while the format gives 12. The compiled test is copied, because the
        // cached one may serve further am/pm parts.
        am_pm_rule = FaceRule{*ids, *shown, fade, Show{}};
    }

    out.elements.push_back(ClockElement{ids->front(), Sprite{*value, std::move(*glyphs)}});
    if (am_pm_rule) out.rules.push_back(std::move(*am_pm_rule));
    return {};
}

}  // namespace

// For "12" the test `(12) == 12` is true and is kept. For "12.0" it is false although the format
// gives 12, so it becomes `(12.0) == 12 || (12.0) == 12.0`. For "24" false is the right answer and
// the text stays. The parentheses keep a format with operators in one piece, as in `(6 + 6) ==
// 12`. If the test does not compile it is returned unchanged, and the error appears when a part
// formula is compiled.
std::string twelve_hour_test(std::string_view format, bool format_gives_12, const formula::OptionVariables& options) {
    std::string test = fmt::format("({}) == 12", format);
    const auto compiled = compile_at_midnight(test, options);
    if (compiled && compiled->second.as_boolean() == false && format_gives_12) {
        test = fmt::format("({0}) == 12 || ({0}) == 12.0", format);
    }
    return test;
}

void read_digital_clock(const xml::Document& document, xml::NodeId id, const formula::OptionVariables& options,
                        FaceMetadata& out) {
    const xml::Node& clock = document.node(id);
    const auto settings = read_clock_settings(clock, options);
    if (!settings) {
        if (logger.enabled(horavelle_platform::log::Level::Warn))
            logger.warn("<{}{}> ignored: {}", clock_tag, id_part(clock), settings.error());
        return;
    }
    // Made once per clock, after the settings it refers to, so that all parts below share its
    // compiled formulas.
    PartFormulas formulas(*settings, options);
    for (const xml::NodeId child : clock.children) {
        const xml::Node& part = document.node(child);
        // Skips nodes that are not elements, such as the white space between parts, without a
        // warning.
        if (!part.is_element()) continue;
        const auto read = read_part(part, *settings, formulas, out);
        if (!read && logger.enabled(horavelle_platform::log::Level::Warn))
            logger.warn("<{}><{}{}> ignored: {}", clock_tag, part.local_name, id_part(part), read.error());
    }
}

}  // namespace horavelle_core::metadata::parser::detail
