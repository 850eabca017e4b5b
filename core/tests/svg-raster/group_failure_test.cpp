// What a group that cannot be drawn says: a lack of memory and librsvg's own
// failure each tell what failed, and a copy that librsvg refuses is logged.

#include "raster_support.hpp"

#include "support/log_capture.hpp"
#include "svg/raster/group_handle.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

namespace {

// A group whose `use`s refer, level by level, to four times as many elements
// as the level below: past librsvg's limit of referenced elements.
std::string referring_too_much() {
    std::string body = R"(<defs><g id="l0"/>)";
    for (int level = 1; level <= 10; ++level) {
        body += fmt::format(R"(<g id="l{}">)", level);
        for (int i = 0; i < 4; ++i) body += fmt::format(R"(<use href="#l{}"/>)", level - 1);
        body += "</g>";
    }
    return svg(R"(width="100" height="100")", body + R"(</defs><g id="g"><use href="#l10"/></g>)");
}

}  // namespace

TEST(GroupFailures, LibrsvgsOwnFailureIsToldInItsWords) {
    auto tree = raster::parse_svg_tree(referring_too_much());
    ASSERT_TRUE(tree) << tree.error();
    const std::string expected = "Element 'g' cannot be drawn: librsvg: exceeded more than 500000 referenced elements";
    auto window = raster::render_group_at_window_scale(*tree, "g", 100, 100);
    ASSERT_FALSE(window);
    EXPECT_EQ(window.error(), expected);
    auto cropped = raster::render_group_cropped(*tree, "g", 1.0f);
    ASSERT_FALSE(cropped);
    EXPECT_EQ(cropped.error(), expected);
}

TEST(GroupFailures, APictureThatFindsNoMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than any limit this test sets";
#else
    // A group of 8000 x 6000 pixels at scale 1 needs pictures of about 190
    // MB, and at the scale of a 20000 x 20000 window one of 1.2 GB, which a
    // process limited to 100 MB more than it has cannot have.
    auto tree = raster::parse_svg_tree(
        svg(R"(width="8000" height="6000")", R"(<g id="g"><rect width="8000" height="6000" fill="#08f"/></g>)"));
    ASSERT_TRUE(tree) << tree.error();
    struct Case {
        const char* name;
        std::function<std::string()> draw;
        const char* said;
    };
    const Case cases[] = {
        {"cropped",
         [&tree] {
             const auto cropped = raster::render_group_cropped(*tree, "g", 1.0f);
             return cropped ? std::string("drawn") : cropped.error();
         },
         "Element 'g' cannot be drawn: no memory for a picture of 8004 x 6004 pixels"},
        {"at window scale",
         [&tree] {
             const auto window = raster::render_group_at_window_scale(*tree, "g", 20000, 20000);
             return window ? std::string("drawn") : window.error();
         },
         "Element 'g' cannot be drawn: no memory for a picture of 20000 x 15000 pixels"},
    };
    for (const Case& c : cases) {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t limit = rlim_t(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{100} << 20);
            const rlimit address_space{limit, limit};
            ::setrlimit(RLIMIT_AS, &address_space);
            const std::string said = c.draw();
            (void)!::write(channel[1], said.data(), said.size());
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string said;
        char buffer[256];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, std::size_t(n));
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(said, c.said) << c.name;
    }
#endif
}

TEST(GroupFailures, ACopyThatLibrsvgRefusesIsLoggedAndTheDrawingItselfServes) {
    auto tree = raster::parse_svg_tree(svg(R"(width="200" height="100")",
                                           R"~(<g opacity="0.5"><g id="g"><rect width="20" height="20" fill="#c00"/></g></g>)~"));
    ASSERT_TRUE(tree) << tree.error();
    const raster::SvgTree::Impl& impl = tree->impl();
    // librsvg refuses whatever it is given, as it refuses a copy past its limits.
    raster::detail::HandleCache cache(
        [](std::string_view) { return std::unexpected(std::string("cannot load more than 1000000 XML elements")); });
    horavelle_test::LogCapture log;
    const raster::detail::Box region{-50, -50, 300, 200};
    const raster::detail::GroupHandle first(impl, impl.find("g"), raster::detail::Root::Region, region, cache);
    const raster::detail::GroupHandle second(impl, impl.find("g"), raster::detail::Root::Region, region, cache);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u) << "the refusal is told once, when it happens";
    EXPECT_EQ(messages[0].level, horavelle_platform::log::Level::Warn);
    EXPECT_EQ(messages[0].target, "horavelle_core::svg::raster");
    EXPECT_EQ(messages[0].message,
              "Element 'g' is drawn on the drawing itself: librsvg refuses the copy made to draw it alone: "
              "cannot load more than 1000000 XML elements");

    // The drawing's own handle draws it, on the drawing's canvas.
    EXPECT_EQ(first.region().width, 200);
    EXPECT_EQ(first.region().height, 100);
    auto pixmap = raster::Pixmap::create(200, 100);
    ASSERT_TRUE(pixmap);
    {
        raster::detail::CairoCanvas canvas(*pixmap, false);
        ASSERT_TRUE(canvas.ok());
        EXPECT_TRUE(first.draw(canvas.cr(), "#g", 1.0, 0.0, 0.0));
    }
    EXPECT_NE(at(*pixmap, 10, 10).a, 0);
}
