// SDL's and libwayland's messages reach our log at their levels, under targets
// of their own, and SDL passes on exactly what the sink lets through.
#include "horavelle_platform/window_messages.hpp"

#include <SDL.h>
#include <wayland-client-core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace log = horavelle_platform::log;

// One message as the sink received it. The defaulted comparison covers level, target and text, so
// whole vectors of these can be compared, count and order included.
struct Kept {
    log::Level level;
    std::string target;
    std::string message;
    bool operator==(const Kept&) const = default;
};

// Google Test finds this by argument-dependent lookup and uses it to print a failed comparison
// readably.
void PrintTo(const Kept& kept, std::ostream* out) {
    *out << log::level_name(kept.level) << " " << kept.target << " '" << kept.message << "'";
}

// Lets through: "sdl::video" up to debug, "sdl::application" up to warn,
// "wayland" up to warn, nothing else.
class FilteringSink final : public log::Sink {
public:
    // The most verbose level that enabled() accepts for some target; keep the two in step.
    log::Level max_level() const override { return log::Level::Debug; }
    bool enabled(log::Level level, std::string_view target) const override {
        // Severe levels compare lower, so Error passes a limit of Debug or Warn.
        if (target == "sdl::video") return level <= log::Level::Debug;
        if (target == "sdl::application" || target == "wayland") return level <= log::Level::Warn;
        return false;
    }
    // Does not ask enabled() again: a message that should have been filtered out earlier is kept,
    // and fails the test.
    void write(log::Level level, std::string_view target, std::string_view message) override {
        std::lock_guard lock(mutex_);
        kept_.push_back({level, std::string(target), std::string(message)});
    }
    // Empties the list as it reads it, so each table case sees only its own messages.
    std::vector<Kept> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(kept_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

class WindowMessages : public testing::Test {
protected:
    void SetUp() override {
        // Saved before the routing below, so that TearDown can put SDL's own output back.
        SDL_LogGetOutputFunction(&sdl_output_, &sdl_output_data_);
        auto sink = std::make_unique<FilteringSink>();
        // Taken before the move, which leaves the unique_ptr empty; the fixture does not own the
        // sink.
        sink_ = sink.get();
        log::install(std::move(sink));
        horavelle_platform::window::route_window_messages();
    }
    void TearDown() override {
        log::install(nullptr);
        SDL_LogSetOutputFunction(sdl_output_, sdl_output_data_);
        // Priorities are global to SDL and would otherwise carry over into later tests.
        SDL_LogResetPriorities();
    }
    FilteringSink* sink_ = nullptr;
    SDL_LogOutputFunction sdl_output_ = nullptr;
    void* sdl_output_data_ = nullptr;
};

TEST_F(WindowMessages, SdlMessagesComeAtTheirLevelsUnderTheirCategories) {
    const struct {
        int category;
        SDL_LogPriority priority;
        // Empty when nothing may reach the sink.
        std::optional<Kept> kept;
    } cases[] = {
        {SDL_LOG_CATEGORY_VIDEO, SDL_LOG_PRIORITY_VERBOSE, std::nullopt},
        {SDL_LOG_CATEGORY_VIDEO, SDL_LOG_PRIORITY_DEBUG, Kept{log::Level::Debug, "sdl::video", "text"}},
        {SDL_LOG_CATEGORY_VIDEO, SDL_LOG_PRIORITY_CRITICAL, Kept{log::Level::Error, "sdl::video", "text"}},
        {SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, std::nullopt},
        {SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_WARN, Kept{log::Level::Warn, "sdl::application", "text"}},
        {SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_ERROR, std::nullopt},
        {SDL_LOG_CATEGORY_CUSTOM + 2, SDL_LOG_PRIORITY_CRITICAL, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.priority));
        SDL_LogMessage(c.category, c.priority, "%s", "text");
        const auto kept = sink_->take();
        if (c.kept) {
            // Exactly one message: a duplicate fails as well.
            EXPECT_EQ(kept, std::vector<Kept>{*c.kept});
        } else {
            EXPECT_TRUE(kept.empty());
        }
    }
}

TEST_F(WindowMessages, SdlPassesOnlyWhatTheSinkLetsThrough) {
    // SDL does not even format a message that the sink would drop.
    EXPECT_EQ(SDL_LogGetPriority(SDL_LOG_CATEGORY_VIDEO), SDL_LOG_PRIORITY_DEBUG);
    EXPECT_EQ(SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION), SDL_LOG_PRIORITY_WARN);
    // One past the highest priority, so even a critical message falls below it and the category is
    // silent.
    EXPECT_EQ(SDL_LogGetPriority(SDL_LOG_CATEGORY_AUDIO), SDL_NUM_LOG_PRIORITIES);
    EXPECT_EQ(SDL_LogGetPriority(SDL_LOG_CATEGORY_CUSTOM + 2), SDL_NUM_LOG_PRIORITIES);
}

TEST_F(WindowMessages, WaylandComplaintsAreWarningsWithoutTheirNewline) {
    // Looking for a Wayland display without a runtime folder makes libwayland complain.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because changing the environment may invalidate the pointer from getenv.
    const std::optional<std::string> saved = runtime ? std::optional<std::string>(runtime) : std::nullopt;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("WAYLAND_DISPLAY");
    // With a null name and no WAYLAND_DISPLAY, libwayland falls back to its default socket name,
    // which it looks up in the runtime folder.
    wl_display* display = wl_display_connect(nullptr);
    // Restored before the assertion, which leaves the test at once on failure.
    if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    ASSERT_EQ(display, nullptr);
    EXPECT_EQ(sink_->take(), (std::vector<Kept>{{log::Level::Warn, "wayland",
                                                 "error: XDG_RUNTIME_DIR is invalid or not set in the environment."}}));
}

}  // namespace
