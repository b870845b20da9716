// Fuzzes the debug adapter's input: any bytes on standard input must give requests (each with
// argument records or error texts) or refusals, until the input ends; never a crash, a hang or
// an exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "veltobase/log.hpp"
#include "veltocore/dap/dap_messages.hpp"
#include "veltocore/dap/dap_transport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::core::dap;
    velto::log::Capture capture;  // the "[dap]" lines of undecodable bodies
    DapInput input = DapInput::from_bytes(std::string(reinterpret_cast<const char*>(data), size));
    while (std::optional<DapMessage> message = read_dap_message(input)) {
        const auto* request = std::get_if<DapRequest>(&*message);
        if (request == nullptr) continue;  // a refusal: the next frame follows
        (void)read_arguments<LaunchArguments>(*request);
        (void)read_arguments<SetBreakpointsArguments>(*request);
        (void)read_arguments<VariablesArguments>(*request);
        (void)read_arguments<EvaluateArguments>(*request);
    }
    (void)capture.take();
    return 0;
}
