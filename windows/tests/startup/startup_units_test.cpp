// The parts of start-up that need no program run: settings assembly, the
// preview's parent, and telling a failed face from a closed window.
#include "startup/face_failure_watch.hpp"
#include "startup/preview_target.hpp"
#include "startup/settings_assembly.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hw = horavelle_platform::window;
using namespace horavelle_core::settings;
using horavelle_platform::registry::RegistryKey;
using horavelle_windows::startup::assemble_settings;
using horavelle_windows::startup::FaceFailureWatch;
using horavelle_windows::startup::preview_target;

// The defaults differ from the values SetUp stores (size 90 against 60, seconds true against 0,
// black against #102030), so a result shows which source supplied it. Nothing is stored for
// "format", which leaves it to its default.
const OptionSpec table[] = {
    {"backgroundcolor", "Background", OptionValue::color({0, 0, 0})},
    {"seconds", "Seconds", OptionValue::boolean(true)},
    {"format", "Hours", OptionValue::time_format(HourFormat::Auto)},
    {"size", "Size", OptionValue::number(90), 50, 100},
};

// Gives each test its own registry root in a fresh temporary folder, with values stored for the
// face named "Face" only.
class SettingsAssembly : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/horavelle-assembly-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        root_ = RegistryKey::current_user(folder_);
        auto key = root_.create_subkey("Software\\Horavelle\\Face");
        // A fatal failure here leaves SetUp before the key is dereferenced, and GoogleTest then
        // skips the test body but still runs TearDown.
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->first.set_dword_value("size", 60));
        ASSERT_TRUE(key->first.set_string_value("backgroundcolor", "#102030"));
        // Stored as a number and read back as a boolean: 0 becomes false.
        ASSERT_TRUE(key->first.set_dword_value("seconds", 0));
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    // Holds a placeholder path until SetUp assigns the key rooted in the temporary folder.
    RegistryKey root_ = RegistryKey::current_user("/nonexistent");
};

// Size is 60 in the store and 75 on the command line, so 75 wins. "maybe" is no boolean, so
// seconds falls back to the stored 0 and not to the default true. The unknown option adds no
// entry: the count stays at the table's four.
TEST_F(SettingsAssembly, OverridesWinOverStoredValuesAndDefaultsFillTheRest) {
    // Has to exist before the settings are assembled, or the warning about "--seconds" would not
    // be captured.
    horavelle_test::LogCapture capture;
    const std::vector<std::string> arguments{"/s", "--size", "75", "--seconds", "maybe", "--unknown", "1"};
    const auto settings = assemble_settings(arguments, "Face", table, root_);

    EXPECT_EQ(settings.number("size"), 75);                     // override
    EXPECT_EQ(settings.color("backgroundcolor"), (Rgb{0x10, 0x20, 0x30}));  // stored
    EXPECT_EQ(settings.boolean("seconds"), false);             // stored: the bad override is ignored
    ASSERT_TRUE(settings.time_format("format"));               // default, resolved
    // Which hour format Auto turns into is left open; the test only requires that a concrete one
    // was chosen.
    EXPECT_NE(settings.time_format("format"), HourFormat::Auto);
    EXPECT_EQ(settings.size(), 4u);
    const auto texts = capture.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "--seconds needs true or false"), texts.end());
}

TEST_F(SettingsAssembly, AnotherFaceOrAnEmptyCommandLineGivesStoredValuesAndDefaults) {
    const auto stored = assemble_settings({}, "Face", table, root_);
    EXPECT_EQ(stored.number("size"), 60);
    // Nothing is stored under "Other", so the 60 kept for "Face" must not show through.
    const auto fresh = assemble_settings({}, "Other", table, root_);
    EXPECT_EQ(fresh.number("size"), 90);
    EXPECT_EQ(fresh.boolean("seconds"), true);
}

struct TargetCase {
    std::string argument;
    bool asked;  // whether the window's size is asked for
    std::expected<hw::PhysicalSize, std::string> size;
    std::optional<horavelle_core::app::PreviewTarget> expected;
};

