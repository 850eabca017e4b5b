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
    const std::string no_ids[] = {"none"};
    if (!raster::parse_svg_tree(WITHOUT_TEXT)) _exit(10);
    if (!raster::locate_markers(WITHOUT_TEXT, no_ids)) _exit(11);
    if (font_log_lines(capture) != 0) _exit(12);  // no fonts loaded yet

    // The first text, even one parsed only to look markers up, sets fonts up.
    if (!raster::locate_markers(WITH_TEXT, no_ids)) _exit(13);
    if (font_log_lines(capture) != 1) _exit(14);
    if (!raster::parse_svg_tree(WITH_TEXT)) _exit(17);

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

// A face whose glyph marker is a text: looking it up lays text out.
const std::string TEXT_MARKER_FACE = svg(R"~(width="200" height="40")~",
                                         R"~(<text id="mark" x="5" y="30" font-size="24" font-family="sans-serif">12:34</text>)~");
const std::string ARIAL_TEXT = svg(R"~(width="200" height="40")~",
                                   R"~(<text x="5" y="30" font-size="24" font-family="Arial">12:34</text>)~");

struct TextLook {
    std::optional<raster::PointF> marker;
    raster::PixelBytes picture;
};

TextLook look_at_text() {
    const std::string ids[] = {"mark"};
    auto located = raster::locate_markers(TEXT_MARKER_FACE, ids);
    TextLook look;
    if (located && located->size() == 1) look.marker = located->front();
    look.picture = raster::render_svg_to_fit(TEXT_MARKER_FACE, 200, 40).take_data();
    return look;
}

// Runs in a process of its own: the first text of the process is a marker
// looked up on one thread; text then looks the same on both threads, in the
// font the generic family stands for, and the marker lies in the same place.
[[noreturn]] void text_on_two_threads(bool worker_first) {
    TextLook main_look, worker_look;
    auto on_worker = [&] { std::thread([&] { worker_look = look_at_text(); }).join(); };
    if (worker_first) on_worker();
    main_look = look_at_text();
    if (!worker_first) on_worker();
    if (!main_look.marker || !worker_look.marker) _exit(20);
    if (main_look.marker->x != worker_look.marker->x || main_look.marker->y != worker_look.marker->y) _exit(21);
    if (main_look.picture != worker_look.picture) _exit(22);
    if (main_look.picture != raster::render_svg_to_fit(ARIAL_TEXT, 200, 40).take_data()) _exit(23);
    _exit(0);
}

}  // namespace

TEST(FontDatabaseDeathTest, EveryThreadLaysTextOutWithTheSameFonts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool worker_first : {false, true}) {
        EXPECT_EXIT(text_on_two_threads(worker_first), ::testing::ExitedWithCode(0), "") << "worker first: " << worker_first;
    }
}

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
