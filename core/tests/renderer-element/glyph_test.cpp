// Glyph sets and the glyph renderer: placement and its rounding, sets shared
// within a pass, fade bind groups, and fades timed with an injected clock.

#include "element_support.hpp"

#include "horavelle_core/renderer/svg/element_glyph.hpp"

#include <chrono>
#include <thread>

using namespace element_test;
using namespace std::chrono_literals;

namespace {

// A monotonic clock the test moves by hand.
struct FakeClock {
    // The tests only add to this, never set it back, as befits a monotonic clock. Steps between
    // frames matter, not the value it starts from.
    el::GlyphRenderer::Instant now{std::chrono::seconds(1000)};
    el::GlyphRenderer::Clock clock() {
        // The lambda keeps a pointer to this object and reads `now` afresh at each call, so moving
        // the field is enough to move the renderer's time. The FakeClock must therefore outlive
        // the renderer and stay where it is; the tests declare it before the renderer, which is
        // destroyed first.
        return [this] { return now; };
    }
};

// In drawing units. With the default pass, scale 2 and offset (0, 50), it lands in the window at
// (125 * 2, 25 * 2 + 50) = (250, 100).
const parser::Point marker{125, 25};

// The id labels the renderer's own buffers, while the set names the numbered groups in the drawing
// and the textures made from them. Two renderers can thus differ in id and still ask for one set.
std::unique_ptr<el::GlyphRenderer> make_glyph(std::string id, std::string_view formula, std::string set,
                                              std::optional<parser::FadeDuration> fade = std::nullopt,
                                              el::GlyphRenderer::Clock clock = {}) {
    auto made =
        el::GlyphRenderer::create(glyphs(std::move(id), formula, std::move(set), marker, fade), std::move(clock));
    // The streamed part runs only when the check fails, so error() is not read from a result that
    // holds a renderer.
    EXPECT_TRUE(made.has_value()) << made.error();
    return std::move(*made);
}

}  // namespace

