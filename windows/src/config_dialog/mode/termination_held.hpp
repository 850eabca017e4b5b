#pragma once
// SIGINT and SIGTERM held back while a save runs. A save of several options is
// several changes of the settings file, one after the other: ended between two
// of them, the process would leave some options written and others not.

#include <signal.h>

namespace horavelle_windows::config_dialog {

// While it lives, SIGINT and SIGTERM are noted instead of acted on, on whichever
// thread of the process they reach (the dialog's toolkit may have left threads
// behind); the thread that made it is not even interrupted by them. When it ends,
// the signals are handled as before again, and one that came meanwhile is acted
// on then: by default the process ends. One at a time, on one thread.
class TerminationHeld {
public:
    TerminationHeld();
    ~TerminationHeld();
    TerminationHeld(const TerminationHeld&) = delete;
    TerminationHeld& operator=(const TerminationHeld&) = delete;

private:
    sigset_t previous_mask_;
    struct sigaction previous_interrupt_;
    struct sigaction previous_terminate_;
};

}  // namespace horavelle_windows::config_dialog
