/*
 * Reacts to window events: it passes sizes and redraw requests to the clock view and ends the loop
 * on closing, on a failed draw or, if exit_on_input is set, on user input. Each event variant is
 * visited by one lambda, and the view may still be missing when an event arrives.
 */
#include "horavelle_core/app.hpp"
#include "horavelle_platform/log.hpp"

#include <cmath>

namespace horavelle_core::app {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::app"};

// How far the cursor may drift from where it was first seen before it counts
// as the user moving the mouse, in physical pixels.
constexpr double cursor_tolerance = 10.0;

// Merges the lambdas into one visitor whose overloads are picked by event type; an event type
// without a matching lambda would not compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

void App::exit_for_input(hw::ActiveEventLoop& loop, std::string_view reason) {
    logger.info("Exiting: {}", reason);
    loop.exit();
}

void App::window_event(hw::ActiveEventLoop& loop, hw::WindowId, const hw::WindowEvent& event) {
    std::visit(
        Overloaded{
            [&](const hw::Resized& resized) {
                if (view_) view_->resize(resized.size.width, resized.size.height);
            },
            [&](const hw::CloseRequested&) {
                logger.info("Window closed");
                loop.exit();
            },
            [&](const hw::Destroyed&) {
                logger.info("Window closed");
                loop.exit();
            },
            [&](const hw::KeyboardInput& key) {
                if (key.synthetic || !exit_on_input) return;
                exit_for_input(loop, "key pressed");
            },
            [&](const hw::CursorMoved& moved) {
                if (!exit_on_input) return;
                // The first position only sets the origin, as a cursor event need not mean that
                // the user moved the mouse. Later distances are measured from that origin, not
                // from the previous event, so slow drift adds up: from (100, 100), a move to (106,
                // 108) is exactly 10 pixels and stays, while (107, 108) exits.
                if (!cursor_origin_) {
                    cursor_origin_ = std::pair{moved.x, moved.y};
                    return;
                }
                const double distance = std::hypot(moved.x - cursor_origin_->first, moved.y - cursor_origin_->second);
                if (distance > cursor_tolerance) exit_for_input(loop, "mouse moved");
            },
            [&](const hw::MouseWheel&) {
                if (exit_on_input) exit_for_input(loop, "mouse or touch input");
            },
            [&](const hw::MouseInput&) {
                if (exit_on_input) exit_for_input(loop, "mouse or touch input");
            },
            [&](const hw::Touch&) {
                if (exit_on_input) exit_for_input(loop, "mouse or touch input");
            },
            [&](const hw::RedrawRequested&) {
                if (view_ && !view_->poll_and_tick()) loop.exit();
                // Has an effect only while the window has not been shown yet.
                show_once();
            },
        },
        event);
}

}  // namespace horavelle_core::app
