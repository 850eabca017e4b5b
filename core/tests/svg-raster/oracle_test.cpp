// Both group renders against the whole drawing: a group drawn alone must look
// exactly as it does in the drawing with everything else taken out.

#include "raster_support.hpp"

#include "horavelle_platform/xml.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace raster = horavelle_core::svg::raster;
namespace xml = horavelle_platform::xml;
using namespace raster_test;

namespace {

std::string drawing(std::string_view body, std::string_view size = R"(width="200" height="100" viewBox="0 0 200 100")") {
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" {}>{}</svg>)",
                       size, body);
}

bool in_svg_namespace(const xml::Node& node) {
    return node.namespace_uri.empty() || node.namespace_uri == xml::svg_namespace;
}

// The whole drawing with every drawn element that is not the group, inside it
// or one of its ancestors taken out (definitions stay), and the ancestors'
// own opacity, clipping, masking and filtering taken away, as the group
// renders leave them out.
std::string only_the_group(const std::string& text, std::string_view id) {
    const auto doc = xml::parse(text);
    if (!doc) return {};
    // The first element with the id outside metadata blocks, whose elements
    // may reuse the drawing's ids.
    xml::NodeId group = xml::no_node;
    for (xml::NodeId i = 0; i < doc->size() && group == xml::no_node;) {
        const xml::Node& node = doc->node(i);
        if (node.is_element() && node.local_name == "metadata") {
            i = node.subtree_end;
            continue;
        }
        if (node.is_element() && node.id() && node.id()->value == id) group = i;
        ++i;
    }
    if (group == xml::no_node) return {};
    const std::vector<xml::NodeId> ancestors = doc->ancestors(group);
    const std::set<xml::NodeId> keep_open(ancestors.begin(), ancestors.end());
    static const std::set<std::string_view> definitions = {
        "defs", "style", "symbol", "marker", "clipPath", "mask", "filter", "linearGradient",
        "radialGradient", "pattern", "metadata", "title", "desc"};

    struct Cut {
        std::size_t start, end;
        std::string replacement;
    };
    std::vector<Cut> cuts;
    for (xml::NodeId i = 1; i < doc->size();) {
        const xml::Node& node = doc->node(i);
        if (!node.is_element()) {
            ++i;
            continue;
        }
        if (keep_open.contains(i)) {
            for (std::string_view name : {"opacity", "clip-path", "mask", "filter"}) {
                if (const xml::Attribute* a = node.attribute(name)) cuts.push_back({a->range.start, a->range.end, ""});
            }
            if (node.local_name == "svg") {
                const std::size_t at = node.start_tag.start + 4;
                cuts.push_back({at, at, R"( overflow="visible")"});
            }
            ++i;
            continue;
        }
        if (i != group && !(in_svg_namespace(node) && definitions.contains(node.local_name))) {
            cuts.push_back({node.range.start, node.range.end, ""});
        }
        i = node.subtree_end;
    }
    std::ranges::sort(cuts, {}, &Cut::start);
    std::string out;
    std::size_t at = 0;
    for (const Cut& cut : cuts) {
        out += text.substr(at, cut.start - at) + cut.replacement;
        at = cut.end;
    }
    return out + text.substr(at);
}

// `text` with its root element placed inside an outer drawing that shows the
// region (left, top, width, height) of the root's canvas, `size` wide and high.
std::string showing_region(const std::string& text, const raster::SvgTree& size, double left, double top,
                           double width, double height) {
    const std::size_t root = text.find("<svg");
    const bool sized = text.substr(root, text.find('>', root) - root).find(" width=") != std::string::npos;
    const std::string own_size = sized ? "" : fmt::format(R"( width="{}" height="{}")", size.width(), size.height());
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="{2}" height="{3}" viewBox="{0} {1} {2} {3}">)",
                       left, top, width, height) +
           text.substr(0, root) + R"(<svg x="0" y="0" overflow="visible")" + own_size + text.substr(root + 4) + "</svg>";
}

