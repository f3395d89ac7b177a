#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace glimtra {

// An unbounded first-in-first-out channel with one sending and one receiving end. The receiver
// can tell "nothing yet" from "the sender is gone without sending anything more".
template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::deque<T> queue;
        bool sender_alive = true;
        bool receiver_alive = true;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) = delete;
        ~Sender() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->sender_alive = false;
        }
        // False when the receiving end no longer exists; the value is then dropped.
        bool send(T value) {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->queue.push_back(std::move(value));
            return true;
        }

    private:
        std::shared_ptr<State> state_;
    };

    class Receiver {
    public:
        enum class Poll { Empty, Closed, Value };

        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) = delete;
        ~Receiver() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
        }
        // Never waits. On Poll::Value the value is stored into `out`.
        Poll try_receive(std::optional<T>& out) {
            std::lock_guard lock(state_->mutex);
            if (!state_->queue.empty()) {
                out.emplace(std::move(state_->queue.front()));
                state_->queue.pop_front();
                return Poll::Value;
            }
            return state_->sender_alive ? Poll::Empty : Poll::Closed;
        }

    private:
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace glimtra