TEST(GlyphPlacement, CentresTheVisibleBoxAndRoundsHalvesAwayFromZero) {
    el::GlyphSet::Entry entry;
    // The layer's size in window pixels. It reaches each expected rectangle as it is, also where
    // the scale is 2: the scale moves the corner and does not stretch the picture again.
    entry.size = {30, 40};
    // `visible` is left, top, right, bottom, whereas `expected` is x, y, width, height. The middle
    // of {10, 20, 30, 40} is thus 20 across, not 25.
    const struct {
        el::RectF visible;
        el::PointF origin, position;
        float center_y, scale;
        el::PointF offset;
        el::GlyphRect expected;
    } cases[] = {
        // The visible middle (20) goes to the marker (50): the layer's corner (5)
        // lands at 35; vertically the set's middle (30) goes to 60: 15 -> 45.
        {{10, 20, 30, 40}, {5, 15}, {50, 60}, 30, 1, {0, 0}, {35, 45, 30, 40}},
        // Scaled by 2 and moved by the fitted rectangle's corner.
        {{10, 20, 30, 40}, {5, 15}, {50, 60}, 30, 2, {100, 50.5f}, {170, 141, 30, 40}},
        // Exactly half a pixel off either way.
        {{0, 0, 0, 0}, {0, 0}, {6.25f, 6.25f}, 0, 2, {0, 0}, {13, 13, 30, 40}},
        {{0, 0, 0, 0}, {0, 0}, {-6.25f, -6.25f}, 0, 2, {0, 0}, {-13, -13, 30, 40}},
        {{0, 0, 0, 0}, {0, 0}, {6.2f, 0}, 0, 2, {0, 0}, {12, 0, 30, 40}},
        // Nothing sensible comes out as 0 or the nearest end of the range.
        {{0, 0, 0, 0}, {0, 0}, {std::nanf(""), 3e9f}, 0, 1, {0, 0}, {0, 2'147'483'647, 30, 40}},
    };
    for (const auto& c : cases) {
        entry.visible = c.visible;
        entry.origin = c.origin;
        // The corner is (position - middle + origin) * scale + offset, then rounded. In the second
        // case x is (50 - 20 + 5) * 2 + 100 = 170 and y is (60 - 30 + 15) * 2 + 50.5 = 140.5,
        // which becomes 141. Further down, 12.5 gives 13, -12.5 gives -13 and 12.4 gives 12; NaN
        // becomes 0 and 3e9 stops at the largest 32-bit integer.
        EXPECT_EQ(el::place_glyph(entry, c.position, c.center_y, c.scale, c.offset), c.expected)
            << c.position.x << ", " << c.position.y;
    }
}

TEST(GlyphQuads, CoverTheRectangleInClipSpace) {
    // Four vertices of x, y, z, u, v, starting at the bottom left. The left edge is 100 / 400 * 2
    // - 1 = -0.5 and the top is 1 - 75 / 300 * 2 = 0.5, because clip space points up while window
    // pixels count down. For the same reason v is 1 at the bottom.
    const auto q = floats_of(el::window_quad_bytes(el::GlyphRect{100, 75, 200, 150}, PixelSize{400, 300}));
    EXPECT_EQ(q, (std::vector<float>{-0.5f, -0.5f, 0, 0, 1, 0.5f,  -0.5f, 0, 1, 1,
                                     0.5f,  0.5f,  0, 1, 0, -0.5f, 0.5f,  0, 0, 0}));
    // Both rectangles come first as x, y, width, height, then the progress at index 8. Three zeros
    // fill the block up to 12 floats, the 48 bytes of the uniform buffer.
    const auto u = floats_of(el::fade_uniform_bytes({1, 2, 3, 4}, {-5, 6, 7, 8}, 0.25f));
    EXPECT_EQ(u, (std::vector<float>{1, 2, 3, 4, -5, 6, 7, 8, 0.25f, 0, 0, 0}));
}

TEST(FadeProgress, RisesFromZeroToOne) {
    const struct {
        std::chrono::nanoseconds elapsed, duration;
        float progress;
    } cases[] = {{0ms, 300ms, 0},   {150ms, 300ms, 0.5f}, {300ms, 300ms, 1},
                 {450ms, 300ms, 1}, {0ms, 0ms, 1},        {2500ms, 5s, 0.5f}};
    // Progress is elapsed over duration, held at 1 from there on: 450 / 300 would be 1.5. A
    // duration of zero gives 1 rather than a division of zero by zero.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(el::fade_progress(c.elapsed, c.duration), c.progress);
}

TEST(GlyphSet, IsBuiltOncePerPassAndSharedByItsElements) {
    Recording r;
    Pass pass;
    auto first = make_glyph("g1", "0", "dig");
    auto second = make_glyph("g2", "0", "dig");
    ASSERT_TRUE(first->prepare(pass.context(r)).has_value());
    ASSERT_TRUE(second->prepare(pass.context(r)).has_value());
    // Comparing addresses shows that the set itself is shared and not merely an equal one built
    // twice.
    EXPECT_EQ(first->set().get(), second->set().get());
    EXPECT_EQ(pass.cache.size(), 1u);
    EXPECT_EQ(r.labels(wgpu::EventKind::CreateTexture),
              (std::vector<std::string>{"Glyph dig 0 Texture", "Glyph dig 1 Texture", "Glyph dig 2 Texture"}));
    // The textures belong to the set, but each renderer makes its own quad for every glyph, since
    // where a glyph lands depends on the element's marker.
    EXPECT_EQ(r.events(wgpu::EventKind::CreateBuffer, "g1 Glyph 0 Vertices").size(), 1u);
    EXPECT_EQ(r.events(wgpu::EventKind::CreateBuffer, "g2 Glyph 2 Vertices").size(), 1u);

    // A new pass builds the set anew.
    Pass next;
    // The cache lives in the pass, so this one starts empty. The second renderer still holds the
    // earlier set through its shared pointer, which keeps that set alive for the comparison below.
    ASSERT_TRUE(first->prepare(next.context(r)).has_value());
    EXPECT_NE(first->set().get(), second->set().get());
}

TEST(GlyphSet, HasAFadeBindGroupForEveryPair) {
    Recording r;
    Pass pass;
    for (const auto& [name, n] : {std::pair{"dig", 3u}, std::pair{"ten", 10u}}) {
        // Both sets are built in the same pass with the same recorder. Without the clear, the bind
        // groups of the first set would be counted among those of the second.
        r.recorder->clear();
        auto renderer = make_glyph("g", "0", name);
        ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
        std::vector<std::string> expected;
        // Groups are made row by row, so the fade from i to j sits at index i * n + j. In a set of
        // three, 1 to 2 is at index 5. Keeping this order matters, as a lookup by index would
        // otherwise blend the wrong pair without any error.
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t j = 0; j < n; ++j) expected.push_back(fmt::format("{} Fade {} to {}", name, i, j));
        std::vector<std::string> made;
        // The spaces on both sides of the word pick out the pair groups. A renderer's own group,
        // labelled like 'g Fade', ends there and does not match.
        for (const auto& e : r.recorder->events_of(wgpu::EventKind::CreateBindGroup))
            if (e.label.find(" Fade ") != std::string::npos) made.push_back(e.label);
        EXPECT_EQ(made, expected);
        // The square includes each glyph paired with itself, so 3 glyphs make 9 groups and 10 make
        // 100.
        EXPECT_EQ(renderer->set()->fade_bind_groups.size(), std::size_t{n} * n);
        EXPECT_EQ(renderer->set()->fade_bind_groups[1].layout().label(), "Fade Digits Layout");
    }
}

TEST(GlyphSet, GlyphsAreCentredOnTheMarkerEachByItsOwnWidth) {
    Recording r;
    Pass pass;  // scale 2, the fitted 400 x 200 at (0, 50) in the 400 x 300 window
    auto renderer = make_glyph("g", "0", "dig");
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    const auto& set = *renderer->set();
    EXPECT_EQ(set.scale, 2.0f);
    EXPECT_EQ(set.offset.x, 0.0f);
    EXPECT_EQ(set.offset.y, 50.0f);
    ASSERT_EQ(set.entries.size(), 3u);
    // The tallest glyph spans 60..80, so the set's middle is 70.
    EXPECT_NEAR(set.center_y, 70.0f, 0.6f);
    const float marker_x = marker.x * 2, marker_y = marker.y * 2 + 50;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& e = set.entries[i];
        const auto& rect = renderer->rects()[i];
        // This ties the renderer to place_glyph; the checks after it work back from the rectangle
        // to the marker, so they would also notice a mistake inside place_glyph.
        EXPECT_EQ(rect, el::place_glyph(e, {marker.x, marker.y}, set.center_y, set.scale, set.offset));
        EXPECT_EQ(rect.width, e.size.width);
        // Where the glyph's visible middle and the set's middle land in the window.
        const float visible_middle_x = rect.x + ((e.visible.left + e.visible.right) / 2 - e.origin.x) * 2;
        // Vertically the middle of the whole set is used, not the glyph's own, so glyphs of
        // unequal height keep their position relative to each other when one replaces another.
        const float set_middle_y = rect.y + (set.center_y - e.origin.y) * 2;
        // Rounding to whole pixels shifts the picture by up to half a pixel; the further 0.01
        // leaves room for float error.
        EXPECT_NEAR(visible_middle_x, marker_x, 0.51f) << i;
        EXPECT_NEAR(set_middle_y, marker_y, 0.51f) << i;
    }
    // The narrow glyph 0 (4 wide) and the wide glyph 1 (12 wide) differ in width.
    EXPECT_LT(set.entries[0].visible.right - set.entries[0].visible.left,
              set.entries[1].visible.right - set.entries[1].visible.left);

    const auto quads = r.events(wgpu::EventKind::CreateBuffer, "g Glyph 1 Vertices");
    ASSERT_EQ(quads.size(), 1u);
    // 80 bytes are 4 vertices of 5 floats of 4 bytes. The usage is vertex data alone, with no copy
    // target, as this quad is not rewritten after it is made.
    EXPECT_EQ(quads[0].text, "create_buffer 'g Glyph 1 Vertices' size=80 usage=0x20");
    const auto expected = el::window_quad_bytes(renderer->rects()[1], pass.window);
    EXPECT_EQ(quads[0].data, std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST(GlyphRenderer, ShowsTheValueClampedToTheSet) {
    Recording r;
    Pass pass;
    const struct {
        const char* set;
        const char* formula;
        std::uint32_t shown;
    } cases[] = {{"ten", "12", 9}, {"ten", "-4", 0}, {"ten", "7.9", 7}, {"dig", "5", 2}};
    for (const auto& c : cases) {
        // The pass is kept over all cases, so the later "ten" cases take their set from the cache
        // and only the quads are made again.
        auto renderer = make_glyph("g", c.formula, c.set);
        ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
        EXPECT_TRUE(r.pass_commands(*renderer).empty());  // nothing shown before the first update
        renderer->update(r.queue, at_second(0));
        // The value loses its fraction and is held between 0 and the last index: 7.9 shows glyph
        // 7, -4 shows 0, and 5 in the set of three shows 2.
        EXPECT_EQ(renderer->current(), c.shown) << c.formula;
        EXPECT_EQ(r.pass_commands(*renderer),
                  (std::vector<std::string>{
                      fmt::format("set_vertex_buffer 0 'g Glyph {} Vertices' offset=0 size=80", c.shown),
                      "set_bind_group 0 'texture_bind_group' offsets=[]",
                      "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
                  }));
    }
}

TEST(GlyphRenderer, WithoutAFadeSwitchesAtOnce) {
    Recording r;
    Pass pass;
    auto renderer = make_glyph("g", "$second", "dig");
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    EXPECT_FALSE(renderer->has_fade_resources());
    renderer->update(r.queue, at_second(0));
    // The value moves from 0 to 1 here. With no duration given there is nothing to blend, so the
    // new glyph is current straight away and no extra frames are asked for.
    renderer->update(r.queue, at_second(1));
    EXPECT_EQ(renderer->current(), 1u);
    EXPECT_FALSE(renderer->fading().has_value());
    EXPECT_FALSE(renderer->needs_frequent_updates());
}

TEST(GlyphRenderer, FadesForItsDurationOnTheMonotonicClock) {
    Recording r;
    Pass pass;
    FakeClock clock;
    auto renderer = make_glyph("g", "$second", "dig", parser::FadeDuration{300}, clock.clock());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    ASSERT_TRUE(renderer->has_fade_resources());
    // Usage 0x28 is that of a static glyph quad, 0x20, plus 0x08, which allows copying into the
    // buffer. The fade quad needs it because it is written anew in each frame of a fade.
    EXPECT_EQ(r.events(wgpu::EventKind::CreateBuffer, "g Fade Vertices")[0].text,
              "create_buffer 'g Fade Vertices' size=80 usage=0x28");
    EXPECT_EQ(r.events(wgpu::EventKind::CreateBuffer, "g Fade Uniform")[0].text,
              "create_buffer 'g Fade Uniform' size=48 usage=0x48");
    EXPECT_EQ(r.events(wgpu::EventKind::CreateBindGroup, "g Fade").size(), 1u);

    // The first update never fades.
    renderer->update(r.queue, at_second(0));
    EXPECT_FALSE(renderer->needs_frequent_updates());

    const auto& rects = renderer->rects();
    // The advances add up: counted from the change, the frames come at 0, 150, 299, 300 and 1300
    // ms. The first 10 ms pass before the change is seen and do not count, so that frame has
    // progress 0 and not 10 / 300.
    const struct {
        std::chrono::milliseconds advance;
        std::uint32_t second;
        bool fading;
        float progress;  // of the uniform written, when fading
    } frames[] = {
        {10ms, 1, true, 0.0f},                               // 0 -> 1 starts a fade
        {150ms, 1, true, 0.5f},                              //
        {149ms, 1, true, 299.0f / 300}, {1ms, 1, false, 0},  // 300 ms after the change it is over
        {1000ms, 1, false, 0},
    };
    for (const auto& f : frames) {
        // Only the injected clock moves between frames of the same second. Progress that came from
        // the time of day would stand still here.
        clock.now += f.advance;
        r.recorder->clear();
        renderer->update(r.queue, at_second(f.second));
        // The update that finds the 300 ms used up already reports that no more frequent frames
        // are needed; no further frame is spent on ending the fade.
        EXPECT_EQ(renderer->needs_frequent_updates(), f.fading) << f.advance.count();
        const auto uniforms = r.events(wgpu::EventKind::WriteBuffer, "g Fade Uniform");
        const auto quads = r.events(wgpu::EventKind::WriteBuffer, "g Fade Vertices");
        if (!f.fading) {
            EXPECT_TRUE(uniforms.empty() && quads.empty());
            continue;
        }
        ASSERT_EQ(uniforms.size(), 1u);
        const auto expected = el::fade_uniform_bytes(rects[0], rects[1], f.progress);
        const auto got = floats_of(uniforms[0].data);
        const auto want = floats_of(expected);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
        // The fade quad holds both glyphs.
        const auto both = el::window_quad_bytes(
            static_cast<float>(std::min(rects[0].x, rects[1].x)), static_cast<float>(std::min(rects[0].y, rects[1].y)),
            static_cast<float>(
                std::max(rects[0].x + std::int32_t(rects[0].width), rects[1].x + std::int32_t(rects[1].width))),
            static_cast<float>(
                std::max(rects[0].y + std::int32_t(rects[0].height), rects[1].y + std::int32_t(rects[1].height))),
            pass.window);
        // `both` runs from the smaller left and top to the larger right and bottom. The widths are
        // made signed before they are added, because x can be negative and unsigned arithmetic
        // would wrap.
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].data, std::vector<std::uint8_t>(both.begin(), both.end()));
    }
}

