// Reading style declarations as librsvg reads them.

#include "raster_support.hpp"

#include "svg/raster/internal.hpp"
#include "svg/raster/style.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace detail = horavelle_core::svg::raster::detail;

namespace {

struct ValueCase {
    const char* style;
    const char* property;
    std::optional<std::string> value;
};

// The alpha that librsvg draws an opaque square with under this style.
int drawn_alpha(std::string_view style) {
    const std::string text = raster_test::svg(
        R"(width="10" height="10")",
        fmt::format(R"(<rect width="10" height="10" fill="#000" style="{}"/>)", detail::escaped_attribute(style)));
    return raster_test::at(horavelle_core::svg::raster::render_svg_to_fit(text, 10, 10), 5, 5).a;
}

// An opacity as librsvg takes it: a number, a percentage or a number in px
// (librsvg reads a number so), and nothing else.
std::optional<double> opacity(std::string_view value) {
    double number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc()) return std::nullopt;
    const std::string_view unit(stop, end);
    if (unit == "%") {
        number /= 100;
    } else if (!unit.empty() && !(unit.size() == 2 && (unit[0] | 0x20) == 'p' && (unit[1] | 0x20) == 'x')) {
        return std::nullopt;
    }
    return std::clamp(number, 0.0, 1.0);
}

bool takes_opacity(std::string_view value) { return opacity(value).has_value(); }

}  // namespace

TEST(StyleDeclarations, TheValueThatWins) {
    const ValueCase cases[] = {
        {"fill:red;opacity:0.5", "opacity", "0.5"},
        {"  opacity :  0.5  ; ", "opacity", "0.5"},
        {"opacity:0.2;opacity:1", "opacity", "1"},
        {"opacity:0.2 !important;opacity:1", "opacity", "0.2"},
        {"opacity:0.2!IMPORTANT;opacity:0.3 ! important", "opacity", "0.3"},
        {"opacity:0.2 !/**/\\69mportant;opacity:1", "opacity", "0.2"},
        // A backslash makes `!` a character of a name, not the mark.
        {"opacity:0.2 a\\!important;opacity:1", "opacity", "1"},
        // librsvg matches names in their case, with their escapes decoded.
        {"OPACITY:0.5", "opacity", std::nullopt},
        {"opac\\ity:0.5", "opacity", "0.5"},
        {"\\6f pacity:0.5", "opacity", "0.5"},
        {"\\4f pacity:0.5", "opacity", std::nullopt},
        {"'opacity':0.5", "opacity", std::nullopt},
        // Comments are white space, also where they would hide a name; one left
        // open runs to the end.
        {"fill:red;/* a; b: c */opacity:0.4/* d */", "opacity", "0.4"},
        {"/*opacity:0.4*/fill:red", "opacity", std::nullopt},
        {"opacity:0.3;/* unclosed", "opacity", "0.3"},
        {"opacity:0.5/* d", "opacity", "0.5"},
        // The reader knows no property's grammar: that `0.5 x */` is no
        // opacity is for the caller to tell (see the next test).
        {"opacity:0.5/* a */ x */", "opacity", "0.5/* a */ x */"},
        // A ';' or ':' inside a string, a block or after a backslash ends nothing;
        // a block ends at its own closer only, or at the end.
        {"font-family:'a;b:c';opacity:0.6", "font-family", "'a;b:c'"},
        {"font-family:'a;b:c';opacity:0.6", "opacity", "0.6"},
        {"font-family:'a\\';opacity:0.6", "opacity", std::nullopt},
        {"transform:translate(1px;2px);opacity:0.7", "transform", "translate(1px;2px)"},
        {"transform:scale(2", "transform", "scale(2"},
        {"content:a\\;b;opacity:0.8", "opacity", "0.8"},
        {"x:(];opacity:0.5", "opacity", std::nullopt},
        {"opacity:0.5;x:(];opacity:1", "opacity", "0.5"},
        {"opacity:0.5;x:[(]);opacity:1", "opacity", "0.5"},
        {"opacity:0.5;x:([)]);opacity:1", "opacity", "1"},
        {"opacity:'unclosed", "opacity", "'unclosed"},
        // A name is a CSS name: what starts otherwise runs to its `;`.
        {"x(;opacity:0.5", "opacity", std::nullopt},
        // A line end breaks a string, which then ends before it; a url ends at
        // its first `)`.
        {"x:'a\n;opacity:0.5", "opacity", "0.5"},
        {"x:url(a(b);opacity:0.5", "opacity", "0.5"},
        {"x:url('a;b');opacity:0.5", "opacity", "0.5"},
        // An at-rule ends at a `;` or after its block.
        {"@x{opacity:0.2}opacity:0.5", "opacity", "0.5"},
        {"@x opacity:0.5", "opacity", std::nullopt},
        // What no property takes sets nothing.
        {"opacity:0.3;opacity:", "opacity", "0.3"},
        {"opacity:0.3;opacity:!important", "opacity", "0.3"},
        {"opacity:0.3;opacity:0.5)", "opacity", "0.3"},
        {"opacity:0.3;opacity:f(0.5])", "opacity", "0.3"},
        {"opacity:0.3;opacity:0.5 -->", "opacity", "0.3"},
        {"fill:red;opacity", "opacity", std::nullopt},
        {"", "opacity", std::nullopt},
    };
    for (const ValueCase& c : cases) {
        const auto value = detail::declared_value(c.style, c.property);
        EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.value) << c.style;
    }
}

