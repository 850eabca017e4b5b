/*
 * Drives an App by hand through the calls an event loop would make (resumed, window_event,
 * about_to_wait) and checks the log, the exits, the window's counts and the planned wake-up.
 * Fixture joins the App to fake clocks, a FakeLoop and a view factory that yields either a ready
 * face or a preparation that follows a script. The window and the view are made in start(), so a
 * test chooses full screen, preview or a scripted face before that call. Afterwards it moves time
 * with clocks.advance() and sends events one at a time.
 */
#include "app_fakes.hpp"
#include "horavelle_core/app.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace horavelle_runtime_test;
using horavelle_core::app::App;
using horavelle_core::app::PreviewTarget;
using horavelle_platform::log::Level;
using horavelle_core::view::ClockView;
using horavelle_core::view::FaceDescription;
using horavelle_core::view::PendingFace;
using horavelle_core::view::ViewOptions;

// Keeps the lines logged under the App's own target, in order. This lets a test tell what the App
// said from what the view logged.
std::vector<std::string> app_texts(const horavelle_test::LogCapture& capture) {
    std::vector<std::string> out;
    for (const auto& m : capture.messages()) {
        if (m.target == "horavelle_core::app") out.push_back(m.message);
    }
    return out;
}

// An App on fake clocks whose view shows a fake face made in code, or one
// whose preparation the test scripts.
struct Fixture {
    FakeClocks clocks;
    FakeLoop loop;
    std::shared_ptr<FaceLog> face = std::make_shared<FaceLog>();
    // Read when the view is made, so it must be set before start(). Answers may still be added to
    // the script later, and the next tick finds them.
    std::shared_ptr<PendingScript> pending;  // set: the face is prepared
    // Must stay below clocks: members are initialised in the order of declaration, and make()
    // already uses the clocks.
    App app = make();

    void start() { app.resumed(loop); }
    void send(const hw::WindowEvent& event) { app.window_event(loop, {7}, event); }

private:
    App make() {
        auto app = App::from_svg("<svg/>", 1000, clocks.clocks().monotonic);
        // The factory captures this, so the Fixture has to stay where it was built. It runs during
        // start(), not here, which is why it sees a pending script set after construction.
        app->set_view_factory([this](const FaceDescription&, renderer::SharedClockWindow window,
                                     const horavelle_core::settings::SettingsMap& settings, std::uint64_t interval) {
            ViewOptions options{.clocks = clocks.clocks()};
            options.build_face = [this](const FaceDescription&, renderer::SharedClockWindow,
                                        const horavelle_core::settings::SettingsMap&)
                -> std::expected<std::unique_ptr<PendingFace>, renderer::FaceError> {
                if (pending) return std::make_unique<FakePending>(pending);
                return std::unexpected(renderer::FaceError::failed("no face in this test"));
            };
            // With a script the view gets SVG text, which it prepares through build_face above.
            // Without one it gets a native factory whose face records into the shared FaceLog.
            if (pending) {
                return ClockView::create({view::SvgText{"<svg/>"}, view::FaceFormat::Svg}, std::move(window),
                                         settings, interval, std::move(options));
            }
            return ClockView::create({view::NativeFactory{std::make_shared<FakeFactory>(face)},
                                      view::FaceFormat::Svg},
                                     std::move(window), settings, interval, std::move(options));
        });
        return std::move(*app);
    }
};

TEST(AppConstruction, LogsTheFormatAndTheInterval) {
    horavelle_test::LogCapture capture;
    // The upper-case extension is deliberate input: the format is found regardless of case, while
    // the stored path keeps its spelling.
    auto app = App::create("faces/clock.SVG", 1000);
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"Detected format: SVG Clock (metadata-driven)",
                                                         "Update interval: 1000 ms", ""}));
    EXPECT_EQ(std::get<view::FilePath>(app->face().source).path, "faces/clock.SVG");
    EXPECT_FALSE(app->fullscreen || app->exit_on_input || app->preview || app->shown() || app->window());

    capture.clear();
    const auto refused = App::create("clock.txt", 1000);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Unsupported file format: clock.txt. Supported: .svg, .swf, .json");
    // A refusal comes back as the error value; the App logs nothing about it.
    EXPECT_TRUE(app_texts(capture).empty());
}