TEST(GlyphRenderer, AChangeDuringAFadeStartsANewOneAndAResizeEndsIt) {
    Recording r;
    Pass pass;
    FakeClock clock;
    auto renderer = make_glyph("g", "$second", "dig", parser::FadeDuration{300}, clock.clock());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    renderer->update(r.queue, at_second(0));
    clock.now += 100ms;
    renderer->update(r.queue, at_second(1));
    const auto first_start = clock.now;
    clock.now += 100ms;
    // Only 100 of the 300 ms have passed, so the fade from 0 to 1 is a third done when the value
    // changes again.
    renderer->update(r.queue, at_second(2));
    ASSERT_TRUE(renderer->fading().has_value());
    // The new fade begins at 1, the glyph the broken-off fade was heading for, and not at 0 or at
    // a mixture. Its start is the moment of this change, so its progress begins at 0 again.
    EXPECT_EQ(renderer->fading()->from, 1u);
    EXPECT_EQ(renderer->fading()->start, first_start + 100ms);

    // While fading, the renderer switches the pipeline and draws one quad with two groups: the
    // texture pair of the set, and its own uniform with a dynamic offset of 0.
    EXPECT_EQ(r.pass_commands(*renderer),
              (std::vector<std::string>{
                  "set_pipeline 'Fade Pipeline'",
                  "set_vertex_buffer 0 'g Fade Vertices' offset=0 size=80",
                  "set_bind_group 0 'dig Fade 1 to 2' offsets=[]",
                  "set_bind_group 1 'g Fade' offsets=[0]",
                  "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
              }));

    // Prepared again (a resize): the fade ends, the glyph shown stays.
    Pass resized{std::string(FACE_SVG), {800, 600}, {800, 600}};
    ASSERT_TRUE(renderer->prepare(resized.context(r)).has_value());
    EXPECT_FALSE(renderer->needs_frequent_updates());
    EXPECT_EQ(renderer->current(), 2u);
    // No update has run since the second prepare, so the glyph shown must come from what the
    // renderer remembered. The first command is the plain quad, without the switch to the fade
    // pipeline.
    EXPECT_EQ(r.pass_commands(*renderer)[0], "set_vertex_buffer 0 'g Glyph 2 Vertices' offset=0 size=80");
}