TEST(PreviewTarget, ReadsTheHandleAndTheParentsSizeOrLogsTheArgumentAsTyped) {
    using horavelle_core::app::PreviewTarget;
    // In the blanks case a width of 0 and a height of 0x80000000, one past the largest signed
    // 32-bit value, both end up as 1. The last number exceeds 64 bits and is refused before any
    // window is asked about.
    const TargetCase cases[] = {
        {"123456", true, hw::PhysicalSize{152, 112}, PreviewTarget{123456, 152, 112}},
        {" 42 ", true, hw::PhysicalSize{0, 0x80000000u}, PreviewTarget{42, 1, 1}},
        {"7", true, std::unexpected("no such window"), std::nullopt},
        {"abc", false, hw::PhysicalSize{10, 10}, std::nullopt},
        {"-5", false, hw::PhysicalSize{10, 10}, std::nullopt},
        {"99999999999999999999", false, hw::PhysicalSize{10, 10}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        horavelle_test::LogCapture capture;
        // Stays empty unless the query runs, which tells "never asked" from "asked about window
        // 0".
        std::optional<std::uint64_t> asked_for;
        const auto target = preview_target(c.argument, [&](std::uint64_t window) {
            asked_for = window;
            return c.size;
        });
        EXPECT_EQ(asked_for.has_value(), c.asked);
        // Fatal, because the branch below dereferences the expected target as well.
        ASSERT_EQ(target.has_value(), c.expected.has_value());
        if (target) {
            EXPECT_EQ(target->hwnd, c.expected->hwnd);
            EXPECT_EQ(target->width, c.expected->width);
            EXPECT_EQ(target->height, c.expected->height);
            EXPECT_EQ(asked_for, c.expected->hwnd);
        } else {
            bool logged = false;
            for (const auto& m : capture.messages()) {
                // One matching message among those captured is enough. The text must hold the
                // argument unchanged.
                logged |= m.level == horavelle_platform::log::Level::Error && m.target == "horavelle_windows" &&
                          m.message == "Invalid preview window handle: " + c.argument;
            }
            EXPECT_TRUE(logged);
        }
    }
}

// A loop whose exit flag the handlers can set.
struct FakeLoop final : hw::ActiveEventLoop {
    std::expected<std::shared_ptr<hw::Window>, std::string> create_window(const hw::WindowAttributes&) override {
        return std::unexpected("no windows here");
    }
    // Only raises the flag; the tests go on delivering events afterwards, as the watch must cope
    // with that.
    void exit() override { exiting_ = true; }
    bool exiting() const override { return exiting_; }
    void set_control_flow(hw::ControlFlow) override {}
    hw::ControlFlow control_flow() const override { return hw::ControlFlow::wait(); }
    bool exiting_ = false;
};

// Ends the loop in the callback named by `exit_in` ("resumed" or an event's name).
struct ExitingClock final : hw::ApplicationHandler {
    std::string exit_in;
    std::vector<std::string> calls;
    void resumed(hw::ActiveEventLoop& loop) override { note(loop, "resumed"); }
    void window_event(hw::ActiveEventLoop& loop, hw::WindowId, const hw::WindowEvent& event) override {
        note(loop, std::string(hw::event_name(event)));
    }
    void about_to_wait(hw::ActiveEventLoop& loop) override { note(loop, "about_to_wait"); }
    // Records the call before ending the loop, so the call that exits is counted too.
    void note(hw::ActiveEventLoop& loop, const std::string& call) {
        calls.push_back(call);
        if (call == exit_in) loop.exit();
    }
};

// Only an exit raised inside resumed or a redraw counts as the face's failure; one raised by
// input, closing or waiting does not.
TEST(FaceFailureWatch, AnExitWhileResumingOrRedrawingIsTheFacesFailure) {
    const struct {
        std::string exit_in;
        bool failed;
    } cases[] = {
        {"resumed", true},         {"RedrawRequested", true}, {"CloseRequested", false}, {"Destroyed", false},
        {"KeyboardInput", false},  {"CursorMoved", false},     {"MouseInput", false},     {"about_to_wait", false},
        {"nowhere", false},
    };
    // RedrawRequested is left out because it is sent last, on its own. By then a case such as
    // CloseRequested has already ended the loop, and that late redraw must not turn it into a
    // failure.
    const std::vector<hw::WindowEvent> events{hw::Resized{{800, 600}}, hw::KeyboardInput{}, hw::CursorMoved{1, 2},
                                              hw::MouseInput{},         hw::CloseRequested{}, hw::Destroyed{}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit_in);
        ExitingClock clock;
        clock.exit_in = c.exit_in;
        FaceFailureWatch watch(clock);
        FakeLoop loop;
        watch.resumed(loop);
        for (const auto& event : events) watch.window_event(loop, {1}, event);
        watch.about_to_wait(loop);
        watch.window_event(loop, {1}, hw::RedrawRequested{});
        EXPECT_EQ(watch.face_failed(), c.failed);
        // Every call reached the clock.
        EXPECT_EQ(clock.calls.size(), events.size() + 3);
    }
}

// The clock calls exit during this redraw, but the flag was already set beforehand, so the redraw
// is not what ended the loop.
TEST(FaceFailureWatch, ARedrawAfterTheLoopWasEndedIsNoFailure) {
    ExitingClock clock;
    clock.exit_in = "RedrawRequested";
    FaceFailureWatch watch(clock);
    FakeLoop loop;
    loop.exit();
    watch.window_event(loop, {1}, hw::RedrawRequested{});
    EXPECT_FALSE(watch.face_failed());
}

}  // namespace
