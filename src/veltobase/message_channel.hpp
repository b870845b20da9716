// Channels between the interpreter and an engine or service. A channel has an interpreter end
// (the MessageChannel interface, shared by every interpreter context) and a host end (owned by
// the thread that runs the engine). Commands travel one way, in send order; a blocking request
// carries a one-slot reply that the host answers exactly once or closes unanswered; events travel
// back on their own queue. The graphics, audio, system and video channels are instances of
// Channel<Traits>, where Traits names the channel (for its error texts) and bounds its queues.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltobase/result.hpp"

namespace velto {

// ----- one-slot replies ---------------------------------------------------------------------

namespace detail {
template <typename T>
struct ReplyState {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<T> value;
    bool sender_done = false;  // answered, or closed without an answer
    bool receiver_alive = true;
};
}  // namespace detail

// The answering side of one request. Destroying it unanswered closes the slot, and the waiting
// side sees a failure instead of hanging.
template <typename T>
class ReplySender {
  public:
    ReplySender() = default;
    explicit ReplySender(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender() { close(); }

    // Delivers the one answer. False when the waiting side is gone or the slot was used already.
    bool send(T value) {
        if (!state_) return false;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        if (state->sender_done) return false;
        state->sender_done = true;
        if (!state->receiver_alive) return false;
        state->value.emplace(std::move(value));
        state->answered.notify_one();
        return true;
    }

    // True while the slot is unused.
    [[nodiscard]] bool pending() const { return state_ != nullptr; }

  private:
    void close() {
        if (!state_) return;
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        if (!state->sender_done) {
            state->sender_done = true;
            state->answered.notify_one();
        }
    }

    std::shared_ptr<detail::ReplyState<T>> state_;
};

// The waiting side of one request.
template <typename T>
class ReplyReceiver {
  public:
    explicit ReplyReceiver(std::shared_ptr<detail::ReplyState<T>> state)
        : state_(std::move(state)) {}
    ReplyReceiver(ReplyReceiver&&) noexcept = default;
    ReplyReceiver(const ReplyReceiver&) = delete;
    ReplyReceiver& operator=(const ReplyReceiver&) = delete;
    ReplyReceiver& operator=(ReplyReceiver&&) = delete;
    ~ReplyReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
    }

    // Waits without a time limit; nothing when the slot was closed unanswered.
    std::optional<T> wait() {
        std::unique_lock lock(state_->mutex);
        state_->answered.wait(lock, [&] { return state_->sender_done; });
        return std::move(state_->value);
    }

  private:
    std::shared_ptr<detail::ReplyState<T>> state_;
};

template <typename T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply_slot() {
    auto state = std::make_shared<detail::ReplyState<T>>();
    return {ReplySender<T>(state), ReplyReceiver<T>(state)};
}

// A blocking request as the host sees it: the command and the one-slot reply of its sender.
template <typename Command, typename Event>
struct Request {
    Command command;
    ReplySender<Event> reply;
};

// A one-shot responder for a drained request: delivers the reply, or tells that the requester is
// gone (hosts ignore that failure).
template <typename Event>
class Responder {
  public:
    explicit Responder(ReplySender<Event> reply) : reply_(std::move(reply)) {}

    Status operator()(Event event) {
        if (reply_.send(std::move(event))) return ok_status();
        return make_error("Failed to send blocking response: receiver dropped");
    }

  private:
    ReplySender<Event> reply_;
};

template <typename Command, typename Event>
std::pair<Command, Responder<Event>> split_request(Request<Command, Event> request) {
    return {std::move(request.command), Responder<Event>(std::move(request.reply))};
}

// ----- the interpreter-end interface ----------------------------------------------------------

template <typename Command, typename Event>
class MessageChannel {
  public:
    virtual ~MessageChannel() = default;
    // Queues a command without waiting for the host (a bounded queue blocks while full).
    virtual Status send(Command command) = 0;
    // Queues a command with its own reply slot and waits, without a time limit, for the answer.
    virtual Result<Event> send_blocking(Command command) = 0;
    // The next event, nothing when the event queue is empty, or a failure when no host is left.
    virtual Result<std::optional<Event>> try_recv_event() = 0;
    // Waits for the next event; fails when no host is left to send one.
    virtual Result<Event> recv_event() = 0;
};

namespace channel_cause {
inline constexpr std::string_view closed = "channel closed";
inline constexpr std::string_view reply_dropped = "reply dropped";
}  // namespace channel_cause

// ----- the shared state of one channel ------------------------------------------------------

namespace detail {
template <typename Traits>
struct ChannelCore {
    using Command = typename Traits::Command;
    using Event = typename Traits::Event;

