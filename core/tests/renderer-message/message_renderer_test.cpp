/*
 * Runs the message renderer against a fake presenter whose log collects the sizes, the frames and
 * chosen refusals, so no window is needed. The picture is drawn when the renderer is made or
 * resized, and render() just hands the finished pixels over. The tests look at the lit area of
 * those pixels, at the log messages and at what remains after a failure.
 */
#include "horavelle_core/renderer/message.hpp"
#include "horavelle_core/svg/raster.hpp"
#include "message_support.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using namespace horavelle_core::renderer::message;
using horavelle_core::TimeOfDay;
using horavelle_core::renderer::WindowSize;
using horavelle_message_test::FakePresenter;
using horavelle_message_test::lit_box;
using horavelle_message_test::own_messages;
using horavelle_message_test::PresenterLog;
using horavelle_message_test::save_0rgb_png;

constexpr std::array<std::string_view, 2> lines{
    "No graphics card is available through Vulkan, Metal or Direct3D 12.",
    "This is usual in a virtual machine.",
};
constexpr MessageText message{"The screensaver cannot run on this computer", lines};

// The fake presenter reports into the log by reference, so a test declares the log before the
// renderer and can read it after each call.
std::unique_ptr<MessageRenderer> make(PresenterLog& log, MessageText text, WindowSize size) {
    return MessageRenderer::with_presenter(std::make_unique<FakePresenter>(log), text, size);
}

TEST(MessageRenderer, TheEmbeddedLogoIsA512PixelPng) {
    auto logo = horavelle_core::svg::raster::decode_png(
        {reinterpret_cast<const std::uint8_t*>(LOGO_PNG.data()), LOGO_PNG.size()});
    ASSERT_TRUE(logo.has_value()) << logo.error();
    EXPECT_EQ(logo->width(), 512u);
    EXPECT_EQ(logo->height(), 512u);
}

TEST(MessageRenderer, DrawsLogoAndTextsOnBlack) {
    PresenterLog log;
    horavelle_test::LogCapture capture;
    auto renderer = make(log, message, {800, 600});
    ASSERT_EQ(log.sizes.size(), 1u);
    EXPECT_EQ(log.sizes[0], std::pair(800u, 600u));
    EXPECT_TRUE(log.frames.empty()) << "nothing is shown before the first render";
    // The capture starts before the renderer is made, so a warning from drawing the picture would
    // show up here.
    EXPECT_TRUE(own_messages(capture).empty());

    renderer->render(TimeOfDay{});
    ASSERT_EQ(log.frames.size(), 1u);
    const auto& frame = log.frames[0];
    ASSERT_EQ(frame.size(), 800u * 600u);
    save_0rgb_png(frame, 800, 600, "message-800x600");

    // The pixels are 0RGB words: the top byte stays 0, so black is the plain value 0.
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint32_t p) { return (p >> 24) == 0; }));
    EXPECT_EQ(frame[0], 0u) << "a background pixel is 0 as a whole";
    EXPECT_EQ(frame[600 * 800 - 1], 0u);

    // The logo covers x 340..460, y 180..300; nothing is drawn above it.
    const auto logo = lit_box(frame, 800, 600, 0, 300);
    ASSERT_TRUE(logo.has_value());
    EXPECT_GE(logo->left, 340u);
    EXPECT_LE(logo->right, 460u);
    EXPECT_GE(logo->top, 180u);
    EXPECT_GT(logo->right - logo->left, 60u) << "the logo is drawn at its size";

    // The texts lie below the logo, centred, and inside the window's 90 %.
    const auto texts = lit_box(frame, 800, 600, 300);
    ASSERT_TRUE(texts.has_value());
    EXPECT_GT(texts->top, 320u);
    EXPECT_LT(texts->bottom, 410u);
    EXPECT_NEAR((texts->left + texts->right) / 2.0, 400.0, 4.0);
    // 90 % of 800 is 720, which leaves 40 pixels on either side.
    EXPECT_GE(texts->left, 40u);
    EXPECT_LE(texts->right, 760u);
}

// Both titles are drawn in the same window size, so the short one gives the natural height to
// compare with. The search starts at row 150, half the height, to leave out the logo.
TEST(MessageRenderer, ShrinksTextsWiderThanTheWindowAboutTheTitle) {
    const std::string long_title(120, 'W');
    PresenterLog narrow_log, wide_log;
    auto narrow = make(narrow_log, {"Short", {}}, {400, 300});
    auto wide = make(wide_log, {long_title, {}}, {400, 300});
    narrow->render({});
    wide->render({});
    save_0rgb_png(wide_log.frames.at(0), 400, 300, "message-wide-title");

    const auto short_box = lit_box(narrow_log.frames.at(0), 400, 300, 150);
    const auto wide_box = lit_box(wide_log.frames.at(0), 400, 300, 150);
    ASSERT_TRUE(short_box && wide_box);
    // At its natural size the short title is about 12 px tall; the long one is
    // made smaller until it fits 90 % of the width.
    EXPECT_GE(wide_box->left, 18u);
    // 90 % of 400 is 360, from 20 to 380; the two extra pixels allow for soft glyph edges.
    EXPECT_LE(wide_box->right, 382u);
    EXPECT_LT(wide_box->bottom - wide_box->top, short_box->bottom - short_box->top);
}

