/*
 * Sends what SDL and the Wayland client library report to the program's own log.
 * route_window_messages installs a call-back for each and sets SDL's priorities from what the log
 * lets through at that moment, so that SDL drops unwanted messages early; a log level changed
 * later needs another call to reach SDL. The set-up and the SDL call-back share the same two
 * mappings, so both judge a message alike.
 */
#include "horavelle_platform/window_messages.hpp"

#include <SDL.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace horavelle_platform::window {

namespace {

constexpr std::string_view wayland_target = "wayland";

// SDL's priority is only a lower bound taken at set-up, so each message is checked again against
// the log as it stands now.
void write_sdl_message(void*, int category, SDL_LogPriority priority, const char* message) {
    const log::Level level = sdl_log_level(priority);
    const std::string_view target = sdl_log_target(category);
    if (log::enabled(level, target)) log::write(level, target, message != nullptr ? message : "");
}

void write_wayland_message(const char* format, va_list arguments) {
    if (!log::enabled(log::Level::Warn, wayland_target)) return;
    va_list copy;
    va_copy(copy, arguments);
    // Only measures: without a buffer, vsnprintf returns the length the text needs. It uses up the
    // copy, which leaves `arguments` fresh for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return;
    // One byte more for the terminating null: "abc\n" has length 4, gets 5 bytes and is logged as
    // 3 characters.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    log::write(log::Level::Warn, wayland_target, text);
}

// The most verbose SDL priority whose level the sink lets through for the
// category; SDL_NUM_LOG_PRIORITIES (nothing) when it lets none through.
SDL_LogPriority lowest_passed(int category) {
    // Goes from verbose to critical, so a log that takes warnings and up yields
    // SDL_LOG_PRIORITY_WARN.
    for (int priority = SDL_LOG_PRIORITY_VERBOSE; priority < SDL_NUM_LOG_PRIORITIES; ++priority) {
        if (log::enabled(sdl_log_level(priority), sdl_log_target(category))) return static_cast<SDL_LogPriority>(priority);
    }
    return SDL_NUM_LOG_PRIORITIES;
}

}  // namespace

std::string_view sdl_log_target(int category) {
    switch (category) {
        case SDL_LOG_CATEGORY_APPLICATION: return "sdl::application";
        case SDL_LOG_CATEGORY_ERROR: return "sdl::error";
        case SDL_LOG_CATEGORY_ASSERT: return "sdl::assert";
        case SDL_LOG_CATEGORY_SYSTEM: return "sdl::system";
        case SDL_LOG_CATEGORY_AUDIO: return "sdl::audio";
        case SDL_LOG_CATEGORY_VIDEO: return "sdl::video";
        case SDL_LOG_CATEGORY_RENDER: return "sdl::render";
        case SDL_LOG_CATEGORY_INPUT: return "sdl::input";
        case SDL_LOG_CATEGORY_TEST: return "sdl::test";
        default: return "sdl::custom";
    }
}

log::Level sdl_log_level(int priority) {
    switch (priority) {
        case SDL_LOG_PRIORITY_VERBOSE: return log::Level::Trace;
        case SDL_LOG_PRIORITY_DEBUG: return log::Level::Debug;
        case SDL_LOG_PRIORITY_INFO: return log::Level::Info;
        case SDL_LOG_PRIORITY_WARN: return log::Level::Warn;
        default: return log::Level::Error;  // error, critical
    }
}

void route_window_messages() {
    SDL_LogSetOutputFunction(&write_sdl_message, nullptr);
    // Categories past the named ones take the setting for all.
    SDL_LogSetAllPriority(lowest_passed(SDL_LOG_CATEGORY_CUSTOM));
    // Has to follow the setting for all, which overwrites the priority of the named categories
    // too.
    for (int category = SDL_LOG_CATEGORY_APPLICATION; category < SDL_LOG_CATEGORY_RESERVED1; ++category) {
        SDL_LogSetPriority(category, lowest_passed(category));
    }
    wl_log_set_handler_client(&write_wayland_message);
}

}  // namespace horavelle_platform::window
