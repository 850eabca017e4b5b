/*
 * Builds the inputs of the style tests from short texts and reduces their results to id lists that
 * compare easily. Formula texts go through one compile step with a fixed set of options, and the
 * element and rule builders wrap the compiled expression. Problems with a fixture or a formula are
 * recorded as test failures without stopping the test, so the helpers still return a value.
 */
#pragma once
// Test helpers for the style tracker: the fixture face, its clock elements and
// rules made from formula texts, and the ids left in an SVG text.

#include "horavelle_core/renderer/svg/renderer/style.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_test::style {

using namespace horavelle_core;
using namespace horavelle_core::renderer::svg::renderer;
namespace parser = horavelle_core::metadata::parser;
using namespace std::chrono_literals;

// Binary mode keeps the bytes as they are, which matters where a look is compared with the whole
// text. A missing file records a failure and yields an empty string.
inline std::string read_fixture(std::string_view name) {
    std::ifstream in(std::string(HORAVELLE_TEST_DATA) + "/" + std::string(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// seconds = false, size = 80
inline settings::SettingsMap test_options() {
    // Expected results depend on these values: a size formula of `$size` gives the factor 0.8, and
    // a show rule on `$seconds` hides its ids.
    settings::SettingsMap options;
    options.insert("seconds", settings::OptionValue::boolean(false));
    options.insert("size", settings::OptionValue::number(80));
    return options;
}

inline metadata::formula::ValueExpression compiled(std::string_view text) {
    auto expression = metadata::formula::compile_formula(text, test_options());
    // The message is built only when the check fails, so error() is not called on a successful
    // result.
    EXPECT_TRUE(expression.has_value()) << text << ": " << expression.error();
    return expression ? *expression : metadata::formula::ValueExpression();
}

inline ClockElement hand(std::string id, std::optional<std::string> pivot) {
    return {std::move(id), parser::Rotate{compiled("$second * 6"), parser::Point{100, 50}, std::move(pivot)}};
}
inline ClockElement readout(std::string id) { return {std::move(id), parser::Text{compiled("$minute")}}; }
// Without a glyph placement the frame ids come from the element's own id: "s" gives s_0 to s_9.
inline ClockElement frames(std::string id) {
    return {std::move(id), parser::Sprite{compiled("$second % 2"), std::nullopt}};
}
// Here the drawn ids come from the prefix and the marker, while the element's own id names only
// the group.
inline ClockElement glyphs(std::string id, std::string prefix, std::string marker) {
    return {std::move(id), parser::Sprite{compiled("$second % 2"),
                                          parser::GlyphPlacement{std::move(prefix), std::move(marker),
                                                                 parser::Point{30, 30}, 0ms}}};
}

// The clock elements of style-face.svg.
inline std::vector<ClockElement> face_elements() {
    return {hand("hand", "pivot"), readout("readout"), frames("s"), glyphs("beads", "digit", "m1")};
}

// The text is a condition for a Show rule and a colour for a Fill rule.
inline parser::FaceRule rule(parser::RuleKind kind, std::string_view text, std::initializer_list<std::string> ids,
                             std::optional<parser::FadeDuration> fade = std::nullopt) {
    return parser::FaceRule{std::vector<std::string>(ids), compiled(text), fade, kind};
}

inline TimeOfDay at_time(std::uint32_t hour, std::uint32_t minute, std::uint32_t second) {
    return TimeOfDay{hour, minute, second, 0};
}

inline std::vector<std::string> ids_of(const std::vector<ClockElement>& elements) {
    std::vector<std::string> ids;
    for (const auto& element : elements) ids.push_back(element.id);
    return ids;
}

// Every id="..." of the text, in order.
inline std::vector<std::string> ids_in(const std::string& svg) {
    // The leading whitespace keeps attributes such as data-id out. This is a text search, not a
    // parse, so it sees only double-quoted ids.
    static const std::regex id_attribute(R"re(\sid="([^"]*)")re");
    std::vector<std::string> ids;
    for (std::sregex_iterator it(svg.begin(), svg.end(), id_attribute), end; it != end; ++it) ids.push_back((*it)[1]);
    return ids;
}

}  // namespace horavelle_test::style
