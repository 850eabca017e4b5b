// Reading style declarations as librsvg reads them.

#include "raster_support.hpp"

#include "svg/raster/style.hpp"

#include <gtest/gtest.h>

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

}  // namespace

TEST(StyleDeclarations, TheValueThatWins) {
    const ValueCase cases[] = {
        {"fill:red;opacity:0.5", "opacity", "0.5"},
        {"  opacity :  0.5  ; ", "opacity", "0.5"},
        {"opacity:0.2;opacity:1", "opacity", "1"},
        {"opacity:0.2 !important;opacity:1", "opacity", "0.2"},
        {"opacity:0.2!IMPORTANT;opacity:0.3 ! important", "opacity", "0.3"},
        // librsvg matches names in their case, with their escapes decoded.
        {"OPACITY:0.5", "opacity", std::nullopt},
        {"opac\\ity:0.5", "opacity", "0.5"},
        {"\\6f pacity:0.5", "opacity", "0.5"},
        {"\\4f pacity:0.5", "opacity", std::nullopt},
        // Comments are white space, also where they would hide a name.
        {"fill:red;/* a; b: c */opacity:0.4/* d */", "opacity", "0.4"},
        {"/*opacity:0.4*/fill:red", "opacity", std::nullopt},
        // A ';' or ':' inside a string, parentheses or after a backslash ends nothing.
        {"font-family:'a;b:c';opacity:0.6", "font-family", "'a;b:c'"},
        {"font-family:'a;b:c';opacity:0.6", "opacity", "0.6"},
        {"transform:translate(1px;2px);opacity:0.7", "transform", "translate(1px;2px)"},
        {"content:a\\;b;opacity:0.8", "opacity", "0.8"},
        {"fill:red;opacity", "opacity", std::nullopt},
        {"", "opacity", std::nullopt},
        {"opacity:'unclosed", "opacity", "'unclosed"},
        {"opacity:0.3;/* unclosed", "opacity", "0.3"},
    };
    for (const ValueCase& c : cases) {
        const auto value = detail::declared_value(c.style, c.property);
        EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.value) << c.style;
    }
}

TEST(StyleDeclarations, RangesCoverEachDeclarationWithoutItsSemicolon) {
    const std::string style = " fill : red ;/**/transform: scale(2) !important;";
    const auto declarations = detail::style_declarations(style);
    ASSERT_EQ(declarations.size(), 2u);
    EXPECT_EQ(declarations[0].range.in(style), "fill : red");
    EXPECT_EQ(declarations[1].range.in(style), "transform: scale(2) !important");
    EXPECT_EQ(declarations[1].value, "scale(2)");
    EXPECT_TRUE(declarations[1].important);
}

TEST(StyleDeclarations, TheReaderAgreesWithLibrsvg) {
    // Each style on an opaque square: the opacity librsvg draws it with is
    // the one the reader finds (none: fully opaque).
    for (const char* style : {"opacity:0.5", "OPACITY:0.5", "Opacity:0.5", "opac\\ity:0.5", "\\6f pacity:0.5", "\\6F\\61 city:0.5", "/* a */opacity:0.5",
                              "fill:#000;/*opacity:0.2*/", "opacity:0.2;opacity:0.5", "opacity:0.5!important;opacity:1",
                              "font-family:'x;opacity:0.2';opacity:0.5"}) {
        const std::string text = raster_test::svg(
            R"(width="10" height="10")", fmt::format(R"(<rect width="10" height="10" fill="#000" style="{}"/>)", style));
        const auto pixmap = horavelle_core::svg::raster::render_svg_to_fit(text, 10, 10);
        double opacity = 1;
        if (const auto value = detail::declared_value(style, "opacity")) {
            std::from_chars(value->data(), value->data() + value->size(), opacity);
        }
        EXPECT_NEAR(raster_test::at(pixmap, 5, 5).a, opacity * 255, 1) << style;
    }
}
