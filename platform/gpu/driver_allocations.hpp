#pragma once
// Marks what the GL driver allocates while a call is under way as not ours to
// free. Mesa keeps a few blocks per process and per context for good (draw state,
// the loader's once-only set-up while a context is made) and unloads the code
// that made them, so LeakSanitizer would report them with no frame that a
// suppression could match, failing every drawing program. Only what is
// allocated during the guarded call is exempt; our own blocks are still checked.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace horavelle_platform::gpu::detail {

class DriverAllocations {
public:
#if defined(__SANITIZE_ADDRESS__)
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#else
    DriverAllocations() {}  // user-provided: a guard is never an unused variable
#endif
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};

}  // namespace horavelle_platform::gpu::detail
