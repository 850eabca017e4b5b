// How a group is measured: librsvg's box of a picture leaves out the
// picture's own transform, so the group is measured on a copy of the text in
// which each such picture stands in a group that carries it. That copy must
// be one librsvg reads, whatever the text; where it is refused anyway, or
// where its box shows nothing, the group is still found; and it lives only
// while its group is measured.

#include "raster_support.hpp"

#include "horavelle_platform/xml.hpp"
#include "support/log_capture.hpp"
#include "svg/raster/group_crop.hpp"
#include "svg/raster/measuring_copy.hpp"
#include "svg/raster/sighting.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace raster = horavelle_core::svg::raster;
namespace detail = horavelle_core::svg::raster::detail;
namespace xml = horavelle_platform::xml;
using namespace raster_test;

namespace {

std::string drawing(std::string_view body) {
    return fmt::format(R"~(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">{}</svg>)~", body);
}

// A group holding one picture placed by its own transform.
std::string placed_picture(std::string_view group_id) {
    return fmt::format(R"~(<g id="{}"><image width="20" height="20" transform="translate(120 30)" href="{}"/></g>)~",
                       group_id, PNG);
}

bool draws_something(const raster::Pixmap& pixmap) {
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
            if (at(pixmap, x, y).a >= 16) return true;
        }
    }
    return false;
}

}  // namespace

