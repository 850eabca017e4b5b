#pragma once
// Jobs that run away from the event loop, and what starts them.
//
//     auto [sender, receiver] = oneshot_channel<Result>();   // jobs/channel.hpp
//     run_job([sender = std::move(sender)]() mutable { std::move(sender).send(work()); });
//
// A job owns (or shares) everything it reads: whoever started it may be gone
// before it ends, and nothing waits for it.

#include <functional>

namespace horavelle_core::renderer::svg::jobs {

using Job = std::move_only_function<void()>;

// Starts a job: on another thread in the program, when a test chooses in tests.
using RunJob = std::function<void(Job)>;

// Runs a job on a new detached thread (unnamed, default stack); a thread that
// cannot be started ends the process. A job that ends by an exception ends
// quietly, as if it had returned (its channel then closes without a message).
void spawn_detached(Job job);

}  // namespace horavelle_core::renderer::svg::jobs