TEST(AppResumed, MakesAHiddenWindowDrawsTheFirstFrameAndShowsIt) {
    horavelle_test::LogCapture capture;
    Fixture f;
    f.start();
    ASSERT_EQ(f.loop.requested.size(), 1u);
    const hw::WindowAttributes& attributes = f.loop.requested[0];
    EXPECT_EQ(attributes.title, "Horavelle");
    EXPECT_EQ(attributes.inner_size, (std::optional<hw::Size>(hw::LogicalSize{800, 600})));
    EXPECT_FALSE(attributes.visible);
    EXPECT_FALSE(attributes.parent.has_value());
    EXPECT_TRUE(attributes.decorations);
    EXPECT_EQ(f.loop.window_log->fullscreen, 0);

    EXPECT_EQ(f.face->renders.size(), 1u) << "the first tick runs before the window is shown";
    EXPECT_EQ(f.loop.window_log->made_visible, 1);
    EXPECT_TRUE(f.app.shown());
    EXPECT_EQ(f.loop.window_log->redraws, 1);
    EXPECT_EQ(f.loop.exits, 0);

    std::vector<std::string> stages;
    for (const auto& m : capture.messages()) {
        // Cuts each line before " took", because the durations differ from run to run. The total
        // line has its time straight after the prefix, so it is compared by its start.
        if (m.message.starts_with("Resume: ")) stages.push_back(m.message.substr(0, m.message.find(" took")));
    }
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0], "Resume: window creation");
    EXPECT_EQ(stages[1], "Resume: renderer setup");
    EXPECT_TRUE(stages[2].starts_with("Resume: total ")) << stages[2];

    // The loop may resume again: nothing more happens.
    f.start();
    EXPECT_EQ(f.loop.requested.size(), 1u);
    EXPECT_EQ(f.face->renders.size(), 1u);
}

TEST(AppResumed, FullScreenAndPreviewWindows) {
    {
        Fixture f;
        f.app.fullscreen = true;
        f.start();
        EXPECT_EQ(f.loop.window_log->fullscreen, 1);
    }
    {
        Fixture f;
        f.app.preview = PreviewTarget{0x2a00007, 152, 112};
        f.start();
        const hw::WindowAttributes& attributes = f.loop.requested.at(0);
        // A preview is sized in physical pixels to fill its parent exactly, whereas a window of
        // its own asks for 800 x 600 logical pixels.
        EXPECT_EQ(attributes.inner_size, (std::optional<hw::Size>(hw::PhysicalSize{152, 112})));
        EXPECT_EQ(attributes.position, (std::optional(hw::PhysicalPosition{0, 0})));
        EXPECT_EQ(attributes.parent, std::optional<std::uint64_t>(0x2a00007));
        EXPECT_FALSE(attributes.decorations);
        EXPECT_FALSE(attributes.visible);
    }
    {
        Fixture f;
        f.app.preview = PreviewTarget{0, 152, 112};  // no handle: a window of its own
        f.start();
        EXPECT_FALSE(f.loop.requested.at(0).parent.has_value());
        // Without a handle the preview's size is dropped as well: 800 x 600, not 152 x 112.
        EXPECT_EQ(f.loop.requested.at(0).inner_size, (std::optional<hw::Size>(hw::LogicalSize{800, 600})));
    }
}

TEST(AppResumed, AFaceThatCannotBeBuiltEndsTheLoopWithoutAWindow) {
    horavelle_test::LogCapture capture;
    FakeLoop loop;
    // create() accepts .json by its extension; the failure comes later, when resumed() tries to
    // build the face.
    auto app = App::create("face.json", 1000);
    ASSERT_TRUE(app.has_value());
    // Drops what create() logged, so that the exact comparison below sees the lines of resumed()
    // alone.
    capture.clear();
    app->resumed(loop);
    EXPECT_EQ(loop.exits, 1);
    EXPECT_EQ(app_texts(capture), std::vector<std::string>{"Renderer creation failed: Lottie format not yet implemented"});
    EXPECT_EQ(loop.window_log->made_visible, 0);
    EXPECT_TRUE(loop.last_window.expired()) << "the window is released, which closes it";
    EXPECT_EQ(app->window(), nullptr);
    EXPECT_FALSE(app->view().has_value());
}