    std::mutex command_mutex;
    std::condition_variable command_space;
    std::vector<Command> commands;
    std::size_t blocked_senders = 0;
    bool commands_open = true;
    // Signalled under command_mutex when a command or a request arrives, for hosts that wait.
    std::condition_variable work_ready;
    std::size_t queued_requests = 0;  // guarded by command_mutex

    std::mutex request_mutex;
    std::vector<Request<Command, Event>> requests;
    bool requests_open = true;

    std::mutex event_mutex;
    std::condition_variable event_ready;
    std::deque<Event> events;
    std::size_t event_senders = 1;  // the host end, plus every EventSender copy
    bool events_open = true;        // the interpreter end still exists

    static std::string failure(std::string_view what, std::string_view cause) {
        std::string text(Traits::name);
        text += ' ';
        text += what;
        text += " failed: ";
        text += cause;
        return text;
    }

    bool post_event(Event&& event) {
        std::lock_guard lock(event_mutex);
        if (!events_open) return false;
        if (Traits::event_capacity != 0 && events.size() >= Traits::event_capacity) {
            events.pop_front();
        }
        events.push_back(std::move(event));
        event_ready.notify_one();
        return true;
    }

    void release_event_sender() {
        std::lock_guard lock(event_mutex);
        if (--event_senders == 0) event_ready.notify_all();
    }
};
}  // namespace detail

// A shareable way to post events to the interpreter end (e.g. for a client on another thread).
template <typename Traits>
class EventSender {
  public:
    using Event = typename Traits::Event;

    explicit EventSender(std::shared_ptr<detail::ChannelCore<Traits>> core)
        : core_(std::move(core)) {
        std::lock_guard lock(core_->event_mutex);
        ++core_->event_senders;
    }
    EventSender(const EventSender& other) : EventSender(other.core_) {}
    EventSender& operator=(const EventSender&) = delete;
    ~EventSender() { core_->release_event_sender(); }

    // Queues one event without waiting; false when the interpreter end is gone.
    bool post(Event event) const { return core_->post_event(std::move(event)); }

  private:
    std::shared_ptr<detail::ChannelCore<Traits>> core_;
};

// The host end: drains commands and requests, posts events. Destroying it closes the channel:
// later sends fail, senders blocked on a full queue wake with a failure, and pending requests
// are closed unanswered.
template <typename Traits>
class HostEnd {
  public:
    using Command = typename Traits::Command;
    using Event = typename Traits::Event;
    using RequestType = Request<Command, Event>;

