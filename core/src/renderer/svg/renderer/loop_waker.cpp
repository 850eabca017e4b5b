// Jobs that ask the window for a frame when they end, while the renderer lives.

#include "horavelle_core/renderer/svg/renderer.hpp"

#include <mutex>

namespace horavelle_core::renderer::svg::renderer {

struct LoopWaker::Link {
    std::mutex mutex;
    // Valid while set: the waker holds the window and clears this before it lets go.
    ClockWindow* window = nullptr;

    void wake() {
        std::lock_guard lock(mutex);
        if (window != nullptr) window->request_redraw();
    }
};

LoopWaker::LoopWaker(SharedClockWindow window) : link_(std::make_shared<Link>()), window_(std::move(window)) {
    link_->window = window_.get();
}

LoopWaker& LoopWaker::operator=(LoopWaker&& other) noexcept {
    if (this != &other) {
        disconnect();
        link_ = std::move(other.link_);
        window_ = std::move(other.window_);
    }
    return *this;
}

LoopWaker::~LoopWaker() { disconnect(); }

void LoopWaker::disconnect() {
    if (!link_) return;
    {
        std::lock_guard lock(link_->mutex);
        link_->window = nullptr;
    }
    link_.reset();
}

jobs::RunJob LoopWaker::waking(jobs::RunJob run) const {
    return [run = std::move(run), link = link_](jobs::Job job) {
        run([job = std::move(job), link]() mutable {
            {
                auto local = std::move(job);
                local();
            }
            if (link) link->wake();
        });
    };
}

}  // namespace horavelle_core::renderer::svg::renderer
