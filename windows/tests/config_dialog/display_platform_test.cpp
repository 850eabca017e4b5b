/*
 * Checks how the settings dialog picks a Qt platform. The first test covers the list of candidates
 * derived from the environment, the second the search through that list for one that can show
 * windows. Both functions read variables through a reader passed in, so the tests supply maps and
 * leave the process environment alone.
 */
#include "config_dialog/display_platform.hpp"

#include "support/free_display.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace horavelle_windows::config_dialog;

// The returned reader owns the map, so it can outlive the argument. A variable set to an empty
// string is returned as such and differs from an unset one, which gives nullopt.
EnvironmentReader environment_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(DisplayPlatform, CandidatesComeFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> expected;
    };
    // A non-empty QT_QPA_PLATFORM overrides WAYLAND_DISPLAY. Its list is split at semicolons,
    // empty entries are dropped and options after a colon are kept. When nothing remains, as with
    // a lone semicolon, xcb is the fallback.
    const Case cases[] = {
        {{}, {"xcb"}},
        {{{"QT_QPA_PLATFORM", ""}}, {"xcb"}},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"wayland", "xcb"}},
        {{{"QT_QPA_PLATFORM", "offscreen"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {"offscreen"}},
        {{{"QT_QPA_PLATFORM", "wayland;;xcb:option"}}, {"wayland", "xcb:option"}},
        {{{"QT_QPA_PLATFORM", ";"}}, {"xcb"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(candidate_platforms(environment_of(c.environment)), c.expected);
    }
}

TEST(DisplayPlatform, NamesWhyNoPlatformCanShowWindows) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::expected<std::string, std::string> expected;
    };
    const std::string unused = horavelle_test::unused_x_display();
    // With an empty name the case below would test an unset DISPLAY a second time instead of a
    // display that cannot be opened.
    ASSERT_FALSE(unused.empty());
    // Candidates are tried in order and the first usable one is returned as typed, options and
    // capitals included. Earlier failures are then forgotten: xcb fails without DISPLAY in the
    // last case, yet the result is the offscreen entry. Only when all fail are the reasons joined,
    // in the order tried.
    const Case cases[] = {
        {{}, std::unexpected("no X display: DISPLAY is not set")},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}}, std::unexpected("no X display: DISPLAY is not set")},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", unused}}, std::unexpected("cannot open the X display '" + unused + "'")},
        {{{"QT_QPA_PLATFORM", "nosuch"}}, std::unexpected("the Qt platform plugin 'nosuch' is not installed")},
        {{{"QT_QPA_PLATFORM", "nosuch;xcb"}},
         std::unexpected("the Qt platform plugin 'nosuch' is not installed; no X display: DISPLAY is not set")},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, "offscreen"},
        {{{"QT_QPA_PLATFORM", "xcb;OFFSCREEN:fontengine=freetype"}}, "OFFSCREEN:fontengine=freetype"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_display_platform(environment_of(c.environment)), c.expected);
    }
}

}  // namespace
