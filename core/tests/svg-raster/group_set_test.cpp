// Cropping several groups at once (a glyph set) gives what cropping each alone
// gives, with no more parsed copies of the text than each alone needs, and
// glyphs that are copies of one another drawn once.

#include "raster_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

namespace {

// Four glyphs of one look at `x0`, `x0 + step`, ... on the line y: a stroke,
// a gradient and, when `isolated`, opacity and a mask, which librsvg draws
// through intermediate surfaces.
std::string glyph_row(int x0, int step, int y, bool isolated = false) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += fmt::format(
            R"~(<g id="g_{}" transform="translate({} {})"{}><rect width="8.3" height="8" fill="red"/>)~"
            R"~(<rect x="8" width="8" height="8" fill="url(#shade)" stroke="green"{}/>{}</g>)~",
            i, x0 + i * step, y, isolated ? R"~( opacity="0.5")~" : "", isolated ? R"~( mask="url(#half)")~" : "",
            i == 1 ? R"~(<circle cx="4" cy="4" r="2" fill="white"/>)~" : "");
    }
    return out;
}

constexpr std::string_view DEFS =
    R"~(<mask id="half"><rect x="-1000" y="-1000" width="3000" height="3000" fill="#808080"/></mask>)~"
    R"~(<linearGradient id="shade"><stop offset="0" stop-color="blue"/><stop offset="1" stop-color="white"/>)~"
    R"~(</linearGradient>)~";

const std::vector<std::string> IDS{"g_0", "g_1", "g_2", "g_3"};

}  // namespace

TEST(GroupSet, SameAsEachAloneWithNoMoreCopies) {
    struct Case {
        const char* name;
        std::string size;  // attributes of the root
        std::string body;
        float scale;
        std::optional<std::uint64_t> copies;  // texts parsed for the set; none: as many as for each alone
    };
    const std::string viewport = R"~(width="200" height="100" viewBox="50 50 100 100")~";
    const std::string defs(DEFS);
    const Case cases[] = {
        // Outside the canvas each glyph is drawn on a copy whose viewBox is
        // its own box, as alone.
        {"parked below the canvas", viewport, defs + glyph_row(60, 30, 400), 2.0f, std::nullopt},
        {"parked and squeezed", R"~(width="200" height="100" viewBox="50 50 100 100" preserveAspectRatio="none")~",
         defs + glyph_row(60, 30, 400), 3.0f, std::nullopt},
        {"far apart", viewport, defs + glyph_row(60, 900, 400), 2.0f, std::nullopt},
        {"faded and masked", R"~(width="200" height="100" viewBox="50 50 100 100" preserveAspectRatio="none")~",
         defs + glyph_row(60, 30, 400, true), 3.0f, std::nullopt},
        // On the canvas the tree's own parse serves, and one copy with the
        // ancestor neutralised serves them all.
        {"on the canvas", viewport, defs + glyph_row(55, 20, 60), 2.0f, 0},
        {"on the canvas under a faded ancestor", viewport,
         defs + R"~(<g style="opacity:0.3">)~" + glyph_row(55, 20, 60) + "</g>", 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = raster::parse_svg_tree(svg(c.size, c.body));
        ASSERT_TRUE(tree) << tree.error();
        const auto& ids = IDS;

        const std::uint64_t before = raster::texts_parsed();
        auto set = raster::render_groups_cropped(*tree, ids, c.scale);
        const std::uint64_t copies = raster::texts_parsed() - before;
        ASSERT_TRUE(set) << set.error();
        ASSERT_EQ(set->size(), ids.size());

        const std::uint64_t alone_before = raster::texts_parsed();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto alone = raster::render_group_cropped(*tree, ids[i], c.scale);
            ASSERT_TRUE(alone) << ids[i] << ": " << alone.error();
            const raster::GroupRaster& together = (*set)[i];
            EXPECT_EQ(together.origin.x, alone->origin.x) << ids[i];
            EXPECT_EQ(together.origin.y, alone->origin.y) << ids[i];
            EXPECT_EQ(together.visible.left, alone->visible.left) << ids[i];
            EXPECT_EQ(together.visible.bottom, alone->visible.bottom) << ids[i];
            ASSERT_EQ(together.pixmap.size(), alone->pixmap.size()) << ids[i];
            EXPECT_TRUE(std::ranges::equal(together.pixmap.data(), alone->pixmap.data())) << ids[i];
        }
        EXPECT_EQ(copies, c.copies.value_or(raster::texts_parsed() - alone_before));
        EXPECT_GT(at((*set)[0].pixmap, 4, 4).a, 100);  // the red square is there
    }
}

