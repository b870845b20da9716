// Waits of BASIC code on threads that serve several procedures in turn (the timer workers): the
// thread's observer hears when the code it runs starts waiting (DELAY, INPUT, a pause, a system
// request) and when it stops, so that other work is not held up meanwhile. Every wait of the
// interpreter announces itself through TurnTaking::Away, which calls these.
#pragma once

namespace velto::core {

class WaitObserver {
  public:
    virtual void wait_begins() = 0;
    virtual void wait_ends() = 0;

  protected:
    ~WaitObserver() = default;
};

namespace detail {
inline constinit thread_local WaitObserver* t_wait_observer = nullptr;
}  // namespace detail

// The calling thread's observer from now on (null: none).
inline void observe_waits(WaitObserver* observer) noexcept {
    detail::t_wait_observer = observer;
}

// Announces one wait of the calling thread to its observer, if it has one, for its lifetime.
class AnnouncedWait {
  public:
    AnnouncedWait() : observer_(detail::t_wait_observer) {
        if (observer_) observer_->wait_begins();
    }
    ~AnnouncedWait() {
        if (observer_) observer_->wait_ends();
    }
    AnnouncedWait(const AnnouncedWait&) = delete;
    AnnouncedWait& operator=(const AnnouncedWait&) = delete;

  private:
    WaitObserver* observer_;
};

}  // namespace velto::core