::testing::AssertionResult same_within(const raster::Pixmap& actual, const raster::Pixmap& expected,
                                       std::uint32_t expected_x, std::uint32_t expected_y) {
    for (std::uint32_t y = 0; y < actual.height(); ++y) {
        for (std::uint32_t x = 0; x < actual.width(); ++x) {
            const Rgba a = at(actual, x, y);
            const Rgba e = at(expected, x + expected_x, y + expected_y);
            if (std::abs(a.r - e.r) > 2 || std::abs(a.g - e.g) > 2 || std::abs(a.b - e.b) > 2 ||
                std::abs(a.a - e.a) > 2) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << a << ", expected " << e;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct Case {
    const char* name;
    std::string text;
    const char* id;
    float crop_scale;
};

std::vector<Case> cases() {
    const std::string png(PNG);
    return {
        {"image-only", drawing(fmt::format(R"~(<g id="g"><image x="20" y="10" width="40" height="40" xlink:href="{}"/></g>)~", png)),
         "g", 2},
        {"image-and-shapes",
         drawing(fmt::format(R"~(<g id="g"><rect x="20" y="10" width="20" height="20" fill="#36c"/>)~"
                             R"~(<image x="120" y="50" width="30" height="30" href="{}"/></g>)~", png)),
         "g", 2},
        // A picture reaching past the shapes, and one inside them: measuring
        // this on a replayed recording once ended the process in cairo.
        {"images-around-and-inside-shapes",
         drawing(fmt::format(R"~(<g id="g"><image x="10" y="10" width="180" height="80" href="{0}"/>)~"
                             R"~(<rect x="20" y="20" width="160" height="60" fill="#888"/>)~"
                             R"~(<image x="41" y="28" width="6" height="6" href="{0}"/></g>)~", png)),
         "g", 2},
        {"image-outside-canvas-faded",
         drawing(R"~(<g id="g" transform="translate(20 130)" opacity="0.7"><image width="40" height="40" )~"
                 R"~(href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII="/></g>)~"),
         "g", 2},
        {"marker-end",
         drawing(R"~(<defs><marker id="arrow" markerWidth="6" markerHeight="6" refX="0" refY="3" orient="auto">)~"
                 R"~(<path d="M0 0L6 3L0 6z" fill="#c00"/></marker></defs>)~"
                 R"~(<g id="g"><line x1="20" y1="50" x2="120" y2="50" stroke="#000" stroke-width="3" marker-end="url(#arrow)"/></g>)~"),
         "g", 2},
        {"inside-switch",
         drawing(R"~(<switch><g id="g"><circle cx="60" cy="40" r="20" fill="#0a0"/></g><rect width="10" height="10"/></switch>)~"),
         "g", 2},
        {"language-switch",
         drawing(R"~(<switch><g id="fr" systemLanguage="fr"><rect x="10" y="10" width="30" height="30" fill="#c00"/></g>)~"
                 R"~(<g id="g" systemLanguage="en-GB, de"><rect x="50" y="10" width="30" height="30" fill="#00c"/></g></switch>)~"),
         "g", 2},
        {"tiny-drawing",
         drawing(R"~(<g id="g"><rect x="0.05" y="0.02" width="0.1" height="0.05" fill="#fc0" stroke="#000" stroke-width="0.002"/></g>)~",
                 R"~(width="200" height="100" viewBox="0 0 0.2 0.1")~"),
         "g", 2},
        {"outside-canvas-percentages",
         drawing(R"~(<defs><linearGradient id="lg" gradientUnits="userSpaceOnUse" x1="0%" y1="0" x2="100%" y2="0">)~"
                 R"~(<stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></linearGradient></defs>)~"
                 R"~(<g id="g" transform="translate(0 150)"><rect width="50%" height="50%" fill="url(#lg)"/></g>)~"),
         "g", 1},
        // A gradient in user space that leaves its end to the default, 100 %
        // of the drawing's width, and a faded one: parked below the canvas,
        // both still run across the drawing.
        {"outside-canvas-default-gradient-end",
         drawing(R"~(<defs><linearGradient id="lg" gradientUnits="userSpaceOnUse" x1="0">)~"
                 R"~(<stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></linearGradient></defs>)~"
                 R"~(<g id="g" transform="translate(0 150)"><rect x="20" width="60" height="30" fill="url(#lg)"/>)~"
                 R"~(<rect x="100" width="60" height="30" fill="url(#lg)" opacity="0.5"/></g>)~"),
         "g", 1.5},
        {"outside-canvas-opacity-mask-filter",
         drawing(R"~(<defs><mask id="m"><rect x="0" y="0" width="200" height="400" fill="#888"/></mask>)~"
                 R"~(<filter id="f"><feGaussianBlur stdDeviation="2"/></filter></defs>)~"
                 R"~(<g id="g" transform="translate(20 160)" opacity="0.6"><rect width="20" height="20" fill="#c00" mask="url(#m)"/>)~"
                 R"~(<rect x="30" width="20" height="20" fill="#0c0" filter="url(#f)"/></g>)~"),
         "g", 2},
        {"filter", drawing(R"~(<filter id="f"><feGaussianBlur stdDeviation="3"/></filter>)~"
                           R"~(<g id="g" filter="url(#f)"><rect x="40" y="30" width="40" height="30" fill="#c0c"/></g>)~"),
         "g", 2},
        {"mask", drawing(R"~(<mask id="m"><circle cx="60" cy="50" r="25" fill="#fff"/></mask>)~"
                         R"~(<g id="g" mask="url(#m)"><rect x="30" y="20" width="80" height="60" fill="#c60"/></g>)~"),
         "g", 2},
        {"clip-on-group", drawing(R"~(<clipPath id="c"><circle cx="60" cy="50" r="25"/></clipPath>)~"
                                  R"~(<g id="g" clip-path="url(#c)"><rect x="30" y="20" width="80" height="60" fill="#06c"/></g>)~"),
         "g", 2},
        {"clip-on-ancestor",
         drawing(R"~(<clipPath id="c"><rect x="0" y="0" width="50" height="50"/></clipPath><g clip-path="url(#c)" opacity="0.3">)~"
                 R"~(<g id="g"><rect x="30" y="20" width="80" height="60" fill="#06c" stroke="#000" stroke-width="4"/></g></g>)~"),
         "g", 2},
        {"nested-svg", drawing(R"~(<svg x="50" y="10" width="100" height="50" viewBox="0 0 50 25">)~"
                               R"~(<g id="g"><rect x="5" y="5" width="50%" height="10" fill="#393"/></g></svg>)~"),
         "g", 2},
        {"use-of-symbol", drawing(R"~(<symbol id="s" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#930" stroke="#000"/></symbol>)~"
                                  R"~(<g id="g"><use href="#s" x="10" y="10" width="30" height="30"/></g>)~"),
         "g", 2},
        {"transformed-ancestors",
         drawing(R"~(<g transform="rotate(30 100 50)"><g transform="translate(10 -5) scale(1.5)">)~"
                 R"~(<g id="g"><rect x="40" y="20" width="30" height="10" fill="#099" stroke="#000" stroke-width="2"/></g></g></g>)~"),
         "g", 2},
        {"text-families",
         drawing(R"~(<g id="g"><text x="10" y="40" font-size="24" font-family="sans-serif">12:34</text>)~"
                 R"~(<text x="10" y="80" font-size="24" font-family="Times New Roman">56</text></g>)~"),
         "g", 2},
        // A faded group whose box begins between pixels: its intermediate
        // surface must not be resampled onto the picture.
        {"faded-between-pixels",
         drawing(R"~(<g id="g" opacity="0.6"><rect x="20.3" y="10.7" width="30.1" height="20.2" fill="#c00"/>)~"
                 R"~(<circle cx="70.45" cy="40.15" r="9.3" fill="#06c"/></g>)~"),
         "g", 2},
        // A glyph of large embedded pictures under a scale, with a gradient ring.
        {"pictures-under-scale", read_fixture("raster-glyph-pictures.svg"), "gl_0", 1.5f},
        // Pictures placed by a transform of their own, as drawing programs
        // export them: librsvg's box of an image leaves that transform out.
        {"hand-image-placed-by-its-transform", read_fixture("raster-hand-image-placed-by-its-transform.svg"),
         "second-hand", 1.5f},
        {"image-translated",
         drawing(fmt::format(R"~(<g id="g"><image width="20" height="20" transform="translate(120 30)" href="{}"/></g>)~", png)),
         "g", 2},
        {"image-rotated-and-skewed",
         drawing(fmt::format(R"~(<g id="g"><image x="10" y="10" width="30" height="12" transform="translate(100 0) rotate(30) skewX(20)" )~"
                             R"~(href="{}"/></g>)~", png)),
         "g", 2},
        {"image-scaled-by-its-style",
         drawing(fmt::format(R"~(<g id="g"><image x="40" y="10" width="8" height="8" style="transform: scale(2.5)" )~"
                             R"~(href="{}"/></g>)~", png)),
         "g", 2},
        {"image-used-with-its-transform",
         drawing(fmt::format(R"~(<defs><image id="im" width="10" height="20" transform="matrix(1.5,0,0,2,-90,40)" href="{}"/></defs>)~"
                             R"~(<g id="g"><use href="#im" transform="translate(100 10)"/></g>)~", png)),
         "g", 2},
        {"shapes-and-a-distant-image",
         drawing(fmt::format(R"~(<g id="g"><rect x="10" y="10" width="20" height="20" fill="#0a0"/>)~"
                             R"~(<image width="12" height="30" transform="translate(160 55) rotate(-20)" href="{}"/></g>)~", png)),
         "g", 2},
        {"image-transformed-below-the-canvas",
         drawing(fmt::format(R"~(<g id="g" opacity="0.7"><image width="30" height="20" transform="translate(60.3 140.6)" )~"
                             R"~(href="{}"/></g>)~", png)),
         "g", 2},
        // The copy made to measure such pictures must be one that librsvg
        // reads whatever the text: a prefix that the picture declares
        // itself, a reference in its style.
        {"image-with-its-own-namespace-prefix", read_fixture("raster-hand-image-with-its-own-namespace.svg"),
         "second-hand", 1.5f},
        {"image-whose-style-ends-in-a-reference",
         drawing(fmt::format(R"~(<g id="g"><image x="40" y="10" width="8" height="8" style="transform:scale(2.5)&#59;" )~"
                             R"~(href="{}"/></g>)~", png)),
         "g", 2},
        // A picture that a switch picks among its children is left as it
        // stands (a group around it would change the choice): the group is
        // looked for around the canvas.
        {"image-with-its-own-transform-under-a-switch",
         drawing(fmt::format(R"~(<g id="g"><switch><image systemLanguage="fr" width="20" height="20" )~"
                             R"~(transform="translate(20 20)" href="{0}"/><image width="30" height="20" )~"
                             R"~(transform="translate(120 40) rotate(10)" href="{0}"/></switch></g>)~", png)),
         "g", 2},
        // A style sheet's transform, which only a picture finds.
        {"image-placed-by-a-style-sheet",
         drawing(fmt::format(R"~(<style>.placed {{ transform: translate(120px, 40px) rotate(15deg) }}</style>)~"
                             R"~(<g id="g"><image class="placed" width="20" height="20" href="{}"/></g>)~", png)),
         "g", 2},
        {"shapes-and-an-image-placed-by-a-style-sheet",
         drawing(fmt::format(R"~(<style>.placed {{ transform: translate(150px, 50px) }}</style>)~"
                             R"~(<g id="g"><rect x="10" y="10" width="20" height="20" fill="#0a0"/>)~"
                             R"~(<image class="placed" width="20" height="20" href="{}"/></g>)~", png)),
         "g", 2},
        {"style-sheet", drawing(R"~(<style>.hand { fill: #0a0; stroke: #000; stroke-width: 3 } #g { opacity: 0.5 }</style>)~"
                                R"~(<g id="g"><rect class="hand" x="20" y="20" width="60" height="20"/></g>)~"),
         "g", 2},
    };
}

}  // namespace

TEST(GroupOracle, GroupAloneLooksAsInTheWholeDrawing) {
    // Drawings pick the same switch child under any locale.
    setenv("LANGUAGE", "fr:de", 1);
    setenv("LANG", "fr_FR.UTF-8", 1);
    // Each case on its own, so that one failing case does not hide the others.
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.name);
        auto tree = raster::parse_svg_tree(c.text);
        ASSERT_TRUE(tree) << tree.error();
        const std::string reference_text = only_the_group(c.text, c.id);
        ASSERT_FALSE(reference_text.empty());

        // At the scale of the whole drawing fitted into 400 x 200.
        const raster::Pixmap reference = raster::render_svg_to_fit(reference_text, 400, 200);
        auto window = raster::render_group_at_window_scale(*tree, c.id, 400, 200);
        ASSERT_TRUE(window) << window.error();
        save_png(*window, fmt::format("oracle-{}-window", c.name));
        ASSERT_EQ(window->size(), reference.size());
        EXPECT_TRUE(same_within(*window, reference, 0, 0));

        // Cut to its box: the reference over the whole canvas and at least 8
        // pixels around the box, whole pixels away from the box's corner,
        // must match the cut there and be empty everywhere else.
        auto cropped = raster::render_group_cropped(*tree, c.id, c.crop_scale);
        ASSERT_TRUE(cropped) << cropped.error();
        save_png(cropped->pixmap, fmt::format("oracle-{}-cropped", c.name));
        const double s = c.crop_scale;
        const double cw = cropped->pixmap.width(), ch = cropped->pixmap.height();
        const double x0 = cropped->origin.x, y0 = cropped->origin.y;
        auto margin = [s](double reach) { return 8.0 + std::max(0.0, std::ceil(reach * s)); };
        const double left = margin(x0), top = margin(y0);
        const double right = margin(tree->width() - x0 - cw / s), bottom = margin(tree->height() - y0 - ch / s);
        const auto w = static_cast<std::uint32_t>(left + cw + right), h = static_cast<std::uint32_t>(top + ch + bottom);
        auto around = raster::parse_svg_tree(showing_region(reference_text, *tree, x0 - left / s, y0 - top / s, w / s, h / s));
        ASSERT_TRUE(around) << around.error();
        auto expected = raster::Pixmap::create(w, h);
        ASSERT_TRUE(expected);
        raster::render_tree_onto(*around, *expected, raster::Transform::scale(s, s));
        save_png(*expected, fmt::format("oracle-{}-expected", c.name));
        const auto cut_x = static_cast<std::uint32_t>(left), cut_y = static_cast<std::uint32_t>(top);
        EXPECT_TRUE(same_within(cropped->pixmap, *expected, cut_x, cut_y));
        int outside = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const bool in_crop = x >= cut_x && y >= cut_y && x < cut_x + cw && y < cut_y + ch;
                if (!in_crop && at(*expected, x, y).a >= 16) ++outside;
            }
        }
        EXPECT_EQ(outside, 0) << "reference pixels outside the crop";
    };
    for (const Case& c : cases()) check(c);
}

TEST(GroupOracle, PercentagesOutsideTheCanvasResolveAgainstTheDrawing) {
    // A 50 % x 50 % rectangle of a 200 x 100 drawing, parked below it.
    const auto all = cases();
    const auto parked = std::ranges::find(all, std::string_view("outside-canvas-percentages"), &Case::name);
    auto tree = raster::parse_svg_tree(parked->text);
    ASSERT_TRUE(tree);
    auto cropped = raster::render_group_cropped(*tree, "g", 1.0f);
    ASSERT_TRUE(cropped) << cropped.error();
    EXPECT_FLOAT_EQ(cropped->visible.left, 0.0f);
    EXPECT_FLOAT_EQ(cropped->visible.top, 150.0f);
    EXPECT_FLOAT_EQ(cropped->visible.right, 100.0f);
    EXPECT_FLOAT_EQ(cropped->visible.bottom, 200.0f);
    // The gradient runs across the drawing's width: halfway at the rectangle's right edge.
    const Rgba right = at(cropped->pixmap, 99, 25);
    EXPECT_NEAR(right.r, 128, 3);
    EXPECT_NEAR(right.b, 126, 3);
}

TEST(GroupOracle, SwitchPicksTheEnglishChildUnderAnyLocale) {
    const auto all = cases();
    const auto languages = std::ranges::find(all, std::string_view("language-switch"), &Case::name);
    for (const char* locale : {"fr_FR.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "C"}) {
        setenv("LANGUAGE", "", 1);
        setenv("LANG", locale, 1);
        const raster::Pixmap whole = raster::render_svg_to_fit(languages->text, 200, 100);
        EXPECT_EQ(at(whole, 20, 20), CLEAR) << locale;
        EXPECT_EQ(at(whole, 60, 20), (Rgba{0, 0, 204, 255})) << locale;
    }
}
