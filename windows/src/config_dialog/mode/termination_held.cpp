#include "config_dialog/mode/termination_held.hpp"

#include <csignal>

#include <pthread.h>

namespace horavelle_windows::config_dialog {

namespace {

// The signal that came while held, 0 for none.
volatile std::sig_atomic_t noted_signal = 0;

extern "C" void note_signal(int signal) { noted_signal = signal; }

sigset_t termination_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

TerminationHeld::TerminationHeld() {
    noted_signal = 0;
    const sigset_t signals = termination_signals();
    pthread_sigmask(SIG_BLOCK, &signals, &previous_mask_);
    // Blocking in this thread alone is not enough: the system hands a signal sent
    // to the process to any thread that does not block it.
    struct sigaction noting {};
    noting.sa_handler = note_signal;
    noting.sa_mask = signals;
    noting.sa_flags = SA_RESTART;
    sigaction(SIGINT, &noting, &previous_interrupt_);
    sigaction(SIGTERM, &noting, &previous_terminate_);
}

TerminationHeld::~TerminationHeld() {
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGTERM, &previous_terminate_, nullptr);
    // One still pending (every thread blocked it) is delivered here, as before.
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    // One that another thread noted is sent again, to be acted on as before.
    if (const int signal = noted_signal; signal != 0) std::raise(signal);
}

}  // namespace horavelle_windows::config_dialog
