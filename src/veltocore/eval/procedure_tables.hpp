// The tables of procedures that run beside the program: BASIC threads, timers, event handlers
// and render hooks. This is their frame: the tables exist and can be stopped; their entries and
// the threads that run them come with the events-and-timers work.
#pragma once

#include <atomic>

namespace velto::core {

class ThreadTable {
  public:
    // Asks every BASIC thread and event-handler thread to end; waits for none.
    void stop_all() { stop_requests_.fetch_add(1); }
    [[nodiscard]] int stop_requests() const { return stop_requests_.load(); }

  private:
    std::atomic<int> stop_requests_{0};
};

class TimerTable {
  public:
    // Asks every timer to end; waits for none.
    void stop_all() { stop_requests_.fetch_add(1); }
    [[nodiscard]] int stop_requests() const { return stop_requests_.load(); }

  private:
    std::atomic<int> stop_requests_{0};
};

class EventTable {};
class RenderHooks {};

}  // namespace velto::core
