/*
 * Turns plain exit and error calls into messages on the system channel. The forwarder shares
 * ownership of the channel, so the channel lives at least as long as the forwarder. A failed send
 * comes back as false and its error text is dropped.
 */
#include "veltocore/start/system_forwarder.hpp"

#include "veltocore/channels/system_channel.hpp"

namespace velto::core {
namespace {

class ChannelForwarder final : public SystemForwarder {
  public:
    explicit ChannelForwarder(std::shared_ptr<SystemChannel> channel)
        : channel_(std::move(channel)) {}

    bool exit(std::int32_t code) override { return channel_->send(system::Exit{code}).ok(); }

    // Takes the fields by value, so their strings can be moved through the report into the message
    // instead of copied.
    bool runtime_error(RuntimeErrorFields fields) override {
        ErrorReport report;
        report.keyword = std::move(fields.keyword);
        report.message = std::move(fields.message);
        report.friendly_message = std::move(fields.friendly_message);
        report.file = std::move(fields.file);
        report.hint = std::move(fields.hint);
        report.line = fields.line;
        report.column = fields.column;
        return channel_->send(system::RuntimeError{std::move(report)}).ok();
    }

  private:
    std::shared_ptr<SystemChannel> channel_;
};

}  // namespace

std::shared_ptr<SystemForwarder> make_system_forwarder(std::shared_ptr<SystemChannel> channel) {
    return std::make_shared<ChannelForwarder>(std::move(channel));
}

}  // namespace velto::core
