// The host loop's audio and system channels: audio commands and requests through the audio
// engine, program exits, runtime-error reports and the purchase requests that go to the purchase
// client.
#include "veltobase/log.hpp"
#include "veltocore/eval/state/error_report.hpp"
#include "veltocore/start/audio_startup.hpp"
#include "veltocore/start/host_loop_turn.hpp"

namespace velto::core {

namespace aev = audioproto::event;

namespace {

void print_audio_error(const AudioEvent& reply) {
    if (const auto* load = std::get_if<aev::SoundLoadError>(&reply))
        log::raw("[native] AUDIO ERROR: Failed to load '" + load->name + "': " + load->message +
                 "\n");
    else if (const auto* error = std::get_if<aev::Error>(&reply))
        log::raw("[native] AUDIO ERROR: " + error->message + "\n");
}

}  // namespace

// ---- audio

bool HostLoopTurns::audio_started() {
    if (parts_.audio_startup == nullptr) return true;
    if (!parts_.audio_startup->finished()) return false;
    // Without an engine from the start the loop keeps its silent one.
    if (AudioEngine* started = parts_.audio_startup->engine()) parts_.audio_engine = started;
    parts_.audio_startup = nullptr;
    return true;
}

void HostLoopTurns::settle_audio_start() {
    if (parts_.audio_startup == nullptr) return;
    parts_.audio_startup->wait();
    (void)audio_started();
}

bool HostLoopTurns::audio_waiting() {
    if (!audio_reply_follows_) return false;
    std::optional<AudioEvent> reply = parts_.audio_engine->take_following_reply();
    if (!reply) return true;
    audio_reply_follows_ = false;
    if (pending_audio_reply_) {
        (void)(*pending_audio_reply_)(std::move(*reply));
        pending_audio_reply_.reset();
    }
    return false;
}

void HostLoopTurns::finish_waiting_audio() {
    if (!audio_started() || !audio_reply_follows_) return;
    (void)parts_.audio_engine->handle_command(audioproto::StopMml{});
    std::optional<AudioEvent> reply = parts_.audio_engine->take_following_reply();
    audio_reply_follows_ = false;
    if (pending_audio_reply_)
        (void)(*pending_audio_reply_)(reply ? std::move(*reply) : aev::MmlComplete{});
    pending_audio_reply_.reset();
}

void HostLoopTurns::run_audio_commands() {
    if (!audio_started() || audio_waiting()) return;  // the commands wait in the channel
    for (AudioCommand& command : parts_.audio.drain_commands())
        held_audio_commands_.push_back(std::move(command));
    while (!held_audio_commands_.empty()) {
        AudioCommand command = std::move(held_audio_commands_.front());
        held_audio_commands_.pop_front();
        AudioEngine::Outcome outcome = parts_.audio_engine->handle_command(std::move(command));
        for (AudioEvent& event : outcome.events) (void)parts_.audio.send_event(std::move(event));
        if (outcome.reply_follows) {
            audio_reply_follows_ = true;  // nobody waits for this reply
            return;
        }
    }
}

void HostLoopTurns::serve_audio_requests() {
    if (!audio_started()) return;
    if (audio_waiting()) return;
    for (audioproto::AudioRequest& request : parts_.audio.drain_requests())
        held_audio_requests_.push_back(audioproto::make_reply_callback(std::move(request)));
    while (!held_audio_requests_.empty()) {
        auto [command, reply] = std::move(held_audio_requests_.front());
        held_audio_requests_.pop_front();
        AudioEngine::Outcome outcome = parts_.audio_engine->handle_command(std::move(command));
        if (outcome.reply_follows) {
            // Answered when the reply comes, as line input is; the loop goes on turning.
            audio_reply_follows_ = true;
            pending_audio_reply_.emplace(std::move(reply));
        } else if (outcome.reply) {
            print_audio_error(*outcome.reply);
            (void)reply(std::move(*outcome.reply));
        } else {
            (void)reply(aev::Error{"No response from audio engine"});
        }
        for (AudioEvent& event : outcome.events) (void)parts_.audio.send_event(std::move(event));
        if (audio_reply_follows_) return;
    }
}

void HostLoopTurns::update_audio() {
    if (!audio_started()) return;
    for (AudioEvent& event : parts_.audio_engine->update())
        (void)parts_.audio.send_event(std::move(event));
}

// ---- system

void HostLoopTurns::queue_purchase(IapCommand command) {
    // A client that has ended refuses the command; the host goes on without it.
    if (parts_.purchases) (void)parts_.purchases->send(std::move(command));
}

void HostLoopTurns::run_system_commands() {
    for (system::SystemCommand& command : parts_.system.drain_commands()) {
        // The sound device's start says what it has to say (its warning, the music bank) before
        // the run's last words, not after them.
        if (std::holds_alternative<system::Exit>(command) ||
            std::holds_alternative<system::RuntimeError>(command))
            settle_audio_start();
        if (const auto* exit = std::get_if<system::Exit>(&command)) {
            // The program queued its last output before it sent the exit, possibly after this
            // turn drained the graphics queue: show it now, or it would be dropped with the run.
            run_graphics_commands();
            if (exit->code != 0)
                log::raw("[veltoplayer] Program exited with code " + std::to_string(exit->code) +
                         "\n");
            // The first exit decides: a second context's report after it changes nothing.
            if (!exit_code_) exit_code_ = exit->code;
            end_run(false);
        } else if (const auto* error = std::get_if<system::RuntimeError>(&command)) {
            if (std::optional<std::string> text = stderr_text(error->report)) {
                console_.report_error(*text);
                if (!error_text_) error_text_ = std::move(text);
            }
        } else if (!parts_.purchases) {
            continue;  // purchase commands need a purchase client
        } else if (auto* purchase = std::get_if<system::Purchase>(&command)) {
            queue_purchase(iap::Purchase{std::move(purchase->product_id)});
        } else if (std::holds_alternative<system::RestorePurchases>(command)) {
            queue_purchase(iap::Restore{});
        } else if (auto* login = std::get_if<system::Login>(&command)) {
            if (login->login) {
                queue_purchase(iap::Login{std::move(*login->login)});
            } else if (parts_.engine_slot) {
                if (std::optional<LoginCredentials> entered =
                        parts_.engine_slot->show_login_dialog())
                    queue_purchase(iap::Login{std::move(*entered)});
            }
        } else if (std::holds_alternative<system::Logout>(command)) {
            queue_purchase(iap::Logout{});
        }
    }
}

namespace {

constexpr std::string_view kStoreGone = "The store server is not connected";

// The request's reply as a store answer (the answer may be copied; the reply slot is shared).
StoreAnswer reply_with(system::SystemRequest& request) {
    auto reply = std::make_shared<std::decay_t<decltype(request.reply)>>(std::move(request.reply));
    return [reply](system::SystemEvent answer) { (void)reply->send(std::move(answer)); };
}

}  // namespace

// A purchase request is answered by the store: its result when the server gives one, a failure
// when the request cannot go out, the server refuses it or asks for a login, or the connection
// ends first. The program waits for that answer (as it waits for the login dialog).
void HostLoopTurns::serve_system_requests() {
    const bool store = parts_.purchases != nullptr;
    for (system::SystemRequest& request : parts_.system.drain_requests()) {
        system::SystemCommand& command = request.command;
        std::optional<IapCommand> for_store;
        std::optional<system::SystemEvent> answer;  // answered here, without the store
        if (auto* purchase = std::get_if<system::Purchase>(&command)) {
            if (store)
                for_store = iap::Purchase{purchase->product_id};
            else
                answer = system::PurchaseResult{false, "In-app purchases not available",
                                                purchase->product_id};
        } else if (std::holds_alternative<system::RestorePurchases>(command)) {
            if (store)
                for_store = iap::Restore{};
            else
                answer = system::RestoreResult{false, "Purchase restoration not available", {}};
        } else if (auto* login = std::get_if<system::Login>(&command)) {
            if (!store) {
                answer = system::LoginResult{false, std::nullopt, "IAP Server login not available"};
            } else if (login->login) {
                for_store = iap::Login{std::move(*login->login)};
            } else if (!parts_.engine_slot) {
                answer = system::LoginResult{false, std::nullopt, "Graphics engine not available"};
            } else if (std::optional<LoginCredentials> entered =
                           parts_.engine_slot->show_login_dialog()) {
                for_store = iap::Login{std::move(*entered)};
            } else {
                answer = system::LoginResult{false, std::nullopt, "Login cancelled"};
            }
        } else if (std::holds_alternative<system::Logout>(command)) {
            if (store)
                for_store = iap::Logout{};
            else
                answer = system::LogoutResult{true};
        }
        if (for_store) {
            system::SystemEvent refused = store_failure(*for_store, std::string(kStoreGone));
            StoreAnswer reply = reply_with(request);
            if (!parts_.purchases->send(std::move(*for_store), reply)) reply(std::move(refused));
        } else if (answer) {
            // Exit and RuntimeError are never requests: their reply slot closes unanswered.
            (void)request.reply.send(std::move(*answer));
        }
    }
}

}  // namespace velto::core
