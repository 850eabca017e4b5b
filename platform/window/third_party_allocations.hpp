#pragma once
// Marks the blocks that SDL's drivers allocate for the rest of the process (Mesa's
// EGL and GLX, D-Bus) while the window shell asks SDL for something, so that
// LeakSanitizer does not report them: those libraries are loaded and unloaded by
// SDL, and a report about them names no frame that a suppression could match.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace horavelle_platform::window::detail {

class ThirdPartyAllocations {
public:
#if defined(__SANITIZE_ADDRESS__)
    ThirdPartyAllocations() { __lsan_disable(); }
    ~ThirdPartyAllocations() { __lsan_enable(); }
#else
    ThirdPartyAllocations() {}  // user-provided: a guard is never an unused variable
#endif
    ThirdPartyAllocations(const ThirdPartyAllocations&) = delete;
    ThirdPartyAllocations& operator=(const ThirdPartyAllocations&) = delete;
};

}  // namespace horavelle_platform::window::detail
