// Detached threads for jobs.

#include "horavelle_core/renderer/svg/jobs.hpp"

#include "horavelle_platform/fatal.hpp"

#include <string>
#include <system_error>
#include <thread>

namespace horavelle_core::renderer::svg::jobs {

void spawn_detached(Job job) {
    try {
        std::thread thread([job = std::move(job)]() mutable {
            try {
                // Moved into the frame so that what the job holds (its sender
                // above all) is released before the thread ends, even when the
                // job ends by an exception: the receiver then sees the channel
                // closed without a message.
                auto local = std::move(job);
                local();
            } catch (...) {
            }
        });
        thread.detach();
    } catch (const std::system_error& error) {
        horavelle_platform::fatal(std::string("failed to spawn thread: ") + error.what());
    }
}

}  // namespace horavelle_core::renderer::svg::jobs
