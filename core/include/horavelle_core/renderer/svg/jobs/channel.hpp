#pragma once
// A one-shot channel: one sender sends at most one value to one receiver, which
// looks for it without waiting.
//
//     auto [sender, receiver] = oneshot_channel<Message>();
//     spawn_detached([sender = std::move(sender)]() mutable { std::move(sender).send(work()); });
//     ...
//     auto got = receiver.try_receive();
//     if (auto* message = std::get_if<Message>(&got)) ...   // arrived
//     else if (std::holds_alternative<Disconnected>(got)) ... // sender gone without sending
//
// Dropping the receiver abandons the job: a later send fails and its value is
// dropped on the sending thread. Dropping the sender without sending closes the
// channel, which the receiver sees as `Disconnected`.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace horavelle_core::renderer::svg::jobs {

// Nothing has arrived yet and the sender may still send.
struct Pending {};
// The sender is gone and nothing (more) is to come.
struct Disconnected {};

template <typename T>
using Received = std::variant<Pending, Disconnected, T>;

namespace detail {
template <typename T>
struct OneshotState {
    std::mutex mutex;
    std::optional<T> value;
    bool sender_alive = true;
    bool receiver_alive = true;
};
}  // namespace detail

template <typename T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // Sends the one value; false when the receiver is gone (the value is then
    // dropped here) or the sender was used already.
    bool send(T value) && {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_alive) {
                state_->value.emplace(std::move(value));
                state_->sender_alive = false;
                state_.reset();
                return true;
            }
            state_->sender_alive = false;
        }
        state_.reset();
        return false;  // `value` is released on this thread
    }

private:
    void close() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_alive = false;
        }
        state_.reset();
    }
    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <typename T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // Whether `try_receive` would give more than `Pending`: the value has
    // arrived, or the sender is gone. Takes nothing; never waits.
    bool ready() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->value.has_value() || !state_->sender_alive;
    }

    // The value when it has arrived (once), `Pending` while the sender may
    // still send, `Disconnected` otherwise. Never waits.
    Received<T> try_receive() {
        if (!state_) return Disconnected{};
        std::optional<T> taken;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->value) {
                taken = std::move(state_->value);
                state_->value.reset();
            } else if (state_->sender_alive) {
                return Pending{};
            } else {
                return Disconnected{};
            }
        }
        return Received<T>(std::in_place_index<2>, std::move(*taken));
    }

private:
    void close() {
        if (!state_) return;
        std::optional<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            dropped = std::move(state_->value);
            state_->value.reset();
        }
        state_.reset();
        // An unread value is released here, on the receiving thread.
    }
    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> oneshot_channel() {
    auto state = std::make_shared<detail::OneshotState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace horavelle_core::renderer::svg::jobs