TEST(GroupSet, GlyphsThatAreCopiesOfOneAnotherAreDrawnOnce) {
    // The same glyph in every place of a set (as the built-in face's plates),
    // a style sheet that picks one of them by its id, and the same text under
    // parents that move each elsewhere.
    const std::string glyph = R"~(<rect width="8.3" height="8" fill="url(#shade)" stroke="green"/>)~";
    // The four glyphs side by side, or each under a parent moved by `step`
    // times its place.
    auto copies = [&](double step) {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            const std::string one =
                fmt::format(R"~(<g id="g_{}" transform="translate(60 400)" opacity="0.5">{}</g>)~", i, glyph);
            out += step == 0 ? one : fmt::format(R"~(<g transform="translate({} 0)">{}</g>)~", step * i, one);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string body;
        bool alike;  // whether all four come out as one, drawn once
    };
    const std::string defs(DEFS);
    const Case cases[] = {
        {"in one place", defs + copies(0), true},
        {"one picked by a style sheet", defs + R"~(<style>#g_2 { opacity: 0.9 }</style>)~" + copies(0), false},
        {"moved by their parents", defs + copies(0.3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = raster::parse_svg_tree(svg(R"~(width="200" height="100" viewBox="50 50 100 100")~", c.body));
        ASSERT_TRUE(tree) << tree.error();
        const std::uint64_t before = raster::groups_drawn();
        auto set = raster::render_groups_cropped(*tree, IDS, 2.5f);
        ASSERT_TRUE(set) << set.error();
        EXPECT_EQ(raster::groups_drawn() - before, c.alike ? 1u : IDS.size());
        for (std::size_t i = 0; i < IDS.size(); ++i) {
            auto alone = raster::render_group_cropped(*tree, IDS[i], 2.5f);
            ASSERT_TRUE(alone) << IDS[i] << ": " << alone.error();
            EXPECT_EQ((*set)[i].origin.x, alone->origin.x) << IDS[i];
            EXPECT_EQ((*set)[i].origin.y, alone->origin.y) << IDS[i];
            EXPECT_EQ((*set)[i].visible.right, alone->visible.right) << IDS[i];
            ASSERT_EQ((*set)[i].pixmap.size(), alone->pixmap.size()) << IDS[i];
            EXPECT_TRUE(std::ranges::equal((*set)[i].pixmap.data(), alone->pixmap.data())) << IDS[i];
        }
        const raster::GroupRaster &first = (*set)[0], &third = (*set)[2];
        EXPECT_EQ(third.origin.x == first.origin.x && std::ranges::equal(third.pixmap.data(), first.pixmap.data()),
                  c.alike);
    }
}

TEST(GroupSet, TheFirstFailingIdIsTheAnswer) {
    auto tree = raster::parse_svg_tree(svg(R"~(width="200" height="100")~",
                                           std::string(DEFS) + glyph_row(60, 30, 400) +
                                               R"~(<path id="a-path" d="M0 0h4v4z"/>)~"));
    ASSERT_TRUE(tree) << tree.error();
    const std::vector<std::string> ids{"g_0", "missing", "a-path"};
    auto set = raster::render_groups_cropped(*tree, ids, 2.0f);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "Element 'missing' not found in SVG");
    EXPECT_TRUE(raster::render_groups_cropped(*tree, std::vector<std::string>{}, 2.0f).value().empty());
}
