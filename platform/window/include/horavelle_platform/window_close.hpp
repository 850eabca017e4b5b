#pragma once
// Closing the windows from outside the event loop's thread.
//
// A process that takes SIGINT and SIGTERM itself (a thread that waits for them)
// tells SDL to leave them alone, and asks the event loop to close its windows
// from that thread:
//
//     leave_termination_signals_to_process();   // before SDL starts
//     ...                                        // on the signal, on any thread:
//     request_close_from_any_thread();
//
// The request is what SDL makes of these signals on its own: every live window
// gets `CloseRequested` (the loop ends at once when there is none), in the
// loop's next iteration. A loop that sleeps is woken for it.

namespace horavelle_platform::window {

// SDL installs no handlers of its own for SIGINT and SIGTERM. Call before
// anything starts SDL (the first EventLoop::create, the GPU layer).
void leave_termination_signals_to_process();

// Puts the close request into the event loop's queue. Any thread may call it,
// at any moment: before an event loop exists, or after the last one is gone,
// nothing happens and it gives false.
bool request_close_from_any_thread();

}  // namespace horavelle_platform::window
