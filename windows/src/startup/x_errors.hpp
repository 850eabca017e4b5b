#pragma once
// X errors must never end the process.

namespace horavelle_windows::startup {

// Installs a process-wide X error handler that logs an error at debug level
// and goes on. Called before the event loop starts the video subsystem, which
// takes this handler as the one to put back when it shuts down: closing the
// display then reports errors of requests about windows that are gone (a
// preview's parent destroyed while the clock ran), and the library's default
// handler would end the process with status 1 there.
void keep_x_errors_from_ending_the_process();

}  // namespace horavelle_windows::startup
