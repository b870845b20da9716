// A bridge from the interpreter's stand-in system messages to the system channel: the two carry
// types of the same names, so they meet only through this plain interface. It goes away once the
// interpreter sends on the system channel itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velto {
template <typename Traits>
class Channel;
}

namespace velto::core {

struct SystemChannelTraits;

struct RuntimeErrorFields {
    std::optional<std::string> keyword;
    std::string message;
    std::optional<std::string> friendly_message;
    std::optional<std::string> file;
    std::optional<std::string> hint;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

class SystemForwarder {
  public:
    virtual ~SystemForwarder() = default;
    // Both queue without waiting; false when the host is gone.
    virtual bool exit(std::int32_t code) = 0;
    virtual bool runtime_error(RuntimeErrorFields report) = 0;
};

[[nodiscard]] std::shared_ptr<SystemForwarder> make_system_forwarder(
    std::shared_ptr<Channel<SystemChannelTraits>> channel);

}  // namespace velto::core
