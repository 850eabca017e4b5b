/*
 * Reads the attributes that several kinds of layout element share: ids, a fade time, a centre
 * point and a glyph placement. The optional readers keep three outcomes apart: an absent attribute
 * is a success holding nothing, a usable one is a success holding a value, and a bad one is an
 * error text. Callers therefore test the outer result before looking at the inner optional.
 * Attributes that only make sense as a pair are refused when one is missing.
 */
#include "metadata/parser/attribute_readers.hpp"

#include <fmt/format.h>

#include "horavelle_core/metadata/parser.hpp"
#include "horavelle_core/settings.hpp"
#include "metadata/parser/text_reading.hpp"

namespace horavelle_core::metadata::parser::detail {

namespace xml = horavelle_platform::xml;

namespace {

std::expected<std::optional<float>, std::string> parse_coordinate(const xml::Node& element, std::string_view name) {
    const auto text = attribute_value(element, name);
    if (!text) return std::nullopt;
    const auto value = read_float(settings::trim_white_space(*text));
    // The message quotes the text as written, before trimming.
    if (!value) return std::unexpected(fmt::format("{} must be a number, got '{}'", name, *text));
    return *value;
}

}  // namespace

// The one reader here whose attribute is required: a missing id and one without any words give the
// same error, so a success has at least one entry.
std::expected<std::vector<std::string>, std::string> parse_ids(const xml::Node& element) {
    const auto text = attribute_value(element, "id");
    std::vector<std::string> words = text ? split_words(*text) : std::vector<std::string>{};
    if (words.empty()) return std::unexpected(std::string("it needs id"));
    return words;
}

// Only whole, unsigned milliseconds are accepted, with white space around them allowed.
std::expected<std::optional<FadeDuration>, std::string> parse_fade(const xml::Node& element) {
    const auto text = attribute_value(element, "fade");
    if (!text) return std::nullopt;
    const auto ms = read_unsigned(settings::trim_white_space(*text));
    if (!ms) return std::unexpected(fmt::format("fade must be a whole number of milliseconds, got '{}'", *text));
    return FadeDuration(*ms);
}

std::expected<std::optional<Point>, std::string> parse_center(const xml::Node& element) {
    const auto x = parse_coordinate(element, "center-x");
    if (!x) return std::unexpected(x.error());
    const auto y = parse_coordinate(element, "center-y");
    if (!y) return std::unexpected(y.error());
    // Both reads have succeeded here, so this compares presence alone: center-x="10" without
    // center-y is an error, while neither gives no point.
    if (x->has_value() != y->has_value()) {
        return std::unexpected(std::string("center-x and center-y must be given together"));
    }
    if (!x->has_value()) return std::nullopt;
    // The first star opens the result, the second the optional inside it; both are known to be
    // filled.
    return Point{**x, **y};
}

std::expected<std::optional<GlyphPlacement>, std::string> parse_glyph_placement(const xml::Node& element) {
    // The fade is read first, so a malformed one is reported even if glyphs and at are also
    // mismatched.
    const auto fade = parse_fade(element);
    if (!fade) return std::unexpected(fade.error());
    return make_glyph_placement(attribute_value(element, "glyphs"), attribute_value(element, "at"), *fade);
}

// Takes values already read, so the pairing rule also serves callers that have no element at hand.
// The views are copied into strings, so the placement does not depend on the document.
std::expected<std::optional<GlyphPlacement>, std::string> make_glyph_placement(std::optional<std::string_view> glyphs,
                                                                               std::optional<std::string_view> at,
                                                                               std::optional<FadeDuration> fade) {
    if (glyphs.has_value() != at.has_value()) {
        return std::unexpected(std::string("glyphs and at must be given together"));
    }
    if (!glyphs) return std::nullopt;
    return GlyphPlacement{std::string(*glyphs), std::string(*at), std::nullopt, fade};
}

// The leading space lets the result follow an element name directly in a message; without an id
// nothing is added.
std::string id_part(const xml::Node& element) {
    const auto id = attribute_value(element, "id");
    return id ? fmt::format(" id=\"{}\"", *id) : std::string();
}

}  // namespace horavelle_core::metadata::parser::detail
