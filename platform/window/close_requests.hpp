#pragma once
// Whether SDL's event queue is up for close requests from other threads. The
// event loop's shared state opens it once SDL's video subsystem has started and
// closes it before that subsystem stops, so that no other thread pushes into a
// queue SDL is taking down.

namespace horavelle_platform::window::detail {

void open_close_requests();
void close_close_requests();

}  // namespace horavelle_platform::window::detail
