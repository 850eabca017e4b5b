// Digits and sprites: whole values with clamping, redrawing only on change (a
// digit's new values drawn by jobs that the tests run), and the errors of a
// preparation.

#include "element_support.hpp"

#include "horavelle_core/renderer/svg/element_digit.hpp"
#include "horavelle_core/renderer/svg/element_sprite.hpp"
#include "support/log_capture.hpp"

using namespace element_test;

// The last case is the largest 32-bit value, written out without grouping.
TEST(DigitText, HoldsDigitsOnly) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {42, "42"}, {4'294'967'295u, "4294967295"}};
    for (const auto& c : cases) EXPECT_EQ(el::digit_text(c.value), c.text);
}

namespace {

// Updates every digit, lets the jobs they start draw, and updates them again:
// the frame after the pictures are ready.
void settle(std::vector<el::DigitRenderer*> digits, HeldJobs& held, wgpu::Queue& queue, TimeOfDay time) {
    // This round starts a job for each value that has no picture yet. A finished picture is not
    // shown by itself: the second round of updates is needed to take it over.
    for (auto* d : digits) d->update(queue, time);
    held.run_all();
    for (auto* d : digits) d->update(queue, time);
}

}  // namespace

// Fractions are cut off, so 7.9 shows 7. Negative values become 0, and values above the 32-bit
// range stop at its maximum. A colour counts as 0 and true as 1.
TEST(DigitRenderer, ShowsTheWholeValue) {
    Recording r;
    Pass pass;
    HeldJobs held;
    const struct {
        const char* formula;
        std::uint32_t shown;
    } cases[] = {{"7.9", 7}, {"-2", 0}, {"12", 12}, {"5000000000", 4'294'967'295u}, {"#ff0000", 0}, {"true", 1}};
    for (const auto& c : cases) {
        auto renderer = *el::DigitRenderer::create(digit("num", c.formula), held.runner());
        // Before the preparation nothing is shown. The preparation itself draws the picture of 0
        // whatever the formula says, without a job, so there is something to draw from the first
        // frame on.
        EXPECT_EQ(renderer->shown(), std::nullopt);
        ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value()) << c.formula;
        EXPECT_EQ(renderer->shown(), 0u);
        settle({renderer.get()}, held, r.queue, at_second(0));
        EXPECT_EQ(renderer->shown(), c.shown) << c.formula;
    }
}

TEST(DigitRenderer, DrawsANewTextureOnlyWhenTheValueChanges) {
    Recording r;
    Pass pass;
    HeldJobs held;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    // Counts all textures made so far, not those still alive.
    auto textures = [&] { return r.events(wgpu::EventKind::CreateTexture, "num Texture").size(); };
    EXPECT_EQ(textures(), 1u);
    // Second 0 costs no texture, because the preparation already drew 0. A repeated second leaves
    // the count as it is: 9 and 10 cost one texture each.
    const struct {
        std::uint32_t second;
        std::size_t textures;
    } frames[] = {{0, 1}, {9, 2}, {9, 2}, {10, 3}, {10, 3}};
    for (const auto& f : frames) {
        settle({renderer.get()}, held, r.queue, at_second(f.second));
        EXPECT_EQ(textures(), f.textures) << f.second;
        EXPECT_EQ(renderer->shown(), f.second);
    }
    EXPECT_EQ(r.events(wgpu::EventKind::CreateTexture, "num Texture").back().text,
              "create_texture 'num Texture' 400x200 Rgba8Unorm usage=0x6");
    // Two commands where the badge has three: a digit sets no vertex buffer of its own.
    EXPECT_EQ(r.pass_commands(*renderer),
              (std::vector<std::string>{
                  "set_bind_group 0 'texture_bind_group' offsets=[]",
                  "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
              }));
}

TEST(DigitRenderer, KeepsShowingTheLastPictureWhileTheNewValueIsDrawn) {
    Recording r;
    Pass pass;
    HeldJobs held;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    // Kept so that the test can tell by identity, and not just by the value, that the picture has
    // not been replaced.
    const auto zero = renderer->picture();

    // This update finds a new value and hands its drawing to the runner. HeldJobs keeps the job
    // until the test runs it, which stands in for a slow drawing.
    renderer->update(r.queue, at_second(5));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(renderer->drawing(), 5u);
    // Frames go on with the picture of 0 while the job has not ended.
    for (int frame = 0; frame < 3; ++frame) {
        renderer->update(r.queue, at_second(5));
        EXPECT_EQ(renderer->shown(), 0u);
        EXPECT_EQ(renderer->picture(), zero);
        EXPECT_FALSE(renderer->result_waiting());
        EXPECT_EQ(r.pass_commands(*renderer).size(), 2u);
    }
    // Updates with the value already being drawn must not queue further jobs, or a slow drawing
    // would pile them up, one for each frame.
    EXPECT_EQ(held.size(), 1u);

    held.run_one();
    // The job has ended and its picture lies ready, but the renderer changes what it shows only
    // inside an update.
    EXPECT_TRUE(renderer->result_waiting());
    EXPECT_EQ(renderer->picture(), zero);  // taken by the next update only
    renderer->update(r.queue, at_second(5));
    EXPECT_FALSE(renderer->result_waiting());
    EXPECT_EQ(renderer->shown(), 5u);
    EXPECT_EQ(renderer->drawing(), std::nullopt);
    ASSERT_TRUE(renderer->picture());
    EXPECT_NE(renderer->picture(), zero);
    EXPECT_EQ(held.size(), 0u);
}

// A renderer has at most one job. Values that arrive in the meantime are not queued: when the job
// ends, the next one is chosen from the time of that update. Here 1 is drawn, 2 is skipped and 3
// follows.
TEST(DigitRenderer, AValueThatComesAndGoesWhileAJobRunsIsNeverDrawn) {
    Recording r;
    Pass pass;
    HeldJobs held;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    auto textures = [&] { return r.events(wgpu::EventKind::CreateTexture, "num Texture").size(); };

    renderer->update(r.queue, at_second(1));
    renderer->update(r.queue, at_second(2));
    renderer->update(r.queue, at_second(3));
    // One job at a time: still the one for 1.
    EXPECT_EQ(held.size(), 1u);
    EXPECT_EQ(renderer->drawing(), 1u);

    held.run_one();
    // This one update does two things in order: it takes the finished picture of 1, and then
    // starts a job because 1 is not the value of now.
    renderer->update(r.queue, at_second(3));
    // 1 is shown, and the one job started now draws the value of now, not 2.
    EXPECT_EQ(renderer->shown(), 1u);
    EXPECT_EQ(renderer->drawing(), 3u);
    EXPECT_EQ(held.size(), 1u);

    held.run_one();
    renderer->update(r.queue, at_second(3));
    EXPECT_EQ(renderer->shown(), 3u);
    EXPECT_EQ(renderer->drawing(), std::nullopt);
    EXPECT_EQ(textures(), 3u);  // 0, 1 and 3
}

TEST(DigitRenderer, AJobWithoutAPictureKeepsTheLastOneAndTheValueIsTriedAtTheNextUpdate) {
    Recording r;
    Pass pass;
    HeldJobs held;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    const auto zero = renderer->picture();

    renderer->update(r.queue, at_second(4));
    held.drop_all();  // ends without an answer, as a job that fails does
    // A job that ends without a picture also counts as a result, so that the renderer can stop
    // waiting for it. Otherwise drawing() would stay at 4 and no further job could start.
    EXPECT_TRUE(renderer->result_waiting());
    // Takes note of the failure. The old picture stays, and nothing new is started in this update,
    // so a value that keeps failing does not begin a new job in the very update that learns of the
    // last failure.
    renderer->update(r.queue, at_second(4));
    EXPECT_EQ(renderer->shown(), 0u);
    EXPECT_EQ(renderer->picture(), zero);
    // Not again in the frame that learnt of the failure...
    EXPECT_EQ(renderer->drawing(), std::nullopt);
    EXPECT_EQ(held.size(), 0u);
    // ...but at the next update.
    settle({renderer.get()}, held, r.queue, at_second(4));
    EXPECT_EQ(renderer->shown(), 4u);
}

// The first id does not exist and the second is an element of another kind than a group. The
// message must come through as it is, without a prefix, unlike the sprite's.
TEST(DigitRenderer, PrepareErrorsComeBackUnchanged) {
    Recording r;
    Pass pass;
    auto missing = *el::DigitRenderer::create(digit("nothing", "1"));
    EXPECT_EQ(missing->prepare(pass.context(r)).error(), "Element 'nothing' not found in SVG");
    auto plain = *el::DigitRenderer::create(digit("plain", "1"));
    EXPECT_EQ(plain->prepare(pass.context(r)).error(), "Element 'plain' must be a group <g>");
    EXPECT_EQ(plain->shown(), std::nullopt);
    // A failure is not kept: the next digit of the group fails alike.
    auto again = *el::DigitRenderer::create(digit("plain", "1"));
    EXPECT_EQ(again->prepare(pass.context(r)).error(), "Element 'plain' must be a group <g>");
    // None of the failed preparations may leave an entry among the shared pictures of the pass.
    EXPECT_EQ(pass.pictures->size(), 0u);
}

// Pictures are shared through the pass by group and value, and live only as long as some digit
// shows them. Three digits follow the seconds while a fourth stays at 7, so the table can tell a
// shared picture from one drawn again.
TEST(DigitRenderer, DigitsOfOneGroupShareThePictureOfEachValue) {
    Recording r;
    Pass pass;
    HeldJobs held;
    std::vector<std::unique_ptr<el::DigitRenderer>> counting;
    for (int i = 0; i < 3; ++i) counting.push_back(*el::DigitRenderer::create(digit("num", "$second"), held.runner()));
    auto seven = *el::DigitRenderer::create(digit("num", "7"), held.runner());
    for (auto& d : counting) ASSERT_TRUE(d->prepare(pass.context(r)).has_value());
    ASSERT_TRUE(seven->prepare(pass.context(r)).has_value());
    auto textures = [&] { return r.events(wgpu::EventKind::CreateTexture, "num Texture").size(); };
    // Four preparations of the same group need the picture of 0 only once.
    EXPECT_EQ(textures(), 1u);
    EXPECT_EQ(pass.pictures->size(), 1u);

    // The first count of 3 is the picture of 0 from the preparation plus those of 3 and 7. In the
    // second frame nothing is drawn, since 7 is still held by the fourth digit. The third frame
    // brings the total to 4.
    const struct {
        std::uint32_t second;
        std::size_t textures;  // made so far
        std::size_t shown;     // pictures some digit shows
    } frames[] = {
        {3, 3, 2},  // 3 drawn once for three digits, 7 once; nobody shows 0 any more
        {7, 3, 1},  // the counting digits take the picture of 7 that the fourth shows
        {3, 4, 2},  // 3 was released when nobody showed it: drawn anew
        {3, 4, 2},
    };
    std::vector<el::DigitRenderer*> digits{seven.get()};
    for (auto& d : counting) digits.push_back(d.get());
    for (const auto& f : frames) {
        settle(digits, held, r.queue, at_second(f.second));
        EXPECT_EQ(textures(), f.textures) << f.second;
        EXPECT_EQ(pass.pictures->size(), f.shown) << f.second;
        for (auto& d : counting) {
            EXPECT_EQ(d->shown(), f.second);
            EXPECT_EQ(d->picture(), counting[0]->picture());
        }
        // The counting digits hold the same picture as the fourth only when both show 7. Equal
        // pictures for other values would mean that sharing ignores the value.
        EXPECT_EQ(counting[0]->picture() == seven->picture(), f.second == 7) << f.second;
    }
}

// A new preparation moves the renderer to the pictures of the new pass. It was the only one
// holding the picture of 5 in the first pass, so that pass ends up with none.
TEST(DigitRenderer, APassOfItsOwnDrawsAgainAndReleasesThePicturesOfTheLast) {
    Recording r;
    Pass first;
    HeldJobs held;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    ASSERT_TRUE(renderer->prepare(first.context(r)).has_value());
    settle({renderer.get()}, held, r.queue, at_second(5));
    EXPECT_EQ(first.pictures->size(), 1u);

    // A resize: the same face at another size, drawn from the new pass's text.
    Pass second{std::string(FACE_SVG), {800, 600}, {800, 600}};
    ASSERT_TRUE(renderer->prepare(second.context(r)).has_value());
    EXPECT_EQ(first.pictures->size(), 0u);
    settle({renderer.get()}, held, r.queue, at_second(5));
    EXPECT_EQ(second.pictures->size(), 1u);
    // The box doubled from 400 to 800, and the digit's texture with it, from 400x200 to 800x400. A
    // picture kept from the first pass would have the old size.
    EXPECT_EQ(r.events(wgpu::EventKind::CreateTexture, "num Texture").back().text,
              "create_texture 'num Texture' 800x400 Rgba8Unorm usage=0x6");
}

// A job started before a resize would deliver a picture of the old size. The new preparation
// therefore forgets it, and the value is drawn again for the new pass.
TEST(DigitRenderer, APassOfItsOwnAbandonsTheJobOfTheLast) {
    Recording r;
    Pass first;
    HeldJobs held;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    ASSERT_TRUE(renderer->prepare(first.context(r)).has_value());
    renderer->update(r.queue, at_second(5));
    ASSERT_EQ(renderer->drawing(), 5u);

    Pass second{std::string(FACE_SVG), {800, 600}, {800, 600}};
    ASSERT_TRUE(renderer->prepare(second.context(r)).has_value());
    // With the old job forgotten, the renderer is free to start another one at its next update.
    EXPECT_EQ(renderer->drawing(), std::nullopt);
    const auto zero = renderer->picture();
    held.run_all();  // draws 5 at the first pass's size, for nobody
    // The late picture reaches neither the renderer nor the pictures of the first pass, although
    // the job itself still ran to its end.
    EXPECT_FALSE(renderer->result_waiting());
    EXPECT_EQ(first.pictures->size(), 0u);

    renderer->update(r.queue, at_second(5));
    // After this update the digit still shows the new pass's 0. The job for 5 that it started is a
    // new one, and its texture is checked below to have the new size.
    EXPECT_EQ(renderer->picture(), zero);
    EXPECT_EQ(renderer->drawing(), 5u);
    held.run_all();
    renderer->update(r.queue, at_second(5));
    EXPECT_EQ(renderer->shown(), 5u);
    EXPECT_EQ(r.events(wgpu::EventKind::CreateTexture, "num Texture").back().text,
              "create_texture 'num Texture' 800x400 Rgba8Unorm usage=0x6");
}

// The index is the whole part of the value, held between 0 and the last picture. The group spr has
// 5 pictures, so 7 gives index 4, and gap has 2, so 3 gives index 1. Fractions are cut, and
// negative values and colours give 0.
TEST(SpriteRenderer, PicksAPictureClampedToTheLast) {
    Recording r;
    Pass pass;
    const struct {
        const char* id;
        const char* formula;
        std::size_t textures;
        std::uint32_t index;
    } cases[] = {
        {"spr", "7", 5, 4},       {"spr", "-1", 5, 0}, {"spr", "2.5", 5, 2},
        {"spr", "#ffffff", 5, 0}, {"gap", "3", 2, 1},  {"gap", "0", 2, 0},
    };
    for (const auto& c : cases) {
        auto renderer = *el::SpriteRenderer::create(sprite(c.id, c.formula));
        ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value()) << c.id;
        EXPECT_EQ(renderer->texture_count(), c.textures) << c.id;
        renderer->update(r.queue, at_second(0));
        EXPECT_EQ(renderer->index(), c.index) << c.id << " " << c.formula;
    }
}