    explicit HostEnd(std::shared_ptr<detail::ChannelCore<Traits>> core) : core_(std::move(core)) {}
    HostEnd(HostEnd&&) noexcept = default;
    HostEnd& operator=(HostEnd&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~HostEnd() { close(); }

    // Every command queued at this moment, in queue order, without waiting.
    std::vector<Command> drain_commands() {
        std::vector<Command> taken;
        drain_commands_into(taken);
        return taken;
    }

    // The same into a caller-owned buffer (cleared first), so a steady loop allocates nothing.
    void drain_commands_into(std::vector<Command>& out) {
        out.clear();
        std::lock_guard lock(core_->command_mutex);
        out.swap(core_->commands);
        if (core_->blocked_senders != 0) core_->command_space.notify_all();
    }

    // Every blocking request queued at this moment, in queue order.
    std::vector<RequestType> drain_requests() {
        {
            std::lock_guard lock(core_->command_mutex);
            core_->queued_requests = 0;
        }
        std::lock_guard lock(core_->request_mutex);
        return std::exchange(core_->requests, {});
    }

    // Waits until a command or a request is queued, or the time has passed.
    template <typename Rep, typename Period>
    void wait_for_work(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(core_->command_mutex);
        core_->work_ready.wait_for(lock, timeout, [&] {
            return !core_->commands.empty() || core_->queued_requests != 0;
        });
    }

    // Queues one event for the interpreter end; fails when that end is gone.
    Status send_event(Event event) {
        if (core_->post_event(std::move(event))) return ok_status();
        return make_error(core_->failure("send event", channel_cause::closed));
    }

    EventSender<Traits> event_sender() const { return EventSender<Traits>(core_); }

    // Whether the interpreter end still exists.
    [[nodiscard]] bool interpreter_alive() const {
        std::lock_guard lock(core_->event_mutex);
        return core_->events_open;
    }

  private:
    void close() {
        if (!core_) return;
        auto core = std::move(core_);
        {
            std::lock_guard lock(core->command_mutex);
            core->commands_open = false;
            core->commands.clear();
            core->command_space.notify_all();
        }
        std::vector<RequestType> dropped;
        {
            std::lock_guard lock(core->request_mutex);
            core->requests_open = false;
            dropped.swap(core->requests);
        }
        dropped.clear();  // closes every reply slot, outside the lock
        core->release_event_sender();
    }

    std::shared_ptr<detail::ChannelCore<Traits>> core_;
};

// The interpreter end. Traits provides Command, Event, `name` (the channel's name in error
// texts), `command_capacity` (0: unbounded) and `event_capacity` (0: unbounded; otherwise the
// oldest event is dropped when the queue is full).
template <typename Traits>
class Channel final : public MessageChannel<typename Traits::Command, typename Traits::Event> {
  public:
    using Command = typename Traits::Command;
    using Event = typename Traits::Event;
    using Host = HostEnd<Traits>;

    struct Ends {
        std::shared_ptr<Channel> interpreter;
        Host host;
    };

    // Creates one channel and gives its two ends.
    static Ends create() {
        auto core = std::make_shared<detail::ChannelCore<Traits>>();
        if constexpr (Traits::command_capacity != 0)
            core->commands.reserve(Traits::command_capacity);
        return Ends{std::make_shared<Channel>(core), Host(core)};
    }

    explicit Channel(std::shared_ptr<detail::ChannelCore<Traits>> core) : core_(std::move(core)) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel() override {
        std::lock_guard lock(core_->event_mutex);
        core_->events_open = false;
        core_->events.clear();
    }

    Status send(Command command) override {
        std::unique_lock lock(core_->command_mutex);
        if constexpr (Traits::command_capacity != 0) {
            while (core_->commands_open && core_->commands.size() >= Traits::command_capacity) {
                ++core_->blocked_senders;
                core_->command_space.wait(lock);
                --core_->blocked_senders;
            }
        }
        if (!core_->commands_open) {
            return make_error(core_->failure("send", channel_cause::closed));
        }
        core_->commands.push_back(std::move(command));
        core_->work_ready.notify_one();
        return ok_status();
    }

    Result<Event> send_blocking(Command command) override {
        auto [sender, receiver] = make_reply_slot<Event>();
        {
            std::lock_guard lock(core_->request_mutex);
            if (!core_->requests_open) {
                return make_error(core_->failure("send_blocking", channel_cause::closed));
            }
            core_->requests.push_back({std::move(command), std::move(sender)});
        }
        {
            std::lock_guard lock(core_->command_mutex);
            ++core_->queued_requests;
            core_->work_ready.notify_one();
        }
        std::optional<Event> answer = receiver.wait();
        if (!answer)
            return make_error(core_->failure("recv response", channel_cause::reply_dropped));
        return std::move(*answer);
    }

    Result<std::optional<Event>> try_recv_event() override {
        std::lock_guard lock(core_->event_mutex);
        if (!core_->events.empty()) return take_front();
        if (core_->event_senders == 0) {
            return make_error(core_->failure("recv event", channel_cause::closed));
        }
        return std::optional<Event>{};
    }

    Result<Event> recv_event() override {
        std::unique_lock lock(core_->event_mutex);
        core_->event_ready.wait(
            lock, [&] { return !core_->events.empty() || core_->event_senders == 0; });
        if (core_->events.empty()) {
            return make_error(core_->failure("recv event", channel_cause::closed));
        }
        return std::move(*take_front());
    }

  private:
    std::optional<Event> take_front() {
        std::optional<Event> event(std::move(core_->events.front()));
        core_->events.pop_front();
        return event;
    }

    std::shared_ptr<detail::ChannelCore<Traits>> core_;
};

}  // namespace velto
