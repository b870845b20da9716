// The terminal of a debugged run without a window: what the game prints goes to the editor as
// "output" events on "stdout", since standard output carries the protocol; line input gets the
// end of input, since standard input carries the editor's requests. A runtime error's text goes
// to the editor on "stderr" as well as to the adapter's standard error, window or not.
#pragma once

#include <memory>

#include "veltocore/dap/dap_transport.hpp"
#include "veltocore/start/host_loop.hpp"

namespace velto::core::dap {

class DapConsole final : public Console {
  public:
    explicit DapConsole(std::shared_ptr<DapWriter> writer) : writer_(std::move(writer)) {}

    void write(std::string_view text, bool) override {
        if (text.empty()) return;
        writer_->send_event("output", ordered_json{{"category", "stdout"}, {"output", text}});
    }
    Result<std::optional<std::string>> read_line() override { return std::optional<std::string>{}; }
    void report_error(std::string_view text) override {
        Console::report_error(text);
        writer_->send_event(
            "output", ordered_json{{"category", "stderr"}, {"output", std::string(text) + "\n"}});
    }

  private:
    std::shared_ptr<DapWriter> writer_;
};

}  // namespace velto::core::dap
