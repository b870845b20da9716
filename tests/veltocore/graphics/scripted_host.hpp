// A scripted host end of the graphics channel, for tests of the graphics statements: a thread
// records every plain command and every blocking request in the order the interpreter sent them,
// and answers each request from what the test prepared for its kind (a reply, a dropped reply or
// a closed channel), else with a standing answer, else with the kind's usual success (Ready for
// windows, ResourceLoaded naming the resource for loads, LineInputComplete for line input, Ack
// for the rest).
//
//     ScriptedGraphicsHost host;
//     options.graphics_channel = host.channel();
//     host.reply_next<gfxproto::CreateWindow>(ev::Ready{800, 600});
//     ... run the program ...
//     EXPECT_EQ(host.sent<gfxproto::Pset>().size(), 1u);
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core::testing {

class ScriptedGraphicsHost {
  public:
    struct Drop {};   // the reply slot is closed unanswered
    struct Close {};  // the whole channel closes instead of answering
    using Reply = std::variant<gfxproto::GfxEvent, Drop, Close>;

    // What arrived, in order.
    struct Traffic {
        gfxproto::GfxCommand command;
        bool request = false;
    };

    ScriptedGraphicsHost() {
        auto ends = gfxproto::GfxChannel::create();
        channel_ = ends.interpreter;
        host_.emplace(std::move(ends.host));
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedGraphicsHost() {
        done_.store(true);
        thread_.join();
    }
    ScriptedGraphicsHost(const ScriptedGraphicsHost&) = delete;
    ScriptedGraphicsHost& operator=(const ScriptedGraphicsHost&) = delete;

    [[nodiscard]] std::shared_ptr<gfxproto::GfxMessageChannel> channel() const { return channel_; }

    // The next request of that kind gets this reply; several queue up in order.
    template <typename Command>
    void reply_next(Reply reply) {
        std::lock_guard lock(mutex_);
        next_[kind_of<Command>()].push_back(std::move(reply));
    }
    // Every request of that kind without a queued reply gets this one.
    template <typename Command>
    void always_reply(Reply reply) {
        std::lock_guard lock(mutex_);
        standing_.insert_or_assign(kind_of<Command>(), std::move(reply));
    }
    // Closes the channel now: later sends fail.
    void close() {
        std::lock_guard lock(mutex_);
        collect();
        host_.reset();
    }

    // Everything the interpreter sent so far.
    [[nodiscard]] std::vector<Traffic> traffic() {
        std::lock_guard lock(mutex_);
        collect();
        return traffic_;
    }
    // The commands and requests, in order.
    [[nodiscard]] std::vector<gfxproto::GfxCommand> commands() {
        std::vector<gfxproto::GfxCommand> out;
        for (Traffic& t : traffic()) out.push_back(std::move(t.command));
        return out;
    }
    // Those of one kind, in order.
    template <typename Command>
    [[nodiscard]] std::vector<Command> sent() {
        std::vector<Command> out;
        for (const Traffic& t : traffic())
            if (const auto* match = std::get_if<Command>(&t.command)) out.push_back(*match);
        return out;
    }
    // The kind names in order ("BeginFrame", "Pset", ...), for checking the shape of traffic.
    [[nodiscard]] std::vector<std::string> kinds() {
        std::vector<std::string> out;
        for (const Traffic& t : traffic()) out.emplace_back(t.command.kind_name());
        return out;
    }
    void forget() {
        std::lock_guard lock(mutex_);
        collect();
        traffic_.clear();
    }

  private:
    template <typename Command>
    static std::size_t kind_of() {
        return gfxproto::GfxCommand(Command{}).index();
    }

    static gfxproto::GfxEvent usual_answer(const gfxproto::GfxCommand& command) {
        namespace ev = gfxproto::event;
        return std::visit(
            [](const auto& c) -> gfxproto::GfxEvent {
                using C = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<C, gfxproto::CreateWindow> ||
                              std::is_same_v<C, gfxproto::CreateTextWindow>)
                    return ev::Ready{};
                else if constexpr (std::is_same_v<C, gfxproto::LoadTexture> ||
                                   std::is_same_v<C, gfxproto::LoadFont> ||
                                   std::is_same_v<C, gfxproto::LoadSpriteSheet> ||
                                   std::is_same_v<C, gfxproto::TextToImage>)
                    return ev::ResourceLoaded{c.name};
                else if constexpr (std::is_same_v<C, gfxproto::ToSpriteSheet>)
                    return ev::ResourceLoaded{c.output_name};
                else if constexpr (std::is_same_v<C, gfxproto::StartLineInput>)
                    return ev::LineInputComplete{};
                else
                    return ev::Ack{};
            },
            command.as_variant());
    }

    // Takes what is queued; requests after the commands sent before them (a requester waits, so
    // every command it sent earlier is queued by the time its request is).
    void collect() {
        if (!host_) return;
        std::vector<gfxproto::GfxRequest> requests = host_->drain_requests();
        for (gfxproto::GfxCommand& command : host_->drain_commands())
            traffic_.push_back({std::move(command), false});
        for (gfxproto::GfxRequest& request : requests) {
            auto [command, respond] = gfxproto::split_gfx_request(std::move(request));
            Reply reply = reply_for(command);
            traffic_.push_back({std::move(command), true});
            if (auto* event = std::get_if<gfxproto::GfxEvent>(&reply)) {
                (void)respond(std::move(*event));
            } else if (std::holds_alternative<Close>(reply)) {
                host_.reset();
                return;
            }
            // Drop: the responder goes out of scope unanswered.
        }
    }

    Reply reply_for(const gfxproto::GfxCommand& command) {
        const std::size_t kind = command.index();
        if (auto queued = next_.find(kind); queued != next_.end() && !queued->second.empty()) {
            Reply reply = std::move(queued->second.front());
            queued->second.pop_front();
            return reply;
        }
        if (auto standing = standing_.find(kind); standing != standing_.end())
            return standing->second;
        return usual_answer(command);
    }

    void serve() {
        while (!done_.load()) {
            {
                std::lock_guard lock(mutex_);
                collect();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::shared_ptr<gfxproto::GfxMessageChannel> channel_;
    std::mutex mutex_;
    std::optional<gfxproto::GfxHost> host_;
    std::vector<Traffic> traffic_;
    std::map<std::size_t, std::deque<Reply>> next_;
    std::map<std::size_t, Reply> standing_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace velto::core::testing
