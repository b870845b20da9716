// A host end of the graphics channel that drains it on a thread of its own, for benchmarks of
// statements that send graphics commands.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

// Drains every command once a turn, as the host loop does, until destroyed. A turn of the real
// loop does far more than drain; a short pause stands for it, so that the sender does not meet
// the drain on the queue's lock at every command.
class DrainingHost {
  public:
    explicit DrainingHost(gfxproto::GfxHost host)
        : host_(std::move(host)), thread_([this] {
              std::vector<gfxproto::GfxCommand> commands;
              while (!done_.load(std::memory_order_relaxed)) {
                  host_.drain_commands_into(commands);
                  drained_ += commands.size();
                  std::this_thread::sleep_for(std::chrono::microseconds(100));
              }
          }) {}
    ~DrainingHost() {
        done_.store(true);
        thread_.join();
    }

  private:
    gfxproto::GfxHost host_;
    std::atomic<bool> done_{false};
    std::size_t drained_ = 0;
    std::thread thread_;
};

}  // namespace velto::core
