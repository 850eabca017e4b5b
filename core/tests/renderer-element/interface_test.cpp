// What every element renderer shares: counting numbered sub-drawings, the
// factory's choice, the glyph-set cache, and renderers that were never prepared.

#include "element_support.hpp"

#include "horavelle_core/renderer/svg/element_badge.hpp"
#include "horavelle_core/renderer/svg/element_digit.hpp"
#include "horavelle_core/renderer/svg/element_glyph.hpp"
#include "horavelle_core/renderer/svg/element_hand.hpp"
#include "horavelle_core/renderer/svg/element_sprite.hpp"
#include "support/heap_in_use.hpp"

#include <stdexcept>

using namespace element_test;

namespace {

// One tiny rectangle per id.
std::string drawing_with_ids(const std::vector<std::string>& ids) {
    // The ids are placed in the markup without escaping, so they must be free of quotes and angle
    // brackets. The shapes are rectangles and not groups, which suits counting, as that goes by id
    // alone.
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    for (const auto& id : ids) svg += R"(<rect id=")" + id + R"(" width="1" height="1"/>)";
    return svg + "</svg>";
}

}  // namespace

TEST(CountGlyphs, CountsUpToTheFirstGapButAtLeastOne) {
    std::vector<std::string> all, late, first_five;
    for (int i = 0; i < 10; ++i) all.push_back("all_" + std::to_string(i));
    for (int i = 1; i < 10; ++i) late.push_back("late_" + std::to_string(i));
    for (int i = 0; i < 5; ++i) first_five.push_back("five_" + std::to_string(i));
    std::vector<std::string> ids = all;
    ids.insert(ids.end(), late.begin(), late.end());
    ids.insert(ids.end(), first_five.begin(), first_five.end());
    // These are the awkward cases: gap_2 is missing, so gap_3 must not be counted; all_10 lies
    // beyond the ten of its prefix; and "five" has no number at all.
    for (const char* id : {"gap_0", "gap_1", "gap_3", "one_0", "all_10", "five"}) ids.emplace_back(id);
    const auto tree = *raster::parse_svg_tree(drawing_with_ids(ids));

    const struct {
        const char* prefix;
        std::uint32_t count;
    } cases[] = {{"all", 10}, {"late", 1}, {"gap", 2}, {"one", 1}, {"none", 1}, {"five", 5}};
    // Counting starts at 0 and stops at the first missing number, or at ten, so all_10 adds
    // nothing. For "late" number 0 is already missing and "none" has no ids, but both still give
    // 1. A set is therefore never empty, and a missing first glyph shows up as an error when it is
    // looked for.
    for (const auto& c : cases) EXPECT_EQ(el::count_glyphs(tree, c.prefix), c.count) << c.prefix;
}

TEST(Factory, PicksTheRendererByTransform) {
    const parser::Point centre{50, 25};
    // The lambdas capture nothing and so convert to plain function pointers, which lets each row
    // carry its own type check.
    const struct {
        const char* name;
        parser::ClockElement element;
        bool (*is_expected)(const el::ElementRenderer&);
    } cases[] = {
        {"rotate with centre", hand("h", "1", centre),
         [](const el::ElementRenderer& r) { return dynamic_cast<const el::HandRenderer*>(&r) != nullptr; }},
        {"rotate with pivot marker", hand("h", "1", centre, "m1"),
         [](const el::ElementRenderer& r) { return dynamic_cast<const el::HandRenderer*>(&r) != nullptr; }},
        {"rotate about the middle", hand("h", "1"),
         [](const el::ElementRenderer& r) { return dynamic_cast<const el::HandRenderer*>(&r) != nullptr; }},
        {"text", digit("d", "1"),
         [](const el::ElementRenderer& r) { return dynamic_cast<const el::DigitRenderer*>(&r) != nullptr; }},
        {"sprite", sprite("s", "1"),
         [](const el::ElementRenderer& r) { return dynamic_cast<const el::SpriteRenderer*>(&r) != nullptr; }},
        {"sprite with glyphs", glyphs("g", "1", "nothing", parser::Point{1, 2}),
         [](const el::ElementRenderer& r) { return dynamic_cast<const el::GlyphRenderer*>(&r) != nullptr; }},
    };
    for (const auto& c : cases) {
        auto made = el::create_element_renderer(c.element);
        ASSERT_TRUE(made.has_value()) << c.name << ": " << made.error();
        EXPECT_TRUE(c.is_expected(**made)) << c.name;
        // Only elements that rotate ask for the dynamic pipeline, the one whose second group takes
        // the transform. A wrong answer here would have the element drawn with a pipeline that
        // does not match its bind groups.
        EXPECT_EQ((*made)->uses_dynamic_pipeline(), std::holds_alternative<parser::Rotate>(c.element.transform))
            << c.name;
    }
}