// Unescaped, the ampersand would make the SVG invalid and the tag would vanish from the text. An
// empty log and a wider box than the plain text's show that the characters were drawn.
TEST(MessageRenderer, MarkupCharactersAreDrawnAsWritten) {
    PresenterLog plain_log, markup_log;
    horavelle_test::LogCapture capture;
    auto plain = make(plain_log, {"a b c", {}}, {400, 300});
    auto markup = make(markup_log, {"a & <b> c", {}}, {400, 300});
    EXPECT_TRUE(own_messages(capture).empty()) << "the text lays out";
    plain->render({});
    markup->render({});
    const auto plain_box = lit_box(plain_log.frames.at(0), 400, 300, 150);
    const auto markup_box = lit_box(markup_log.frames.at(0), 400, 300, 150);
    ASSERT_TRUE(plain_box && markup_box);
    EXPECT_GT(markup_box->right - markup_box->left, plain_box->right - plain_box->left);
}

// Neither an unchanged size nor one with a zero side may reach the presenter, so its list stays at
// the one entry from construction.
TEST(MessageRenderer, ResizeDrawsAnewOnlyForANewNonZeroSize) {
    PresenterLog log;
    auto renderer = make(log, message, {300, 200});
    const std::vector<std::uint32_t> small(renderer->pixels().begin(), renderer->pixels().end());
    for (const WindowSize size : {WindowSize{300, 200}, WindowSize{0, 200}, WindowSize{300, 0}}) {
        renderer->resize(size.width, size.height);
        EXPECT_EQ(log.sizes.size(), 1u) << size.width << "x" << size.height;
        EXPECT_EQ(renderer->surface_size(), (WindowSize{300, 200}));
    }
    renderer->resize(640, 480);
    EXPECT_EQ(log.sizes.size(), 2u);
    EXPECT_EQ(renderer->pixels().size(), 640u * 480u);
    renderer->render({});
    EXPECT_EQ(log.frames.back().size(), 640u * 480u);
}

TEST(MessageRenderer, ARefusedSizeKeepsTheOldPicture) {
    PresenterLog log;
    horavelle_test::LogCapture capture;
    auto renderer = make(log, message, {300, 200});
    // Set after construction, so that the first size is still accepted.
    log.refuse_resize = "Surface size 4294967295x10 out of range for backend.";
    renderer->resize(4294967295u, 10);
    // The presenter is asked before the renderer's state changes: on a refusal the size and the
    // pixels still belong together, and the old picture can be shown again.
    EXPECT_EQ(renderer->surface_size(), (WindowSize{300, 200}));
    EXPECT_EQ(renderer->pixels().size(), 300u * 200u);
    const auto logged = own_messages(capture);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, horavelle_platform::log::Level::Warn);
    EXPECT_EQ(logged[0].message,
              "Could not resize the message surface: Surface size 4294967295x10 out of range for backend.");
}

// Unlike a refused size, this one is accepted by the presenter, and it is the drawing that fails.
// At four bytes per pixel a single row would need 2^32 bytes. The old pixels must go because they
// no longer match the size, and render() then presents nothing.
TEST(MessageRenderer, NoPixelMapMeansNothingIsShown) {
    PresenterLog log;
    auto renderer = make(log, message, {300, 200});
    // No pixel map is this wide: the size is taken, the picture dropped.
    renderer->resize(1u << 30, 1);
    EXPECT_EQ(renderer->surface_size(), (WindowSize{1u << 30, 1}));
    EXPECT_TRUE(renderer->pixels().empty());
    renderer->render({});
    EXPECT_TRUE(log.frames.empty());
}

TEST(MessageRenderer, AFailedPresentIsLoggedAndTheNextRenderTriesAgain) {
    PresenterLog log;
    horavelle_test::LogCapture capture;
    auto renderer = make(log, message, {300, 200});
    log.refuse_present = "the window is gone";
    renderer->render({});
    const auto logged = own_messages(capture);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, "Could not show the message: the window is gone");
    // Lifting the refusal is enough: the pixels were kept, so the second render shows them without
    // a resize.
    log.refuse_present.reset();
    renderer->render({});
    EXPECT_EQ(log.frames.size(), 1u);
    // The message is a still picture, so no timed redraw is asked for, not even after a failure.
    EXPECT_FALSE(renderer->next_wake_up().has_value());
}

}  // namespace