// A sprite makes all its pictures during the preparation, unlike a digit, which draws a value when
// it first comes up. The capture has to exist before the preparation, whose lines it collects.
TEST(SpriteRenderer, RasterisesEveryPictureOnceAndLogsIt) {
    horavelle_test::LogCapture log;
    Recording r;
    Pass pass;
    auto renderer = *el::SpriteRenderer::create(sprite("spr", "$second"));
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    EXPECT_EQ(r.labels(wgpu::EventKind::CreateTexture),
              (std::vector<std::string>{"spr Sprite 0 Texture", "spr Sprite 1 Texture", "spr Sprite 2 Texture",
                                        "spr Sprite 3 Texture", "spr Sprite 4 Texture"}));
    std::vector<std::string> sprite_lines;
    for (const auto& m : log.messages()) {
        // Other parts may log during the preparation too, so only lines of the sprite's own target
        // are compared.
        if (m.target != "horavelle_core::renderer::svg::element::sprite") continue;
        EXPECT_EQ(m.level, horavelle_platform::log::Level::Debug);
        sprite_lines.push_back(m.message);
    }
    EXPECT_EQ(sprite_lines,
              (std::vector<std::string>{
                  "Preparing sprite textures for element 'spr'...", "  Rendering sprite texture for digit 0",
                  "  Rendering sprite texture for digit 1", "  Rendering sprite texture for digit 2",
                  "  Rendering sprite texture for digit 3", "  Rendering sprite texture for digit 4",
                  "  All sprite textures created successfully"}));

    // From here on only updates are recorded. Going through seconds 0, 3 and 9 just changes which
    // picture is chosen, so the GPU sees no new texture and no upload.
    r.recorder->clear();
    for (std::uint32_t s : {0u, 3u, 9u}) renderer->update(r.queue, at_second(s));
    EXPECT_TRUE(r.recorder->events().empty());
    EXPECT_EQ(r.pass_commands(*renderer).size(), 2u);
}