TEST(MeasuringCopy, IsWellFormedWhateverTheText) {
    struct Case {
        const char* name;
        std::string image;  // inside <g id="g">, with the id "i"
        const char* moved;  // the wrapper's attribute that takes the image's transform
        const char* transform;
        const char* kept_style;  // what is left of the image's style, or null without one
    };
    const std::string png(PNG);
    const Case cases[] = {
        {"a prefix the picture declares itself",
         fmt::format(R"~(<pic:image xmlns:pic="http://www.w3.org/2000/svg" id="i" width="4" height="4" )~"
                     R"~(transform="translate(1 2)" href="{}"/>)~", png),
         "transform", "translate(1 2)", nullptr},
        {"a default namespace of its own",
         fmt::format(R"~(<s:g xmlns:s="http://www.w3.org/2000/svg" xmlns="urn:elsewhere"><image )~"
                     R"~(xmlns="http://www.w3.org/2000/svg" id="i" width="4" height="4" transform="scale(2)" href="{}"/></s:g>)~",
                     png),
         "transform", "scale(2)", nullptr},
        {"a style that ends in a reference",
         fmt::format(R"~(<image id="i" width="4" height="4" style="transform:scale(2)&#59;" href="{}"/>)~", png), "style",
         "transform:scale(2)", ";"},
        {"references in the transform and the id",
         fmt::format(R"~(<image id="i" width="4" height="4" transform="translate(120&#44;30)&#10;rotate(&#x31;5)" )~"
                     R"~(href="{}"/>)~", png),
         "transform", "translate(120,30)\nrotate(15)", nullptr},
        {"both quotes and markup in the style",
         fmt::format(R"~(<image id="i" width="4" height="4" style='font-family:"a&apos;&lt;b";transform:rotate(3deg)' )~"
                     R"~(href="{}"/>)~", png),
         "style", "transform:rotate(3deg)", "font-family:\"a'<b\";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = raster::parse_svg_tree(drawing(fmt::format(R"~(<g id="g">{}</g>)~", c.image)));
        ASSERT_TRUE(tree) << tree.error();
        const raster::SvgTree::Impl& impl = tree->impl();
        const detail::MeasuringCopy copy = detail::measuring_copy(impl, impl.find("g"));
        ASSERT_TRUE(copy.text);
        EXPECT_TRUE(copy.boxes_hold_images);
        auto parsed = xml::parse(*copy.text);
        ASSERT_TRUE(parsed) << parsed.error() << "\n" << *copy.text;
        EXPECT_TRUE(detail::load_handle(*copy.text)) << *copy.text;

        // The picture's id and transform, as its own attributes gave them, are the wrapper's now.
        const xml::Node& wrapper = parsed->node(parsed->find_by_id("i"));
        EXPECT_EQ(wrapper.local_name, "g");
        EXPECT_EQ(wrapper.namespace_uri, xml::svg_namespace);
        EXPECT_EQ(wrapper.attribute_value(c.moved), std::optional<std::string_view>(c.transform));
        ASSERT_EQ(wrapper.children.size(), 1u);
        const xml::Node& image = parsed->node(wrapper.children.front());
        EXPECT_EQ(image.local_name, "image");
        EXPECT_EQ(image.namespace_uri, xml::svg_namespace);
        EXPECT_FALSE(image.attribute("transform"));
        EXPECT_FALSE(image.id());
        const auto style = image.attribute_value("style");
        EXPECT_EQ(style ? std::optional<std::string>(*style) : std::nullopt,
                  c.kept_style ? std::optional<std::string>(c.kept_style) : std::nullopt);
    }
}

TEST(GroupMeasuring, ACopyThatLibrsvgRefusesIsNotADrawingRefused) {
    // The picture lies as deep as librsvg reads: the group around it that
    // the measuring copy adds takes it one level too deep.
    std::string nested;
    for (std::uint32_t level = 2; level < xml::max_element_depth; ++level) nested += "<g>";
    nested += fmt::format(R"~(<image width="20" height="20" transform="translate(120 30)" href="{}"/>)~", PNG);
    for (std::uint32_t level = 2; level < xml::max_element_depth; ++level) nested += "</g>";
    const std::string text = drawing(fmt::format(R"~(<g id="g">{}</g>)~", nested));
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree) << tree.error();

    horavelle_test::LogCapture log;
    // The drawing is the group alone: the group looks as the whole drawing does.
    const raster::Pixmap whole = raster::render_svg_to_fit(text, 400, 200);
    auto window = raster::render_group_at_window_scale(*tree, "g", 400, 200);
    ASSERT_TRUE(window) << window.error();
    ASSERT_EQ(window->size(), whole.size());
    EXPECT_TRUE(std::ranges::equal(window->data(), whole.data()));
    auto cropped = raster::render_group_cropped(*tree, "g", 2.0f);
    ASSERT_TRUE(cropped) << cropped.error();
    EXPECT_FLOAT_EQ(cropped->visible.left, 120);
    EXPECT_FLOAT_EQ(cropped->visible.top, 30);
    EXPECT_FLOAT_EQ(cropped->visible.right, 140);
    EXPECT_FLOAT_EQ(cropped->visible.bottom, 50);

    for (const auto& message : log.messages()) {
        EXPECT_GT(message.level, horavelle_platform::log::Level::Info) << message.message;
    }
    EXPECT_TRUE(std::ranges::any_of(log.texts(), [](const std::string& text) {
        return text.starts_with("Element 'g' is measured without its images' own transforms") &&
               text.find("librsvg refuses the copy made to measure it") != std::string::npos;
    }));
}

TEST(GroupMeasuring, ABoxThatShowsNothingDecidesNothing) {
    // The measuring copy may place a picture as this module reads its style
    // where librsvg reads it otherwise: its box then lies where nothing is
    // drawn, as this one does.
    auto tree = raster::parse_svg_tree(drawing(placed_picture("g")));
    ASSERT_TRUE(tree) << tree.error();
    const raster::SvgTree::Impl& impl = tree->impl();
    const xml::NodeId node = impl.find("g");
    detail::HandleCache cache;
    detail::Sighting sighting = detail::sight(impl, node, "#g", cache);
    ASSERT_TRUE(sighting.images_moved);
    const detail::Box elsewhere{10, 10, 20, 20};
    sighting.ink = sighting.known = sighting.geometry = elsewhere;

    auto cropped = detail::draw_cropped(impl, node, "#g", 2.0f, sighting, cache);
    ASSERT_TRUE(cropped) << detail::message(cropped.error(), "g");
    EXPECT_TRUE(draws_something(cropped->pixmap));
    EXPECT_NEAR(cropped->origin.x, 120, 1);
    EXPECT_NEAR(cropped->origin.y, 30, 1);

    // Where librsvg's ink box leaves the picture out, only its geometry box
    // tells where to look.
    sighting.ink = sighting.known = std::nullopt;
    auto seen = detail::draw_where_seen(impl, node, "#g", 2.0, sighting, false, cache);
    ASSERT_TRUE(seen) << detail::message(seen.error(), "g");
    EXPECT_TRUE(draws_something(seen->pixmap));
    EXPECT_NEAR(seen->origin.x, 120, 1);
}

TEST(GroupMeasuring, ACopyMadeToMeasureLivesOnlyWhileItsGroupIsMeasured) {
    // Each glyph's measuring copy holds a parse of the whole text, pictures
    // and all: a set whose copies all stayed would hold the text once per glyph.
    auto tree = raster::parse_svg_tree(drawing(placed_picture("d_0") + placed_picture("d_1") + placed_picture("d_2")));
    ASSERT_TRUE(tree) << tree.error();
    const raster::SvgTree::Impl& impl = tree->impl();
    int alive = 0;
    int loaded = 0;
    detail::HandleCache cache([&alive, &loaded](std::string_view text) {
        auto handle = detail::load_handle(text);
        if (handle) {
            ++alive;
            ++loaded;
            g_object_weak_ref(G_OBJECT(handle->get()), [](gpointer count, GObject*) { --*static_cast<int*>(count); },
                              &alive);
        }
        return handle;
    });
    for (const char* id : {"d_0", "d_1", "d_2"}) {
        const detail::Sighting sighting = detail::sight(impl, impl.find(id), fmt::format("#{}", id), cache);
        EXPECT_TRUE(sighting.images_moved) << id;
        EXPECT_EQ(alive, 0) << id;
    }
    EXPECT_EQ(loaded, 3);
}