TEST(AppResumed, AFailedWindowEndsTheProcess) {
    // The block runs in a child process, so its end does not take the test program along; the
    // message is matched against the child's error output. Loop and App are built inside the block
    // for that reason.
    EXPECT_DEATH(
        {
            FakeLoop loop;
            loop.refuse_window = "no display";
            auto app = App::from_svg("<svg/>", 1000);
            app->resumed(loop);
        },
        "Failed to create window: no display");
}

TEST(AppInput, EndsTheLoopOnInputOnlyWhenAsked) {
    const hw::KeyboardInput key_press{.scancode = 4, .keycode = 'a', .state = hw::ElementState::Pressed};
    const hw::KeyboardInput key_release{.scancode = 4, .keycode = 'a', .state = hw::ElementState::Released};
    const hw::KeyboardInput replayed{.scancode = 4, .keycode = 'a', .synthetic = true};
    // Each row's exit_line gives both expectations: a text means one exit with exactly that line,
    // none means no exit and no line. Key, wheel, button and touch input count only with
    // exit_on_input set, and a synthetic key not even then. Close and destroy events end the loop
    // either way. The lone cursor position is far off but has nothing to be measured against, so
    // it only sets the origin.
    const struct {
        const char* name;
        hw::WindowEvent event;
        bool exit_on_input;
        std::optional<std::string> exit_line;  // none: the loop goes on
    } cases[] = {
        {"key press", key_press, true, "Exiting: key pressed"},
        {"key release", key_release, true, "Exiting: key pressed"},
        {"synthetic key", replayed, true, std::nullopt},
        {"key in a preview", key_press, false, std::nullopt},
        {"wheel", hw::MouseWheel{0, 1}, true, "Exiting: mouse or touch input"},
        {"button press", hw::MouseInput{hw::ElementState::Pressed, 1}, true, "Exiting: mouse or touch input"},
        {"button release", hw::MouseInput{hw::ElementState::Released, 3}, true, "Exiting: mouse or touch input"},
        {"touch", hw::Touch{hw::TouchPhase::Started, 1, 5, 5}, true, "Exiting: mouse or touch input"},
        {"button in a preview", hw::MouseInput{hw::ElementState::Pressed, 1}, false, std::nullopt},
        {"touch in a preview", hw::Touch{}, false, std::nullopt},
        {"close requested", hw::CloseRequested{}, true, "Window closed"},
        {"close requested in a preview", hw::CloseRequested{}, false, "Window closed"},
        {"destroyed in a preview", hw::Destroyed{}, false, "Window closed"},
        {"first cursor position", hw::CursorMoved{5000, -300}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        horavelle_test::LogCapture capture;
        // A new App for each row, so no exit count or cursor origin carries over.
        Fixture f;
        f.app.exit_on_input = c.exit_on_input;
        f.start();
        // Start-up logs lines of its own, which would break the exact comparison below.
        capture.clear();
        f.send(c.event);
        EXPECT_EQ(f.loop.exits, c.exit_line ? 1 : 0) << c.name;
        EXPECT_EQ(app_texts(capture), c.exit_line ? std::vector<std::string>{*c.exit_line} : std::vector<std::string>{})
            << c.name;
    }
}

TEST(AppInput, TheCursorMayDriftTenPixelsFromWhereItWasFirstSeen) {
    // About 7.08, so the diagonal move is 10.01 long although neither axis reaches 10. It shows
    // that the straight-line distance counts, not each axis by itself.
    const double d = 10.01 / std::sqrt(2.0);
    // Distances are taken from the first position, and the limit itself is still allowed: (494,
    // 508) is 6 and 8 away from (500, 500), exactly 10. Two steps of 6 end 12 away and exit. Going
    // from 508 to 492 covers 16 pixels but is never more than 8 from the origin.
    const struct {
        const char* name;
        std::vector<hw::CursorMoved> moves;
        bool exits;
    } cases[] = {
        {"exactly 10 pixels", {{500, 500}, {510, 500}, {500, 490}, {494, 508}}, false},
        {"10.01 pixels", {{500, 500}, {500 + d, 500 + d}}, true},
        {"small steps add up from the first position", {{500, 500}, {506, 500}, {512, 500}}, true},
        {"back and forth stays", {{500, 500}, {508, 500}, {492, 500}, {500, 509}}, false},
    };
    for (const auto& c : cases) {
        horavelle_test::LogCapture capture;
        Fixture f;
        f.app.exit_on_input = true;
        f.start();
        for (const auto& move : c.moves) f.send(move);
        // In the rows that exit, just the last move crosses the limit, so one exit is expected.
        EXPECT_EQ(f.loop.exits, c.exits ? 1 : 0) << c.name;
        if (c.exits) {
            EXPECT_EQ(app_texts(capture).back(), "Exiting: mouse moved") << c.name;
        }
    }

    // Without exit on input no origin is kept: a later switch starts afresh.
    Fixture f;
    f.start();
    f.send(hw::CursorMoved{0, 0});
    f.app.exit_on_input = true;
    // This becomes the origin. Had (0, 0) been kept, the pointer would now be some 566 pixels away
    // and the loop would end; the next move is only about 7 pixels from here.
    f.send(hw::CursorMoved{400, 400});
    f.send(hw::CursorMoved{405, 405});
    EXPECT_EQ(f.loop.exits, 0);
}

TEST(AppEvents, ResizesAndRedraws) {
    Fixture f;
    f.send(hw::Resized{{1024, 768}});  // before the view: ignored
    f.send(hw::RedrawRequested{});
    EXPECT_EQ(f.loop.exits, 0);
    f.start();
    f.send(hw::Resized{{1024, 768}});
    EXPECT_EQ(f.face->resizes, (std::vector<renderer::WindowSize>{{1024, 768}}));

    // Goes past the face's deadline, 705 ms after the first frame, so the redraw has a new frame
    // to draw.
    f.clocks.advance(1s);
    f.send(hw::RedrawRequested{});
    EXPECT_EQ(f.face->renders.size(), 2u);
    EXPECT_EQ(f.loop.exits, 0);
}

TEST(AppEvents, AFailedPreparationEndsTheLoop) {
    horavelle_test::LogCapture capture;
    Fixture f;
    // The script has no answer yet, so start() leaves the face in preparation and shows the
    // loading frame.
    f.pending = std::make_shared<PendingScript>();
    f.start();
    capture.clear();
    EXPECT_EQ(f.loop.exits, 0);
    EXPECT_TRUE(f.app.shown()) << "the loading frame is on the window";
    // The error waits in the script until the redraw ticks the view; the App then ends the loop.
    f.pending->answers.push_back(std::string("Failed to parse SVG: bad"));
    f.send(hw::RedrawRequested{});
    EXPECT_EQ(f.loop.exits, 1);
    EXPECT_TRUE(app_texts(capture).empty()) << "the view logged it";
}

using Kind = hw::ControlFlow::Kind;

TEST(AppWakeUps, PlansTheNextWakeUp) {
    // A marker an hour from the clock's origin, unlike any time planned below. Finding it
    // unchanged proves that about_to_wait left the control flow alone.
    const auto previous = hw::ControlFlow::wait_until(view::Instant{} + 1h);
    // While a face is prepared, a redraw is requested at once and the next wake-up is planned too.
    // With a ready face it is one or the other: a time still ahead is waited for, while a time
    // that is now or past asks for a redraw and leaves the setting as it was.
    const struct {
        const char* name;
        bool pending;
        std::optional<std::chrono::milliseconds> last_loading_frame;  // from now
        std::optional<std::chrono::milliseconds> face_wake_up;        // from now
        std::chrono::milliseconds after_first_frame;                  // time since the first frame
        std::optional<std::chrono::milliseconds> wake_in;             // none: the setting stays
        bool redraw;
    } cases[] = {
        {"preparing, no loading frame yet", true, std::nullopt, std::nullopt, 0ms, 0ms, true},
        {"preparing, loading frame 5 ms ago", true, -5ms, std::nullopt, 0ms, 11ms, true},
        {"preparing, loading frame long ago", true, -40ms, std::nullopt, 0ms, -24ms, true},
        {"face wakes later", false, std::nullopt, 30ms, 100ms, 30ms, false},
        {"face wake-up has passed", false, std::nullopt, -1ms, 100ms, std::nullopt, true},
        {"face wake-up is now", false, std::nullopt, 0ms, 100ms, std::nullopt, true},
        {"deadline ahead", false, std::nullopt, std::nullopt, 300ms, 405ms, false},
        {"deadline now", false, std::nullopt, std::nullopt, 705ms, std::nullopt, true},
        {"deadline passed", false, std::nullopt, std::nullopt, 2000ms, std::nullopt, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        if (c.pending) f.pending = std::make_shared<PendingScript>();
        f.start();  // first frame at wall .300: deadline 705 ms later
        // The deadline rows follow from this: 300 ms after the first frame, 705 - 300 = 405 ms
        // remain; at 705 ms nothing remains and a redraw is due.
        f.clocks.advance(c.after_first_frame);
        const view::Instant now = f.clocks.now();
        // Loading frames are planned 16 ms apart. One drawn 5 ms ago gives 16 - 5 = 11 ms; one
        // drawn 40 ms ago gives -24 ms, a time already past; with none drawn yet the wake-up is
        // now.
        if (c.pending && c.last_loading_frame) f.pending->last_frame = now + *c.last_loading_frame;
        // The face's own wake-up takes the place of the deadline: at 100 ms the deadline is still
        // 605 ms off, yet the App waits 30 ms, or redraws if the wake-up is due.
        if (c.face_wake_up) f.face->wake_up = now + *c.face_wake_up;
        f.loop.flow = previous;
        // start() has already requested a redraw, so the check below uses the difference.
        const int redraws = f.loop.window_log->redraws;

        f.app.about_to_wait(f.loop);
        if (c.wake_in) {
            EXPECT_EQ(f.loop.flow, hw::ControlFlow::wait_until(now + *c.wake_in)) << c.name;
        } else {
            EXPECT_EQ(f.loop.flow, previous) << c.name;
        }
        EXPECT_EQ(f.loop.window_log->redraws - redraws, c.redraw ? 1 : 0) << c.name;
    }
}

TEST(AppWakeUps, AHiddenWindowIsShownAfterThreeSeconds) {
    // The first tick fails, so the window is kept but never shown by resumed.
    Fixture f;
    f.pending = std::make_shared<PendingScript>();
    // Queued before start(), so the very first tick takes the error.
    f.pending->answers.push_back(std::string("Failed to parse SVG: bad"));
    f.start();
    // The failed tick asks for an exit but, unlike a view that cannot be created, leaves the App
    // its window.
    ASSERT_EQ(f.loop.exits, 1);
    ASSERT_NE(f.app.window(), nullptr);
    EXPECT_FALSE(f.app.shown());

    f.clocks.advance(2900ms);
    f.app.about_to_wait(f.loop);
    // 2900 ms have gone by since start(), so the wake-up is set for the remaining 100 ms and the
    // window stays hidden.
    EXPECT_EQ(f.loop.flow, hw::ControlFlow::wait_until(f.clocks.now() + 100ms));
    EXPECT_FALSE(f.app.shown());

    // 2900 + 101 = 3001 ms, just over the limit.
    f.clocks.advance(101ms);
    f.app.about_to_wait(f.loop);
    EXPECT_TRUE(f.app.shown());
    EXPECT_EQ(f.loop.window_log->made_visible, 1);
    f.app.show_once();
    EXPECT_EQ(f.loop.window_log->made_visible, 1);
}

TEST(AppWakeUps, AFaceHandedOverAtOnceWakesAtItsDeadline) {
    Fixture f;
    f.pending = std::make_shared<PendingScript>();
    // The finished face is ready before the first tick, so start() takes it over and draws it
    // without a loading phase. It records into f.face, where the render is counted.
    f.pending->answers.push_back(std::make_unique<FakeFace>(f.face));
    f.start();
    EXPECT_EQ(f.face->renders.size(), 1u);
    f.clocks.advance(100ms);
    f.app.about_to_wait(f.loop);
    // The deadline counts from that first frame: 705 - 100 = 605 ms, the same as for a face that
    // needed no preparation.
    EXPECT_EQ(f.loop.flow, hw::ControlFlow::wait_until(f.clocks.now() + 605ms));
}

}  // namespace
