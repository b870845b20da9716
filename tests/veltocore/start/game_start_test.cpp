// The game start with engines and a store handed in: the music bank goes to the audio engine
// before the game runs and Shutdown after it, "iap.json" chooses the store's setup with its log
// lines, and the texts that the start shows (quoted paths, endpoints, error records).
#include "veltocore/start/game_start.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game_folder_rig.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;
using testing::FakeAudioEngine;
using testing::FakePurchaseSender;
using testing::GameFolderRig;

TEST(GameStartMusic, BankIsLoggedByTheEnginesReply) {
    struct Case {
        std::optional<std::string> bank;
        std::optional<AudioEvent> reply;
        std::string err;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, ""},
        {"{\"songs\": {}}", std::nullopt, "[veltoplayer] Loaded music.vbm\n"},
        {"{\"songs\": {}}", AudioEvent(audioproto::event::Ready{}),
         "[veltoplayer] Loaded music.vbm\n"},
        {"not a bank", AudioEvent(audioproto::event::Error{"line 1: expected value"}),
         "[veltoplayer] Warning: Failed to load music.vbm: line 1: expected value\n"},
    };
    for (const Case& c : cases) {
        GameFolderRig game;
        if (c.bank) game.write("music.vbm", *c.bank);
        PlayerServices services;
        const std::optional<AudioEvent> reply = c.reply;
        services.create_audio_engine = [reply]() -> Result<std::unique_ptr<AudioEngine>> {
            auto engine = std::make_unique<FakeAudioEngine>();
            engine->reply_for = [reply](const AudioCommand& command) {
                // Only the bank has a reply; Shutdown's is dropped anyway.
                return std::holds_alternative<audioproto::LoadMusicBank>(command)
                           ? AudioEngine::Outcome{reply, {}}
                           : AudioEngine::Outcome{};
            };
            return std::unique_ptr<AudioEngine>(std::move(engine));
        };
        EXPECT_EQ(game.run(services), (std::pair<int, std::string>{0, c.err}));
    }
}

TEST(GameStartMusic, AudioEngineSeesTheBankFirstAndShutdownLast) {
    GameFolderRig game;
    game.write("music.vbm", "{\"songs\": {}}");
    auto log = std::make_shared<std::vector<AudioCommand>>();
    PlayerServices services;
    services.create_audio_engine = [log]() -> Result<std::unique_ptr<AudioEngine>> {
        auto engine = std::make_unique<FakeAudioEngine>();
        engine->reply_for = [log](const AudioCommand& command) {
            log->push_back(command);
            return AudioEngine::Outcome{};
        };
        return std::unique_ptr<AudioEngine>(std::move(engine));
    };
    EXPECT_EQ(game.run(services).first, 0);
    ASSERT_EQ(log->size(), 2u);
    EXPECT_EQ(std::get<audioproto::LoadMusicBank>((*log)[0]).json, "{\"songs\": {}}");
    EXPECT_TRUE(std::holds_alternative<audioproto::Shutdown>((*log)[1]));
}

// The one warning, then the silent engine takes the bank as a device's engine would.
TEST(GameStartMusic, WithoutAudioTheRunWarnsAndGoesOn) {
    GameFolderRig game;
    game.write("music.vbm", "{\"songs\": {}}");
    PlayerServices services;
    services.create_audio_engine = [] {
        return Result<std::unique_ptr<AudioEngine>>(make_error("no sound device"));
    };
    EXPECT_EQ(game.run(services),
              (std::pair<int, std::string>{
                  0,
                  "[veltoplayer] Warning: Failed to initialize audio: no sound device\n"
                  "[veltoplayer] Loaded music.vbm\n"}));
}

// ---- the store

