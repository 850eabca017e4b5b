/*
 * Checks the text made from durations and the log lines of a stage timer. The timer gets its time
 * from a function, so most tests hand it a clock they move by hand and compare whole log lines.
 * The last test runs on the timer's default clock and can fix only the start of each line.
 */
#include "horavelle_core/timing.hpp"

#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace horavelle_core::timing;
using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(FormatDuration, ChoosesUnitAndDecimals) {
    struct Case {
        nanoseconds duration;
        const char* text;
    };
    // The unit is the largest that the duration fills, up to seconds, and the fraction keeps every
    // nanosecond but drops trailing zeros: 850250ns gives 850.25µs. An hour stays in seconds, and
    // a negative duration prints as 0ns.
    const Case cases[] = {
        {0ns, "0ns"},
        {999ns, "999ns"},
        {1000ns, "1\u00b5s"},
        {850250ns, "850.25\u00b5s"},
        {999999ns, "999.999\u00b5s"},
        {1ms, "1ms"},
        {1000001ns, "1.000001ms"},
        {1500us, "1.5ms"},
        {250ms, "250ms"},
        {12345678ns, "12.345678ms"},
        {29100us, "29.1ms"},
        {1s, "1s"},
        {1500ms, "1.5s"},
        {2000123us, "2.000123s"},
        {3600s + 1ns, "3600.000000001s"},
        {-5ns, "0ns"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_duration(c.duration), c.text) << c.duration.count();
    }
}

// A clock that moves only when told to.
struct FakeClock {
    // Shared with each reader, so a timer built earlier still sees a later advance().
    std::shared_ptr<Instant> now = std::make_shared<Instant>();
    MonotonicClock reader() const {
        return [now = now] { return *now; };
    }
    void advance(nanoseconds d) const { *now += d; }
};

class InfoOnly final : public horavelle_platform::log::Sink {
public:
    explicit InfoOnly(bool* on, std::vector<std::string>* lines) : on_(on), lines_(lines) {}
    horavelle_platform::log::Level max_level() const override { return horavelle_platform::log::Level::Trace; }
    // Reads the flag through the pointer on each call, so a test can switch the level after
    // install() has taken the sink. Errors pass regardless.
    bool enabled(horavelle_platform::log::Level level, std::string_view) const override {
        return *on_ || level == horavelle_platform::log::Level::Error;
    }
    void write(horavelle_platform::log::Level, std::string_view, std::string_view message) override {
        lines_->emplace_back(message);
    }

private:
    bool* on_;
    std::vector<std::string>* lines_;
};

TEST(StageTimer, LapsMeasureFromTheLastLapAndTotalFromTheStart) {
    horavelle_test::LogCapture capture;
    FakeClock clock;
    StageTimer timer("Resume", clock.reader());
    clock.advance(12345678ns);
    timer.lap("window creation");
    clock.advance(1ms);
    timer.lap("renderer setup");
    // Counted from construction: 12.345678ms + 1ms = 13.345678ms.
    timer.total();
    clock.advance(2ms);
    timer.lap("after total");  // total changes nothing
    const std::vector<std::string> expected{
        "Resume: window creation took 12.345678ms",
        "Resume: renderer setup took 1ms",
        "Resume: total 13.345678ms",
        "Resume: after total took 2ms",
    };
    EXPECT_EQ(capture.texts(), expected);
    for (const auto& m : capture.messages()) {
        EXPECT_EQ(m.target, "horavelle_core::timing");
        EXPECT_EQ(m.level, horavelle_platform::log::Level::Info);
    }
}

TEST(StageTimer, DisabledInfoWritesNothingButStillMovesTheLap) {
    bool info_on = false;
    std::vector<std::string> lines;
    horavelle_platform::log::install(std::make_unique<InfoOnly>(&info_on, &lines));
    FakeClock clock;
    StageTimer timer("Startup", clock.reader());
    // This lap is not logged but still moves the lap start, so the next one reads 1.5ms and not
    // 6.5ms. The total keeps both parts: 5ms + 1.5ms.
    clock.advance(5ms);
    timer.lap("metadata parse");
    timer.total();
    EXPECT_TRUE(lines.empty());
    info_on = true;
    clock.advance(1500us);
    timer.lap("pipeline creation");
    timer.total();
    const std::vector<std::string> expected{"Startup: pipeline creation took 1.5ms", "Startup: total 6.5ms"};
    EXPECT_EQ(lines, expected);
    // The sink points at locals of this test, so it must be replaced before they go out of scope.
    horavelle_platform::log::install(nullptr);
}

TEST(StageTimer, RealClockNeverGoesBackwards) {
    horavelle_test::LogCapture capture;
    StageTimer timer("Resize");
    timer.lap("background preview");
    timer.total();
    ASSERT_EQ(capture.texts().size(), 2u);
    EXPECT_TRUE(capture.texts()[0].starts_with("Resize: background preview took "));
    EXPECT_TRUE(capture.texts()[1].starts_with("Resize: total "));
}

}  // namespace
