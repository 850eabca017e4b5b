// The recording back end's log.

#include "horavelle_platform/gpu_recording.hpp"

namespace horavelle_platform::gpu {

// Appends events to a log and holds a surface size and a frames-available flag, which the
// recording path of the surface code asks for when it acquires a frame. One mutex guards all of
// it, so threads may record, read and change settings at once, and events stand in the order the
// lock was won. Readers get copies, which later events or a clear leave untouched.
void Recorder::record(RecordedEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<RecordedEvent> Recorder::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> Recorder::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(events_.size());
    for (const auto& e : events_) out.push_back(e.text);
    return out;
}

std::vector<RecordedEvent> Recorder::events_of(EventKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedEvent> out;
    for (const auto& e : events_) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

// Empties the log only: the surface size and frame availability stay as they were last set.
void Recorder::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void Recorder::set_surface_size(std::uint32_t width, std::uint32_t height) {
    std::lock_guard lock(mutex_);
    surface_width_ = width;
    surface_height_ = height;
}

void Recorder::set_frames_available(bool available) {
    std::lock_guard lock(mutex_);
    frames_available_ = available;
}

std::uint32_t Recorder::surface_width() const {
    std::lock_guard lock(mutex_);
    return surface_width_;
}

std::uint32_t Recorder::surface_height() const {
    std::lock_guard lock(mutex_);
    return surface_height_;
}

bool Recorder::frames_available() const {
    std::lock_guard lock(mutex_);
    return frames_available_;
}

}  // namespace horavelle_platform::gpu
