#pragma once
// Test helper: brings SDL's own X connection up to date. Returns once the X
// server has carried out every request that SDL sent on it, and SDL's X
// library holds every event that the server sent SDL before: the event loop's
// next iteration hands them all out. A test that has just made input on its
// own connection (and synchronised that one) knows then that the loop's next
// iteration sees it, however long the busy machine keeps the server waiting.
// For tests on the loop's thread, with SDL on its X11 driver.

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace horavelle_test {

// False, with SDL's reason in `why`, when the window is no X11 window.
inline bool sync_sdl_x11_connection(SDL_Window* window, std::string* why = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        if (why != nullptr) *why = SDL_GetError();
        return false;
    }
    XSync(info.info.x11.display, False);
    return true;
}

}  // namespace horavelle_test
