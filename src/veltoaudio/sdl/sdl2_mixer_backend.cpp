#include "veltoaudio/sdl/sdl2_mixer_backend.hpp"

#include <SDL.h>

#include <mutex>
#include <string>
#include <string_view>

#include "veltoaudio/sdl/alsa_messages.hpp"
#include "veltoaudio/sdl/mixer_api.hpp"
#include "veltobase/platform_lock.hpp"

namespace velto::audio {
namespace {

constexpr int kChunkFrames = 1024;

// The callbacks, shared by every backend and the mixer's audio thread.
struct MixState {
    std::mutex mutex;
    PostMixCallback first;
    PostMixCallback second;
};

MixState& mix_state() {
    static auto* state = new MixState;  // outlives every backend and the audio thread
    return *state;
}

std::string sdl_error() {
    return SDL_GetError();
}

void post_mix_trampoline(void*, Uint8* stream, int length) {
    MixState& state = mix_state();
    // Busy (a callback is being installed or removed): this buffer goes out without them.
    std::unique_lock lock(state.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const std::span samples(reinterpret_cast<std::int16_t*>(stream),
                            static_cast<std::size_t>(length / 2));
    if (state.first) state.first(samples);
    if (state.second) state.second(samples);
}

// The mixer holds a reference to SDL's audio only, never to SDL as a whole: the window and its
// GL context live on until the graphics engine releases them. On ALSA the reference is kept
// until the process ends once taken: giving it back waits for the driver's hot-plug thread,
// which looks for devices every 100 ms, so every run paid up to that at its end, and a run on a
// machine without a sound card paid it at its start as well, after the failed open.
struct AudioSubsystem {
    std::mutex mutex;
    bool kept = false;
};

AudioSubsystem& audio_subsystem() {
    static auto* subsystem = new AudioSubsystem;
    return *subsystem;
}

Status take_audio_subsystem() {
    AudioSubsystem& subsystem = audio_subsystem();
    std::lock_guard lock(subsystem.mutex);
    if (subsystem.kept) return ok_status();
    std::lock_guard platform(platform_init_lock());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return make_error("Failed to open audio device: " + sdl_error());
    return ok_status();
}

void give_back_audio_subsystem() {
    AudioSubsystem& subsystem = audio_subsystem();
    std::lock_guard lock(subsystem.mutex);
    if (subsystem.kept) return;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::string_view(driver) == "alsa") {
        subsystem.kept = true;
        return;
    }
    std::lock_guard platform(platform_init_lock());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::vector<std::string> sdl_audio_drivers() {
    std::vector<std::string> names;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) names.emplace_back(SDL_GetAudioDriver(i));
    return names;
}

Result<std::unique_ptr<Sdl2MixerBackend>> Sdl2MixerBackend::init_sdl() {
    if (Result<const MixerApi*> api = load_sdl_mixer(); !api) return make_error(api.error());
    std::lock_guard platform(platform_init_lock());
    if (SDL_Init(0) != 0) return make_error("Failed to initialize SDL2: " + sdl_error());
    return std::unique_ptr<Sdl2MixerBackend>(new Sdl2MixerBackend());
}

Sdl2MixerBackend::~Sdl2MixerBackend() {
    close();
}

Status Sdl2MixerBackend::open(int frequency, int channels) {
    // The decoders load on demand; asking for MP3 support once tells whether it is there.
    if ((mixer().Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) != 0) mixer().Mix_Quit();
    // Before SDL tries its drivers: without a sound card ALSA would explain the failure at length.
    quiet_alsa_messages();
    if (Status taken = take_audio_subsystem(); !taken) return taken;
    if (mixer().Mix_OpenAudio(frequency, AUDIO_S16LSB, 2, kChunkFrames) != 0) {
        std::string reason = sdl_error();
        give_back_audio_subsystem();
        return make_error("Failed to open audio device: " + reason);
    }
    mixer().Mix_AllocateChannels(channels);
    open_ = true;
    return ok_status();
}

Result<std::uint32_t> Sdl2MixerBackend::load_chunk(std::span<const std::uint8_t> bytes) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) return make_error("Failed to create RWops: " + sdl_error());
    Mix_Chunk* chunk = mixer().Mix_LoadWAV_RW(stream, 0);
    SDL_RWclose(stream);
    if (chunk == nullptr) return make_error("Failed to load audio chunk: " + sdl_error());
    const std::uint32_t handle = next_handle_++;
    if (chunks_.size() < std::size_t{handle} + 1) chunks_.resize(std::size_t{handle} + 1, nullptr);
    if (chunks_[handle] != nullptr) mixer().Mix_FreeChunk(chunks_[handle]);
    chunks_[handle] = chunk;
    return handle;
}