TEST(GlyphRenderer, AFadeOfNoLengthIsOverAtOnce) {
    Recording r;
    Pass pass;
    FakeClock clock;
    auto renderer = make_glyph("g", "$second", "dig", parser::FadeDuration{0}, clock.clock());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    renderer->update(r.queue, at_second(0));
    r.recorder->clear();
    renderer->update(r.queue, at_second(1));
    const auto uniforms = r.events(wgpu::EventKind::WriteBuffer, "g Fade Uniform");
    ASSERT_EQ(uniforms.size(), 1u);
    // Index 8 is the progress. A zero duration still writes one fade frame, but with progress 1,
    // so it already shows the new glyph in full.
    EXPECT_EQ(floats_of(uniforms[0].data)[8], 1.0f);
    // The clock has not moved, yet this update ends the fade, since zero elapsed time already
    // reaches a duration of zero.
    renderer->update(r.queue, at_second(1));
    EXPECT_FALSE(renderer->needs_frequent_updates());
}

TEST(GlyphRenderer, AFailedBuildLeavesTheCacheAndTheRendererAsTheyWere) {
    Recording r;
    Pass pass;
    auto renderer = make_glyph("g", "0", "dig");
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    renderer->update(r.queue, at_second(0));

    // The first group is fine and the second id is a plain rectangle, so the build fails halfway.
    // A set with one finished glyph must reach neither the cache nor the renderer.
    Pass broken{
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><g id="dig_0"><rect width="4" height="4"/></g><rect id="dig_1" width="4" height="4"/></svg>)"};
    auto failed = renderer->prepare(broken.context(r));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "Element 'dig_1' must be a group <g>");
    EXPECT_EQ(broken.cache.size(), 0u);
    EXPECT_EQ(renderer->set()->entries.size(), 3u);
    // Three commands are the plain glyph draw, made with the set and quads of the earlier pass.
    EXPECT_EQ(r.pass_commands(*renderer).size(), 3u);
}

TEST(GlyphSet, TwoThreadsAskingAtOnceBuildItOnce) {
    Recording r;
    Pass pass;
    auto first = make_glyph("g1", "0", "ten");
    auto second = make_glyph("g2", "0", "ten");
    std::expected<void, std::string> first_result, second_result;
    {
        // Each thread writes a result of its own, and a jthread joins when it goes out of scope.
        // The closing brace thus guarantees that both have finished before the results are read.
        std::jthread a([&] { first_result = first->prepare(pass.context(r)); });
        std::jthread b([&] { second_result = second->prepare(pass.context(r)); });
    }
    ASSERT_TRUE(first_result.has_value() && second_result.has_value());
    EXPECT_EQ(first->set().get(), second->set().get());
    // Ten textures and not twenty: whichever thread comes second gets the set of the first instead
    // of building one beside it.
    EXPECT_EQ(r.recorder->events_of(wgpu::EventKind::CreateTexture).size(), 10u);
}
