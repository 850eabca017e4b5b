/*
 * Checks when a clock view draws, how it sets its next deadline, how it takes over a face that is
 * still being prepared, and what it does when the face cannot be built. Three helper structs each
 * make a view: over a ready fake face, over a scripted preparation, or with a builder that returns
 * a chosen error. The fakes write to shared logs that the test keeps, so a test sets the clocks or
 * the script, ticks the view, and then reads the recorded frames and the deadline.
 */
#include "horavelle_core/view.hpp"
#include "support/log_capture.hpp"
#include "view/view_fakes.hpp"

#include <gtest/gtest.h>

namespace {

using namespace horavelle_runtime_test;
using horavelle_core::view::ClockView;
using horavelle_core::view::FaceDescription;
using horavelle_core::view::FaceFormat;
using horavelle_core::view::NativeFactory;
using horavelle_core::view::next_redraw_deadline;
using horavelle_core::view::PendingFace;
using horavelle_core::view::ViewOptions;
using horavelle_platform::log::Level;

// Keeps only lines of the given level from the view's own target, so that lines from other modules
// cannot upset the exact comparisons.
std::vector<std::string> texts_of(const horavelle_test::LogCapture& capture, Level level) {
    std::vector<std::string> out;
    for (const auto& m : capture.messages()) {
        if (m.level == level && m.target == "horavelle_core::view") out.push_back(m.message);
    }
    return out;
}

TEST(RedrawDeadline, FiveMillisecondsAfterTheNextIntervalOnTheWallClock) {
    // An arbitrary point: the table compares only the distance from it to the result.
    const view::Instant now = view::Instant{} + 5h;
    const auto wall_at = [](long long ms) { return view::WallTime{} + std::chrono::milliseconds(ms); };
    // The time left is the interval minus the wall time's remainder in it, plus 5 ms. At 300 ms
    // into a second that is 1000 - 300 + 5 = 705; at 1100 ms with an interval of 250 the remainder
    // is 100, so 150 + 5 = 155. Exactly on a boundary the remainder is 0 and a whole interval is
    // waited, giving 1005.
    const struct {
        const char* name;
        view::WallTime wall;
        std::uint64_t interval_ms;
        std::chrono::nanoseconds left;
    } cases[] = {
        {"300 ms into a second", wall_at(1'700'000'000'300), 1000, 705ms},
        {"exactly on a second", wall_at(1'700'000'000'000), 1000, 1005ms},
        {"the last millisecond", wall_at(1'700'000'000'999), 1000, 6ms},
        {"a fraction of a millisecond is dropped",
         view::WallTime{} + std::chrono::microseconds(1'700'000'000'999'999), 1000, 6ms},
        {"a quarter-second interval", wall_at(1'100), 250, 155ms},
        {"an interval of 0 acts as 1 ms", wall_at(1'700'000'000'123), 0, 6ms},
        {"before 1970 counts as 1970", wall_at(-1'234), 1000, 1005ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_redraw_deadline(now, c.wall, c.interval_ms) - now, c.left) << c.name;
    }
    // An interval of centuries neither overflows nor comes back in the past.
    EXPECT_GT(next_redraw_deadline(now, wall_at(7), UINT64_MAX), now + 24h * 365 * 10);
    // The deadline would lie 1000 - 7 + 5 = 998 ms ahead, but only 1 ms is left in the clock's
    // range, so the result stops at the maximum and does not wrap into the past.
    EXPECT_EQ(next_redraw_deadline(view::Instant::max() - 1ms, wall_at(7), 1000), view::Instant::max());
}

// A view over a fake face made in code, labelled with `format`.
struct NativeView {
    // Members are initialised in the order they are declared, and make() uses clocks and face, so
    // view has to stay last.
    FakeClocks clocks;
    std::shared_ptr<FaceLog> face = std::make_shared<FaceLog>();
    ClockView view;

    explicit NativeView(FaceFormat format, std::uint64_t interval_ms = 1000)
        : view(make(format, interval_ms)) {}

private:
    ClockView make(FaceFormat format, std::uint64_t interval_ms) {
        // The face comes from the fake factory whatever the format says; the format is only a
        // label that decides whether the view draws continuously.
        const FaceDescription description{NativeFactory{std::make_shared<FakeFactory>(face)}, format};
        auto made = ClockView::create(description, std::make_shared<FakeWindow>(), {}, interval_ms,
                                      ViewOptions{.clocks = clocks.clocks()});
        EXPECT_TRUE(made.has_value());
        return std::move(*made);
    }
};

TEST(ClockViewTick, DrawsWhenAFrameIsDue) {
    // After a first frame at wall 12:00:00.300 (deadline 705 ms later), each
    // case moves the clocks, sets the face's wake-up and ticks once.
    const struct {
        const char* name;
        FaceFormat format;
        std::chrono::milliseconds advance;
        std::optional<std::chrono::milliseconds> wake_up;  // relative to the first frame
        bool draws;
        // Differs from draws when only the wake-up is due: the frame is drawn, but the deadline
        // set by the previous frame stays.
        bool deadline_moves;
    } cases[] = {
        {"before the deadline, nothing asked", FaceFormat::Svg, 300ms, std::nullopt, false, false},
        {"the wake-up has passed", FaceFormat::Svg, 300ms, 200ms, true, false},
        {"the wake-up is exactly now", FaceFormat::Svg, 300ms, 300ms, true, false},
        {"the wake-up lies ahead", FaceFormat::Svg, 300ms, 400ms, false, false},
        {"the deadline is exactly now", FaceFormat::Svg, 705ms, std::nullopt, true, true},
        {"the deadline has passed", FaceFormat::Svg, 2000ms, std::nullopt, true, true},
        {"deadline and wake-up both due", FaceFormat::Svg, 800ms, 100ms, true, true},
        {"a continuous format, early", FaceFormat::Native, 10ms, std::nullopt, true, true},
        {"a continuous format with a wake-up ahead", FaceFormat::Swf, 10ms, 500ms, true, true},
    };
    for (const auto& c : cases) {
        NativeView v(c.format);
        const view::Instant first = v.clocks.now();
        v.view.tick();
        ASSERT_EQ(v.face->renders.size(), 1u) << c.name;
        const view::Instant deadline = v.view.deadline();
        EXPECT_EQ(deadline - first, 705ms) << c.name;

        // Set after the first frame, so it can affect only the second tick.
        if (c.wake_up) v.face->wake_up = first + *c.wake_up;
        v.clocks.advance(c.advance);
        // The wall clock is also set forward a little (as a time service
        // does), so a deadline computed anew differs from the old one.
        v.clocks.readings->wall += 50ms;
        v.view.tick();
        EXPECT_EQ(v.face->renders.size(), c.draws ? 2u : 1u) << c.name;
        if (c.deadline_moves) {
            EXPECT_EQ(v.view.deadline(), next_redraw_deadline(v.clocks.now(), v.clocks.readings->wall, 1000))
                << c.name;
            // This is where the 50 ms matter. In the continuous case after 10 ms, an unshifted
            // wall clock would stand at .310 and give 10 + 695 = 705 ms, the old deadline again.
            // At .360 it gives 10 + 645 = 655 ms, so a recomputed deadline can be told from a kept
            // one.
            EXPECT_NE(v.view.deadline(), deadline) << c.name;
        } else {
            EXPECT_EQ(v.view.deadline(), deadline) << c.name;
        }
    }
}

TEST(ClockViewTick, TheFirstFrameIsDrawnAtOnceAndLoggedOnce) {
    horavelle_test::LogCapture capture;
    NativeView v(FaceFormat::Svg);
    // The face is given the milliseconds as well, while the debug line stops at whole seconds.
    v.clocks.readings->local = {9, 5, 7, 999};
    // Changes the monotonic reading alone, leaving the wall clock where it was. The view took its
    // start time when it was created, so the log shows these 412ms.
    v.clocks.readings->now += 412ms;  // the face took this long to make
    v.view.tick();
    ASSERT_EQ(v.face->renders.size(), 1u);
    EXPECT_EQ(v.face->renders[0], (horavelle_core::TimeOfDay{9, 5, 7, 999}));
    EXPECT_TRUE(v.view.first_frame_drawn());
    EXPECT_EQ(texts_of(capture, Level::Info), std::vector<std::string>{"First frame rendered 412ms after start"});
    EXPECT_EQ(texts_of(capture, Level::Debug), std::vector<std::string>{"Time: 09:05:07"});

    // With an interval of 1000 a deadline is at most 1005 ms away, so after two seconds the next
    // tick must draw.
    v.clocks.advance(2s);
    v.view.tick();
    EXPECT_EQ(v.face->renders.size(), 2u);
    EXPECT_EQ(texts_of(capture, Level::Info).size(), 1u) << "logged only for the first frame";
    EXPECT_EQ(texts_of(capture, Level::Debug).size(), 2u);
}

TEST(ClockViewTick, ReadsTheMonotonicClockOncePerTick) {
    NativeView v(FaceFormat::Svg);
    v.view.tick();
    // Counted from here so that the reads made during creation and the first frame are left out.
    const int before = v.clocks.readings->monotonic_reads;
    v.clocks.advance(1s);
    v.view.tick();
    // The clock has not moved since the tick before, so this one finds nothing due. It still reads
    // the clock once, which makes two reads for one drawing and one idle tick.
    v.view.tick();
    EXPECT_EQ(v.clocks.readings->monotonic_reads - before, 2);
}

TEST(ClockViewTick, ShortIntervalsAndIntervalsOfZero) {
    NativeView v(FaceFormat::Svg, 0);
    v.view.tick();
    // An interval of 0 is taken as 1 ms, so the deadline is 1 + 5 = 6 ms away.
    EXPECT_EQ(v.view.deadline() - v.clocks.now(), 6ms);
}

// A view whose SVG face is still being prepared.
struct PreparingView {
    FakeClocks clocks;
    // Shared with the pending face: the test adds answers here and reads back how often it was
    // polled.
    std::shared_ptr<PendingScript> script = std::make_shared<PendingScript>();
    std::shared_ptr<FaceLog> face = std::make_shared<FaceLog>();
    // Declared last because make() uses the clocks and the script, which must exist by then.
    ClockView view = make();

private:
    ClockView make() {
        ViewOptions options{.clocks = clocks.clocks()};
        options.build_face = [this](const FaceDescription&, renderer::SharedClockWindow,
                                    const horavelle_core::settings::SettingsMap&)
            -> std::expected<std::unique_ptr<PendingFace>, renderer::FaceError> {
            return std::make_unique<FakePending>(script);
        };
        auto made = ClockView::create(FaceDescription{view::SvgText{"<svg/>"}, FaceFormat::Svg},
                                      std::make_shared<FakeWindow>(), {}, 1000, std::move(options));
        EXPECT_TRUE(made.has_value());
        return std::move(*made);
    }
};

TEST(ClockViewPreparation, PollsUntilTheFaceIsHandedOver) {
    PreparingView v;
    ASSERT_TRUE(v.view.has_pending());
    EXPECT_EQ(v.view.face(), nullptr);

    // No answer has been queued yet, so the poll finds the face unfinished, and that is no error.
    EXPECT_TRUE(v.view.poll_and_tick().has_value());
    EXPECT_TRUE(v.view.has_pending()) << "not ready: the preparation stays";
    EXPECT_EQ(v.script->polls, 1);

    // Two sizes arrive meanwhile: only the last reaches the face, before its first frame.
    v.view.resize(1024, 768);
    v.view.resize(1280, 720);
    // The next poll takes this answer. In the same call the view drops the preparation, passes on
    // the kept size and draws the first frame.
    v.script->answers.push_back(std::make_unique<FakeFace>(v.face));
    EXPECT_TRUE(v.view.poll_and_tick().has_value());
    EXPECT_FALSE(v.view.has_pending());
    ASSERT_NE(v.view.face(), nullptr);
    EXPECT_EQ(v.face->resizes, (std::vector<renderer::WindowSize>{{1280, 720}}));
    EXPECT_EQ(v.face->renders.size(), 1u) << "the hand-over ticks at once";

    // With a face in place the size goes straight to it, without another poll, so the count below
    // stays at 2.
    v.view.resize(640, 480);
    EXPECT_EQ(v.face->resizes.back(), (renderer::WindowSize{640, 480}));
    EXPECT_EQ(v.script->polls, 2);
}

TEST(ClockViewPreparation, AFailedPreparationIsLoggedAndReported) {
    horavelle_test::LogCapture capture;
    PreparingView v;
    // A string as the answer makes the preparation fail. The caller gets the text unchanged; the
    // prefix is added only in the log.
    v.script->answers.push_back(std::string("Failed to parse SVG: no root"));
    const auto result = v.view.poll_and_tick();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Failed to parse SVG: no root");
    EXPECT_EQ(texts_of(capture, Level::Error),
              std::vector<std::string>{"Renderer preparation failed: Failed to parse SVG: no root"});
    EXPECT_FALSE(v.view.has_pending());
    EXPECT_EQ(v.view.face(), nullptr);
    // Failed: nothing is drawn any more.
    EXPECT_TRUE(v.view.poll_and_tick().has_value());
    // The failed preparation was dropped, so it is not polled again. With neither a face nor a
    // preparation the call succeeds, and the error is reported just once.
    EXPECT_EQ(v.script->polls, 1);
}

// The face builder gives `error`; the message face is a fake that notes its text.
struct FallbackView {
    FakeClocks clocks;
    std::shared_ptr<FaceLog> message_face = std::make_shared<FaceLog>();
    // When set, making the message face fails too, with this error.
    std::optional<renderer::FaceError> message_error;
    std::vector<std::string> message_texts;
    int message_faces_made = 0;

    // Returns the result of create() without unwrapping it, because some tests expect the error.
    // It can be called more than once, and the counter and texts then add up.
    std::expected<ClockView, renderer::FaceError> make(renderer::FaceError error,
                                                       FaceFormat format = FaceFormat::Svg) {
        ViewOptions options{.clocks = clocks.clocks()};
        options.build_face = [error](const FaceDescription&, renderer::SharedClockWindow,
                                     const horavelle_core::settings::SettingsMap&)
            -> std::expected<std::unique_ptr<PendingFace>, renderer::FaceError> { return std::unexpected(error); };
        // Captures this, so the struct must outlive any view that still holds the option.
        options.make_message_face = [this](renderer::SharedClockWindow, renderer::message::MessageText text)
            -> std::expected<std::unique_ptr<renderer::ClockFace>, renderer::FaceError> {
            // Counted and noted before the error check, so a failed attempt is recorded as well.
            // The title goes in first and the lines follow, which is the order the test compares.
            ++message_faces_made;
            message_texts.emplace_back(text.title);
            for (auto line : text.lines) message_texts.emplace_back(line);
            if (message_error) return std::unexpected(*message_error);
            return std::make_unique<FakeFace>(message_face);
        };
        return ClockView::create(FaceDescription{view::FilePath{"face.svg"}, format},
                                 std::make_shared<FakeWindow>(), {}, 1000, std::move(options));
    }
};

TEST(ClockViewFallback, NoGpuShowsTheMessageInstead) {
    horavelle_test::LogCapture capture;
    FallbackView f;
    // With a face of its own this format would be drawn at every tick, so the check of
    // continuous() below shows that the message face overrides it.
    auto view = f.make(renderer::FaceError::no_gpu("Failed to find adapter: no adapter"), FaceFormat::Swf);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(texts_of(capture, Level::Error),
              std::vector<std::string>{"No GPU, showing a message instead of the clock: Failed to find adapter: no adapter"});
    EXPECT_EQ(f.message_texts, (std::vector<std::string>{
                                   "The screensaver cannot run on this computer",
                                   "No graphics card is available through Vulkan, Metal or Direct3D 12.",
                                   "This is usual in a virtual machine.",
                               }));
    EXPECT_FALSE(view->has_pending());
    EXPECT_FALSE(view->continuous()) << "the message is drawn once per interval whatever the format";

    // The message asks for no wake-up: drawn at once, then at each deadline.
    view->tick();
    // The first frame set the deadline 705 ms ahead. At 500 ms nothing is due; the further 205 ms
    // reach the deadline exactly, and that already counts as due.
    f.clocks.advance(500ms);
    view->tick();
    EXPECT_EQ(f.message_face->renders.size(), 1u);
    f.clocks.advance(205ms);
    view->tick();
    EXPECT_EQ(f.message_face->renders.size(), 2u);
}

TEST(ClockViewFallback, OtherFailuresAndAFailedMessageGoBack) {
    FallbackView f;
    // Only a no-GPU error leads to the message face. A Failed error goes back to the caller as it
    // is, without a message face being tried.
    const auto failed = f.make(renderer::FaceError::failed("Lottie format not yet implemented"));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), renderer::FaceError::failed("Lottie format not yet implemented"));
    EXPECT_EQ(f.message_faces_made, 0);

    // Set after the first half, where no message face may be made. From here the fallback is tried
    // but fails, and the caller gets its error in place of the GPU error that led to it.
    f.message_error = renderer::FaceError::failed("Failed to create the drawing surface: no window");
    const auto no_message = f.make(renderer::FaceError::no_gpu("Failed to create surface: gone"));
    ASSERT_FALSE(no_message.has_value());
    EXPECT_EQ(no_message.error(), *f.message_error);
}

}  // namespace