// Three sprites of one group need its 5 textures once, and the other group adds 2, which makes 7
// in all. The index stays each sprite's own: at second 1 the first shows picture 1, while the one
// with the formula 9 is held at the last, 4.
TEST(SpriteRenderer, SpritesOfOneGroupShareTheirPictures) {
    horavelle_test::LogCapture log;
    Recording r;
    Pass pass;
    std::vector<std::unique_ptr<el::SpriteRenderer>> sprites;
    for (const char* formula : {"$second", "1", "9"}) sprites.push_back(*el::SpriteRenderer::create(sprite("spr", formula)));
    sprites.push_back(*el::SpriteRenderer::create(sprite("gap", "1")));
    for (auto& s : sprites) ASSERT_TRUE(s->prepare(pass.context(r)).has_value());
    EXPECT_EQ(r.labels(wgpu::EventKind::CreateTexture),
              (std::vector<std::string>{"spr Sprite 0 Texture", "spr Sprite 1 Texture", "spr Sprite 2 Texture",
                                        "spr Sprite 3 Texture", "spr Sprite 4 Texture", "gap Sprite 0 Texture",
                                        "gap Sprite 1 Texture"}));
    EXPECT_EQ(pass.pictures->size(), 7u);
    for (auto& s : sprites) s->update(r.queue, at_second(1));
    EXPECT_EQ(sprites[0]->index(), 1u);
    EXPECT_EQ(sprites[2]->index(), 4u);
    // Every sprite still logs each of its pictures, drawn or shared.
    std::size_t picture_lines = 0;
    for (const auto& m : log.messages())
        if (m.message.starts_with("  Rendering sprite texture for digit ")) ++picture_lines;
    // Three sprites with 5 pictures and one with 2 log 17 lines, although only 7 textures were
    // made.
    EXPECT_EQ(picture_lines, 3u * 5 + 2);
}

// Pictures are looked up by the id with a number added, here hand_0. A group without the first one
// cannot be shown at all, so the preparation fails with the place in front of the reason. The
// renderer is left without textures and draws nothing.
TEST(SpriteRenderer, MissingFirstPictureFails) {
    Recording r;
    Pass pass;
    auto renderer = *el::SpriteRenderer::create(sprite("hand", "1"));
    auto prepared = renderer->prepare(pass.context(r));
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error(), "Failed to create sprite texture for digit 0: Element 'hand_0' not found in SVG");
    EXPECT_EQ(renderer->texture_count(), 0u);
    EXPECT_TRUE(r.pass_commands(*renderer).empty());
}