TEST(Factory, PassesRefusalsOnUnchanged) {
    // The element names marker m1 but carries no position for it. It is refused on creation, since
    // there would be no place to put the glyphs.
    auto unresolved = el::create_element_renderer(glyphs("g", "1", "dig", std::nullopt));
    ASSERT_FALSE(unresolved.has_value());
    EXPECT_EQ(unresolved.error(), "Marker 'm1' of element 'g' was not resolved");

    // The constructors check the transform again.
    const auto text = digit("d", "1");
    EXPECT_EQ(el::HandRenderer::create(text).error(),
              "HandRenderer requires Rotate transform, got " + parser::debug_string(text.transform));
    const auto rotate = hand("h", "1");
    EXPECT_EQ(el::DigitRenderer::create(rotate).error(),
              "DigitRenderer requires Text transform, got " + parser::debug_string(rotate.transform));
    EXPECT_EQ(el::SpriteRenderer::create(rotate).error(),
              "SpriteRenderer requires Sprite transform, got " + parser::debug_string(rotate.transform));
    // A sprite transform alone is not enough for this renderer; it must also name a glyph set.
    const auto plain_sprite = sprite("s", "1");
    EXPECT_EQ(
        el::GlyphRenderer::create(plain_sprite).error(),
        "GlyphRenderer requires Sprite transform with glyphs, got " + parser::debug_string(plain_sprite.transform));
}

TEST(Factory, MissingGlyphsFailOnlyWhenPrepared) {
    Recording r;
    Pass pass;
    // Creation sees the element and not the drawing, so a set that no drawing contains is accepted
    // at this point.
    auto made = el::create_element_renderer(glyphs("g", "1", "nothing", parser::Point{1, 2}));
    ASSERT_TRUE(made.has_value());
    auto prepared = (*made)->prepare(pass.context(r));
    ASSERT_FALSE(prepared.has_value());
    // The count is at least 1 even for an unknown prefix, so the build looks for number 0 and
    // names exactly that id in the error.
    EXPECT_EQ(prepared.error(), "Element 'nothing_0' not found in SVG");
    EXPECT_EQ(pass.cache.size(), 0u);
}

TEST(ElementRenderers, DrawNothingAndTouchNoGpuObjectBeforePrepare) {
    Recording r;
    std::vector<std::unique_ptr<el::ElementRenderer>> renderers;
    // The elements of a braced list are constant, so the loop copies each one and the move below
    // takes from that copy.
    for (auto element : {hand("hand", "90"), digit("num", "5"), sprite("spr", "3"),
                         glyphs("g", "1", "dig", parser::Point{125, 25}, parser::FadeDuration{300})}) {
        renderers.push_back(*el::create_element_renderer(std::move(element)));
    }
    // The badge has no clock element behind it and is made directly, not by the factory.
    renderers.push_back(std::make_unique<el::BadgeRenderer>());
    for (auto& renderer : renderers) {
        // Two different seconds, so the second update also covers the path of a renderer that has
        // been updated before.
        renderer->update(r.queue, at_second(1));
        renderer->update(r.queue, at_second(2));
        EXPECT_TRUE(r.recorder->events().empty());
        EXPECT_TRUE(r.pass_commands(*renderer).empty());
        // This includes the glyph renderer with a fade of 300 ms: without a preparation it has
        // nothing to fade between.
        EXPECT_FALSE(renderer->needs_frequent_updates());
    }
}

TEST(GlyphSetCache, BuildsEachSetOnceAndKeepsFailuresOut) {
    el::GlyphSetCache cache;
    int builds = 0;
    // Counts its calls, which is how the test tells a cached set from one built again.
    const el::GlyphSetCache::Build build = [&] {
        ++builds;
        return std::expected<std::shared_ptr<const el::GlyphSet>, std::string>(std::make_shared<el::GlyphSet>());
    };
    auto first = cache.get_or_build("a", build);
    auto second = cache.get_or_build("a", build);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ(builds, 1);

    auto failed = cache.get_or_build("b", [] {
        return std::expected<std::shared_ptr<const el::GlyphSet>, std::string>(std::unexpected("no glyphs"));
    });
    EXPECT_EQ(failed.error(), "no glyphs");
    EXPECT_EQ(cache.size(), 1u);
    // The failure under "b" left no entry, so the same key may be tried again and now succeeds.
    // The count goes to 2, one build for each key, as the failing builder did not count.
    EXPECT_TRUE(cache.get_or_build("b", build).has_value());
    EXPECT_EQ(builds, 2);
}

TEST(GlyphSetCache, IsPoisonedByABuildThatThrows) {
    el::GlyphSetCache cache;
    EXPECT_THROW((void)cache.get_or_build("a",
                                          []() -> std::expected<std::shared_ptr<const el::GlyphSet>, std::string> {
                                              // An exception is treated differently from a
                                              // returned error: it passes through to the caller
                                              // and leaves the cache unusable, whereas a returned
                                              // error leaves it as it was.
                                              throw std::runtime_error("out of memory");
                                          }),
                 std::runtime_error);
    // This builder would succeed, so the error that follows can only come from the cache itself.
    auto after = cache.get_or_build("a", [] {
        return std::expected<std::shared_ptr<const el::GlyphSet>, std::string>(std::make_shared<el::GlyphSet>());
    });
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error(), "Glyph set cache is poisoned");
}