TEST(StyleDeclarations, AValueThePropertyRefusesSetsNothing) {
    const ValueCase cases[] = {
        {"opacity:0.3;opacity:0.5 x", "opacity", "0.3"},
        {"opacity:0.3!important;opacity:0.5 x!important", "opacity", "0.3"},
        {"opacity:0.5 x", "opacity", std::nullopt},
    };
    for (const ValueCase& c : cases) {
        const auto value = detail::declared_value(c.style, c.property, takes_opacity);
        EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.value) << c.style;
    }
}

TEST(StyleDeclarations, RangesCoverEachDeclarationWithoutItsSemicolon) {
    struct RangeCase {
        const char* style;
        std::size_t index;
        const char* range;
        const char* value;
        bool important;
    };
    const RangeCase cases[] = {
        {" fill : red ;/**/transform: scale(2) !important;", 0, "fill : red", "red", false},
        {" fill : red ;/**/transform: scale(2) !important;", 1, "transform: scale(2) !important", "scale(2)", true},
        {"transform:/* a */scale(2)/* b */ /* c", 0, "transform:/* a */scale(2)", "scale(2)", false},
        // An escaped white space belongs to the name before it.
        {"font-family: a\\  ;", 0, "font-family: a\\ ", "a\\ ", false},
        {"font-family: a\\31  ;", 0, "font-family: a\\31 ", "a\\31 ", false},
    };
    for (const RangeCase& c : cases) {
        const std::string style = c.style;
        const auto declarations = detail::style_declarations(style);
        ASSERT_GT(declarations.size(), c.index) << c.style;
        const detail::Declaration& declaration = declarations[c.index];
        EXPECT_EQ(declaration.range.in(style), c.range) << c.style;
        EXPECT_EQ(declaration.value, c.value) << c.style;
        EXPECT_EQ(declaration.important, c.important) << c.style;
    }
}

