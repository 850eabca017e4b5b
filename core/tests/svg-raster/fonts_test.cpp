#include "raster_support.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

namespace {

const std::string WITH_TEXT =
    svg(R"~(width="100" height="40")~", R"~(<text x="5" y="30" font-size="24">12:34</text>)~");
const std::string WITHOUT_TEXT = svg(R"~(width="100" height="40")~", R"~(<rect width="10" height="10"/>)~");

long font_log_lines(const horavelle_test::LogCapture& capture) {
    const auto messages = capture.messages();
    return std::count_if(messages.begin(), messages.end(), [](const horavelle_test::LoggedMessage& m) {
        return m.target == "horavelle_core::svg::raster" && m.level == horavelle_platform::log::Level::Debug &&
               m.message.starts_with("Loaded system fonts: ") && m.message.ends_with(" faces") &&
               m.message != "Loaded system fonts: 0 faces";
    });
}

// Runs in a process of its own, where no font database exists yet; the exit
// status names the first step that went wrong.
[[noreturn]] void font_database_lifecycle() {
    horavelle_test::LogCapture capture;
    if (!raster::parse_svg_tree(WITHOUT_TEXT)) _exit(10);
    if (!raster::parse_svg_tree_without_fonts(WITH_TEXT)) _exit(11);
    if (font_log_lines(capture) != 0) _exit(12);  // no fonts loaded yet

    if (!raster::parse_svg_tree(WITH_TEXT)) _exit(13);
    if (font_log_lines(capture) != 1) _exit(14);

    const auto first = raster::font_database();
    std::vector<std::thread> threads;
    std::atomic<bool> same = true;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (!raster::parse_svg_tree(WITH_TEXT) || raster::font_database() != first) same = false;
        });
    }
    for (auto& thread : threads) thread.join();
    if (!same) _exit(15);
    if (font_log_lines(capture) != 1) _exit(16);  // reused, never loaded again
    _exit(0);
}

}  // namespace

TEST(FontDatabaseDeathTest, LoadedOnceByTheFirstTextParse) {
    // A fresh process: other tests here have built the database already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(font_database_lifecycle(), ::testing::ExitedWithCode(0), "");
}

TEST(FontDatabase, GenericFamiliesMapToTheirNamedFonts) {
    auto render = [](std::string_view family) {
        return raster::render_svg_to_fit(
            svg(R"~(width="200" height="40")~",
                fmt::format(R"~(<text x="5" y="30" font-size="24" font-family="{}">Horavelle 12:34</text>)~", family)),
            200, 40);
    };
    struct Case {
        const char* generic;
        const char* named;
    };
    for (const Case& c : {Case{"serif", "Times New Roman"}, Case{"sans-serif", "Arial"}, Case{"monospace", "Courier New"}}) {
        const raster::Pixmap generic = render(c.generic);
        const raster::Pixmap named = render(c.named);
        save_png(generic, fmt::format("raster-font-{}", c.generic));
        EXPECT_TRUE(std::ranges::any_of(generic.data(), [](std::uint8_t b) { return b != 0; })) << c.generic;
        EXPECT_TRUE(std::ranges::equal(generic.data(), named.data())) << c.generic << " differs from " << c.named;
    }
    // Sans and serif really are different fonts.
    EXPECT_FALSE(std::ranges::equal(render("serif").data(), render("sans-serif").data()));
}