class FakeStore final : public StoreServices {
  public:
    Result<StoreSetup> configure(std::string_view text) override {
        configured_with = std::string(text);
        return setup;
    }
    std::size_t serve_local_products() override {
        ++served;
        return 3;
    }
    std::shared_ptr<PurchaseSender> spawn_client(
        const std::string& endpoint, std::shared_ptr<system::SystemEventSink> events) override {
        spawned_for = endpoint;
        EXPECT_NE(events, nullptr);
        return std::make_shared<FakePurchaseSender>();
    }

    Result<StoreSetup> setup = StoreSetup{};
    std::optional<std::string> configured_with;
    int served = 0;
    std::optional<std::string> spawned_for;
};

struct StoreCase {
    const char* label;
    Result<StoreSetup> setup;
    std::string log;
    int served;
    std::optional<std::string> spawned_for;
};

void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.label;
}

class GameStartStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(GameStartStore, IapJsonChoosesTheStoreSetup) {
    const StoreCase& c = GetParam();
    GameFolderRig game;
    game.write("iap.json", "{\"version\": 1}");
    auto store = std::make_shared<FakeStore>();
    store->setup = c.setup;
    PlayerServices services;
    services.store = store;
    const auto [code, err] = game.run(services);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(store->configured_with, "{\"version\": 1}");
    EXPECT_EQ(err, c.log);
    EXPECT_EQ(store->served, c.served);
    EXPECT_EQ(store->spawned_for, c.spawned_for);
}

const std::string kLoaded = "[veltoplayer] IAP config loaded, platform: Desktop\n";

INSTANTIATE_TEST_SUITE_P(
    Setups, GameStartStore,
    ::testing::Values(
        StoreCase{"unparsable", make_error("Failed to parse iap.json: line 1"),
                  "[veltoplayer] Warning: Failed to parse iap.json: Failed to parse iap.json: "
                  "line 1\n",
                  0, std::nullopt},
        StoreCase{"no_provider", StoreSetup{},
                  kLoaded + "[veltoplayer] No IAP provider configured for platform Desktop\n", 0,
                  std::nullopt},
        StoreCase{"local_products", StoreSetup{StoreProvider::Google, std::nullopt},
                  kLoaded + "[veltoplayer] IAP provider: Google\n"
                            "[veltoplayer] Loaded 3 products for Google\n",
                  1, std::nullopt},
        StoreCase{"server_without_endpoint", StoreSetup{StoreProvider::IapServer, std::nullopt},
                  kLoaded + "[veltoplayer] IAP provider: IapServer\n"
                            "[veltoplayer] Warning: IAP Server provider configured but no "
                            "endpoint\n",
                  0, std::nullopt},
        StoreCase{
            "server",
            StoreSetup{StoreProvider::IapServer, "https://shop:hunter2@store.example/api?key=abc"},
            kLoaded + "[veltoplayer] IAP provider: IapServer\n"
                      "[veltoplayer] IAP Server endpoint configured\n"
                      "[veltoplayer] Spawning IAP client for endpoint: "
                      "https://store.example/api\n",
            0, "https://shop:hunter2@store.example/api?key=abc"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GameStartStoreFile, WithoutIapJsonTheStoreIsNotAsked) {
    GameFolderRig game;
    auto store = std::make_shared<FakeStore>();
    PlayerServices services;
    services.store = store;
    EXPECT_EQ(game.run(services), (std::pair<int, std::string>{0, ""}));
    EXPECT_FALSE(store->configured_with.has_value());
}

// ---- texts

TEST(GameStartTexts, EndpointsInTheLogCarryNoCredentials) {
    struct Case {
        std::string endpoint, shown;
    };
    for (const Case& c :
         {Case{"https://store.example/api", "https://store.example/api"},
          Case{"https://u:p@store.example:8443/api/v1", "https://store.example:8443/api/v1"},
          Case{"wss://store.example/ws?token=secret#frag", "wss://store.example/ws"},
          Case{"https://store.example/login@home", "https://store.example/login@home"},
          Case{"user@store.example", "store.example"}}) {
        EXPECT_EQ(endpoint_for_log(c.endpoint), c.shown);
    }
}

}  // namespace
}  // namespace velto::core