TEST(GroupPictureCache, DrawsAPictureOnceWhileItIsShownAndKeepsFailuresOut) {
    Recording r;
    el::GroupPictureCache cache("<svg/>");
    int draws = 0;
    auto draw = [&](const char* label) {
        // The label is captured by value because the returned lambda outlives the parameter; the
        // counter and the recorder are captured by reference and live as long as the test.
        return [&, label]() -> std::expected<rg::TextureBinding, std::string> {
            ++draws;
            rg::TextureBinding binding;
            binding.texture = *r.device.create_texture(
                {label, 4, 4, 1, 1, 1, wgpu::TextureFormat::Rgba8Unorm, wgpu::TextureUsage::TextureBinding});
            return binding;
        };
    };
    // A picture is found by its group and the text shown. No text is a key of its own, different
    // from the text "0".
    auto group = cache.get_or_draw("g", std::nullopt, draw("g"));
    auto again = cache.get_or_draw("g", std::nullopt, draw("g"));
    ASSERT_TRUE(group && again);
    EXPECT_EQ(group->get(), again->get());
    EXPECT_EQ(draws, 1);

    // The text shown and the group each make another picture.
    auto with_text = cache.get_or_draw("g", "0", draw("g 0"));
    auto other_text = cache.get_or_draw("g", "1", draw("g 1"));
    auto other_group = cache.get_or_draw("h", "0", draw("h 0"));
    ASSERT_TRUE(with_text && other_text && other_group);
    EXPECT_EQ((*with_text)->texture.label(), "g 0");
    EXPECT_EQ((*other_text)->texture.label(), "g 1");
    EXPECT_EQ((*other_group)->texture.label(), "h 0");
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(cache.size(), 4u);

    auto failed = cache.get_or_draw("x", std::nullopt, [] {
        return std::expected<rg::TextureBinding, std::string>(std::unexpected("Element 'x' not found in SVG"));
    });
    EXPECT_EQ(failed.error(), "Element 'x' not found in SVG");
    EXPECT_EQ(cache.size(), 4u);

    // A picture nobody shows any more is released, and drawn anew when asked for.
    group->reset();
    // Both variables hold the same picture, so it is released only after the second reset. With
    // the other text gone too, "g" with "0" and "h" with "0" remain, which makes 2.
    again->reset();
    other_text->reset();
    EXPECT_EQ(cache.size(), 2u);
    // The returned picture is not kept, so it is released again at the end of this statement. The
    // draw still counts as the fifth.
    ASSERT_TRUE(cache.get_or_draw("g", std::nullopt, draw("g")).has_value());
    EXPECT_EQ(draws, 5);
}

TEST(GroupPictureCache, AThrowingDrawLeavesItUsable) {
    el::GroupPictureCache cache("<svg/>");
    // Unlike the glyph set cache, this one is not poisoned by an exception. The same key can be
    // drawn afterwards, and no half-made entry counts towards its size.
    EXPECT_THROW((void)cache.get_or_draw("g", std::nullopt,
                                         []() -> std::expected<rg::TextureBinding, std::string> {
                                             throw std::runtime_error("out of memory");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(cache.size(), 0u);
    // A default-made expected holds a value, here an empty binding, so this draw counts as a
    // success. `after` keeps the picture alive for the size check.
    auto after = cache.get_or_draw("g", std::nullopt, [] { return std::expected<rg::TextureBinding, std::string>(); });
    EXPECT_TRUE(after.has_value());
    EXPECT_EQ(cache.size(), 1u);
}

TEST(GroupPictureCache, ACountingDigitLeavesOnlyWhatIsShown) {
    // A digit that shows 0, 1, 2, ... holds one picture at a time: every earlier
    // one is released, and the cache keeps nothing of it for long either (its
    // entry, whose weak reference holds the picture's memory), so that a digit
    // can count for as long as the face is shown.
    el::GroupPictureCache cache("<svg/>");
    // The one strong reference in this test, standing in for the renderer that shows the picture.
    el::GroupPictureCache::Picture shown;
    auto count = [&](int from, int to) {
        for (int value = from; value < to; ++value) {
            // The next picture is fetched while `shown` still holds the previous one, which is
            // released by the assignment. After each step one picture is therefore left.
            shown = *cache.get_or_draw("n", std::to_string(value),
                                       [] { return std::expected<rg::TextureBinding, std::string>(); });
            EXPECT_EQ(cache.size(), 1u) << value;
        }
    };
    // The first hundred values let the cache reach its usual size before the heap is measured, so
    // that memory it keeps for good does not count as growth.
    count(0, 100);
    const std::size_t before = horavelle_test::heap_in_use();
    count(100, 20'100);
    const std::size_t after = horavelle_test::heap_in_use();
    // An entry left behind for each value would hold more than 100 bytes: 2 MB
    // for these 20,000 values. Kept entries are few, whatever the count.
    EXPECT_LT(after, before + 256 * 1024) << "the cache grew by " << after - before << " bytes";
    // The cache holds no strong reference of its own; if it did, the count would be 2 and no
    // picture would be released.
    EXPECT_EQ(shown.use_count(), 1);
}