void Sdl2MixerBackend::free_chunk(std::uint32_t handle) {
    if (handle >= chunks_.size() || chunks_[handle] == nullptr) return;
    mixer().Mix_FreeChunk(chunks_[handle]);
    chunks_[handle] = nullptr;
}

Result<int> Sdl2MixerBackend::play_chunk(std::uint32_t handle, int loops, float volume, float pan) {
    if (handle >= chunks_.size() || chunks_[handle] == nullptr)
        return make_error("Sound handle not found");
    const int channel = mixer().Mix_PlayChannelTimed(-1, chunks_[handle], loops, -1);
    if (channel == -1) return make_error("Failed to play audio: " + sdl_error());
    mixer().Mix_Volume(channel, mixer_volume(volume));
    const PanLevels levels = pan_levels(pan);
    if (mixer().Mix_SetPanning(channel, levels.left, levels.right) == 0) (void)SDL_GetError();
    return channel;
}

void Sdl2MixerBackend::halt_channel(int channel) {
    mixer().Mix_HaltChannel(channel);
}

bool Sdl2MixerBackend::device_open() const {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    return open_ && mixer().Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

void Sdl2MixerBackend::halt_all() {
    if (device_open()) mixer().Mix_HaltChannel(-1);
}
void Sdl2MixerBackend::pause_channel(int channel) {
    if (device_open()) mixer().Mix_Pause(channel);
}
void Sdl2MixerBackend::resume_channel(int channel) {
    if (device_open()) mixer().Mix_Resume(channel);
}
void Sdl2MixerBackend::pause_all() {
    if (device_open()) mixer().Mix_Pause(-1);
}
void Sdl2MixerBackend::resume_all() {
    if (device_open()) mixer().Mix_Resume(-1);
}

void Sdl2MixerBackend::set_channel_volume(int channel, float volume) {
    mixer().Mix_Volume(channel, mixer_volume(volume));
}
void Sdl2MixerBackend::set_volume_all(float volume) {
    mixer().Mix_Volume(-1, mixer_volume(volume));
}

bool Sdl2MixerBackend::is_playing(int channel) {
    return mixer().Mix_Playing(channel) != 0;
}

Status Sdl2MixerBackend::install_post_mix(PostMixCallback callback) {
    {
        std::lock_guard lock(mix_state().mutex);
        mix_state().first = std::move(callback);
    }
    mixer().Mix_SetPostMix(post_mix_trampoline, nullptr);
    return ok_status();
}

Status Sdl2MixerBackend::install_post_mix_with_state(PostMixCallback callback) {
    {
        std::lock_guard lock(mix_state().mutex);
        mix_state().second = std::move(callback);
    }
    mixer().Mix_SetPostMix(post_mix_trampoline, nullptr);
    return ok_status();
}

// Emptying a slot under the lock waits for a running callback, since the trampoline holds the
// lock while it calls.
void Sdl2MixerBackend::remove_post_mix() {
    std::lock_guard lock(mix_state().mutex);
    if (!mix_state().second) mixer().Mix_SetPostMix(nullptr, nullptr);
    mix_state().first = nullptr;
}

void Sdl2MixerBackend::remove_post_mix_with_state() {
    std::lock_guard lock(mix_state().mutex);
    if (!mix_state().first) mixer().Mix_SetPostMix(nullptr, nullptr);
    mix_state().second = nullptr;
}

void Sdl2MixerBackend::close() {
    if (!open_) return;
    mixer().Mix_SetPostMix(nullptr, nullptr);
    {
        std::lock_guard lock(mix_state().mutex);
        mix_state().first = nullptr;
        mix_state().second = nullptr;
    }
    for (Mix_Chunk*& chunk : chunks_) {
        if (chunk != nullptr) mixer().Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    chunks_.clear();
    mixer().Mix_CloseAudio();
    give_back_audio_subsystem();
    open_ = false;
}

}  // namespace velto::audio