TEST(StyleDeclarations, TheReaderAgreesWithLibrsvg) {
    // Each style on an opaque square: the opacity librsvg draws it with is
    // the one the reader finds (none: fully opaque).
    for (const char* style : {
             "opacity:0.5", "OPACITY:0.5", "Opacity:0.5", "opac\\ity:0.5", "\\6f pacity:0.5", "\\6F\\61 city:0.5",
             "/* a */opacity:0.5", "fill:#000;/*opacity:0.2*/", "opacity:0.2;opacity:0.5",
             "opacity:0.5!important;opacity:1", "font-family:'x;opacity:0.2';opacity:0.5",
             // Blocks close only at their own closer.
             "x:(];opacity:0.5", "x:[);opacity:0.5", "x:{];opacity:0.5", "opacity:0.5;x:(];opacity:1",
             "x:f(a;b/*)*/);opacity:0.5", "opacity:0.5;x:[(]);opacity:1", "opacity:0.5;x:([)]);opacity:1",
             "x:[/*]*/;opacity:0.5", "x(;opacity:0.5", "x(a);opacity:0.5",
             // Comments run forward, and to the end when left open.
             "opacity:0.5/* d", "opacity:0.5/* a */ x */", "opacity:0.3;opacity:0.5/* a */ x */",
             "opacity/**/:/**/0.5/**/!/**/important/**/;opacity:1",
             // Escapes and strings.
             "opacity:0.5 a\\!important;opacity:1", "opacity:0.5 !\\69mportant;opacity:1",
             "opacity:0.2;x:\"a\\\";opacity:0.5", "x:\\\";opacity:0.5", "x:'a\n;opacity:0.5",
             "opacity:0.3;opacity:0.5\\", "'opacity':0.2;opacity:0.5",
             // Urls.
             "x:url(a(b);opacity:0.5", "x:url(\"a\"(b);opacity:0.5;x:)", "x:url(a\\);opacity:0.2);opacity:0.5",
             // Importance.
             "opacity:0.5 !important x", "opacity:0.5!important;opacity:0.2 !important",
             "opacity:0.5!important;opacity:0.2 x !important", "opacity:0.3;opacity:0.5 !important !important",
             "opacity:0.5 !important/*",
             // What no property takes.
             "opacity:0.3;opacity:", "opacity:0.3;opacity:0.5)", "opacity:0.3;opacity:0.5 <!--", "opacity:50%",
             // At-rules and items that start with no name.
             "@x{a}opacity:0.5", "@x opacity:0.5", "@x;opacity:0.5", "@x(;{a}opacity:0.2;)opacity:0.5",
             "}opacity:0.2;opacity:0.5", "{opacity:0.2;}opacity:0.5;opacity:0.4",
         }) {
        const auto value = detail::declared_value(style, "opacity", takes_opacity);
        const double expected = value ? *opacity(*value) : 1.0;
        EXPECT_NEAR(drawn_alpha(style), expected * 255, 1) << style;
    }
}

TEST(StyleDeclarations, ClosingEndsWhatTheStyleLeavesOpen) {
    // After the closing text, a declaration appended to the style is read.
    const struct {
        const char* style;
        const char* closing;
    } cases[] = {
        {"", ""},
        {"fill:#000", ""},
        {"opacity:0.3", ""},
        {"opacity:0.3 /* faded", "*/"},
        {"opacity:0.3 /* faded *", "*/"},
        {"/*", "*/"},
        {"font-family:'a", "'"},
        {"font-family:\"a;b", "\""},
        {"font-family:'a\\", "\n'"},
        {"font-family:'a\\\\", "'"},
        {"x:(a[b{c", "}])"},
        {"x:([)", "])"},
        {"x:f(/* c", "*/)"},
        {"x:('a\\", "\n')"},
        {"opacity:0.3\\", "0 "},
        {"x:(\\", "0 )"},
        {"x:url(a", ")"},
        {"x:url(a ", ")"},
        {"x:url(", ")"},
        {"x:url(a\\", "0 )"},
        {"x:url(a(b", ")"},
        {"x:url(a(b\\", " )"},
        {"x:url('a", "')"},
        {"@x{a", "}"},
        {"@x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::closing(c.style), c.closing) << c.style;
        EXPECT_NEAR(drawn_alpha(std::string(c.style) + detail::closing(c.style) + ";opacity:0.5"), 128, 1) << c.style;
    }
}

// The ids of `url(#…)` references; each `url(` before a `)` closes there, so
// nested ones name the first `#` that all of them hold.
TEST(UrlIds, EachUrlNamesTheIdAfterItsHash) {
    const struct {
        std::string_view value;
        std::vector<std::string_view> ids;
    } cases[] = {
        {"url(#a)", {"a"}},
        {"url( '#a' ) url(\"#b\")", {"a", "b"}},
        {"url(other.svg#a) none", {"a"}},
        {"url(a) url(#)", {""}},
        {"url(url(url(#a)", {"a", "a", "a"}},
        {"url(#a) url(b) #c)", {"a"}},
        {"url(#a", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::url_ids(c.value), c.ids) << c.value;
    }
}
