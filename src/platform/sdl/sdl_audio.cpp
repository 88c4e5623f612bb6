/*
 * Plays sound through SDL_mixer, opened for stereo float at the requested sample rate with 64
 * channels. Decoded clips live in a map under ids counting up from 1, and a Voice per channel
 * records which play, clip and processor hold it. play_clip takes the lowest idle channel and
 * registers run_processor as that channel's effect, so the voice's processor rewrites each mixed
 * block in place on the mixer's thread under the mutex that lock_mixer and unlock_mixer take.
 * Music plays on a separate single stream, and FluidSynth and the sound font are set up only when
 * the first MIDI data appears.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/optional_library.h"

namespace kestrel::platform {
namespace {

constexpr int kVoiceCount = 64;
// Mixer buffer size in sample frames; with two float channels one such block is 1024 × 2 × 4 =
// 8192 bytes.
constexpr int kBlockFrames = 1024;

// The play id tells successive uses of one channel apart, so a play id from an earlier use stops
// matching once the channel starts a new clip.
struct Voice {
  PlayId play = kNoPlay;
  ClipId clip = kNoClip;
  std::shared_ptr<VoiceProcessor> processor;
};

// The sound libraries under SDL print lines of their own on standard error
// while they look for a sound card that is not there; the one message the
// player needs is the game's own.
class QuietStandardError {
 public:
  // Buffered output is flushed first so it still reaches the real stream. Standard error is
  // redirected only when both the saved copy and /dev/null opened; otherwise it is left as it was.
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) close(nowhere);
  }
  // With no saved copy nothing was redirected, so there is nothing to restore.
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// The mixer mixes in stereo float so that processors see the samples as they
// are, with no conversion on the way in or out.
class SdlAudio final : public AudioDevice {
 public:
  // Channels and music are halted before their chunks and stream are freed, so the mixer stops
  // reading them first.
  ~SdlAudio() override {
    if (!opened_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (media_ != nullptr) Mix_FreeMusic(media_);
    for (auto& [id, chunk] : clips_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The redirect lasts for the whole call, so messages from every initialization step are hidden.
  // A failure undoes the steps taken so far, leaving opened_ false.
  bool open(const AudioSettings& settings, std::string& error) {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("Failed to start the audio system: ") + SDL_GetError();
      return false;
    }
    Mix_Init(MIX_INIT_OGG);
    sound_font_ = settings.sound_font;
    if (Mix_OpenAudioDevice(settings.sample_rate, AUDIO_F32SYS, 2, kBlockFrames, nullptr, 0) != 0) {
      error = std::string("Failed to open the sound device: ") + Mix_GetError();
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    opened_ = true;
    sample_rate_ = settings.sample_rate;
    // voices_ gets one entry per channel, so a channel number indexes it directly.
    Mix_AllocateChannels(kVoiceCount);
    voices_.resize(kVoiceCount);
    return true;
  }

  int sample_rate() const override { return sample_rate_; }

  // MIDI is detected before decoding so that the synthesizer and sound font are ready when the
  // mixer decodes it; the 1 makes the mixer close the memory reader.
  ClipId load_clip(std::span<const std::uint8_t> bytes, std::string& error) override {
    if (is_midi(bytes)) prepare_midi();
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return add_clip(source != nullptr ? Mix_LoadWAV_RW(source, 1) : nullptr, error);
  }

  ClipId load_clip_file(const std::string& path, std::string& error) override {
    if (is_midi_file(path)) prepare_midi();
    return add_clip(Mix_LoadWAV(path.c_str()), error);
  }

  // Each channel still playing the clip is halted before its chunk is freed; an unknown id does
  // nothing.
  void free_clip(ClipId clip) override {
    auto found = clips_.find(clip);
    if (found == clips_.end()) return;
    for (int channel = 0; channel < kVoiceCount; ++channel) {
      if (voices_[channel].clip == clip) halt(channel);
    }
    Mix_FreeChunk(found->second);
    clips_.erase(found);
  }

  // Returns kNoPlay for an unknown clip, when all 64 channels are busy, or when the mixer will not
  // start; a loop count of -1 repeats forever, 0 plays once.
  PlayId play_clip(ClipId clip, bool loop, std::shared_ptr<VoiceProcessor> processor) override {
    auto found = clips_.find(clip);
    if (found == clips_.end()) return kNoPlay;
    const int channel = free_channel();
    if (channel < 0) return kNoPlay;
    // The processor goes on before the voice starts so that no block escapes
    // it; an idle channel keeps its effects until it plays again.
    Mix_UnregisterAllEffects(channel);
    Voice& voice = voices_[channel];
    voice = {next_play_++, clip, std::move(processor)};
    if (voice.processor) {
      Mix_RegisterEffect(channel, &SdlAudio::run_processor, nullptr, this);
    }
    if (Mix_PlayChannel(channel, found->second, loop ? -1 : 0) < 0) {
      Mix_UnregisterAllEffects(channel);
      voice = {};
      return kNoPlay;
    }
    return voice.play;
  }

  void stop_play(PlayId play) override {
    const int channel = channel_of(play);
    if (channel >= 0) halt(channel);
  }

  // True only while the channel holding this play id is still mixing.
  bool is_playing(PlayId play) const override {
    const int channel = channel_of(play);
    return channel >= 0 && Mix_Playing(channel) != 0;
  }

  // A failed load leaves media_ null; a failed start keeps the stream for the next call or the
  // destructor to free.
  bool media_play(const std::string& path, bool loop, std::string& error) override {
    media_stop();
    if (media_ != nullptr) Mix_FreeMusic(media_);
    if (is_midi_file(path)) prepare_midi();
    media_ = Mix_LoadMUS(path.c_str());
    if (media_ == nullptr) {
      error = Mix_GetError();
      return false;
    }
    if (Mix_PlayMusic(media_, loop ? -1 : 1) != 0) {
      error = Mix_GetError();
      return false;
    }
    return true;
  }

  void media_stop() override { Mix_HaltMusic(); }
  bool media_playing() const override { return Mix_PlayingMusic() != 0; }

  // The same mutex run_processor holds for each block, so a caller holding it can change processor
  // state between blocks.
  void lock_mixer() override { processing_.lock(); }
  void unlock_mixer() override { processing_.unlock(); }

 private:
  // A standard MIDI file begins with the four bytes "MThd".
  static bool is_midi(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kMidiMark[] = {'M', 'T', 'h', 'd'};
    return bytes.size() >= 4 && std::equal(kMidiMark, kMidiMark + 4, bytes.begin());
  }

  // A file shorter than four bytes or one that cannot be opened fails the stream check and counts
  // as not MIDI.
  static bool is_midi_file(const std::string& path) {
    std::uint8_t start[4] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(start), sizeof start);
    return file && is_midi(start);
  }

  // MIDI plays through FluidSynth with a sound font, both of which a
  // player's desktop may lack: they are looked for when the first MIDI sound
  // loads. Without them MIDI sounds fail to load like damaged ones, and the
  // rest of the sound goes on.
  void prepare_midi() {
    // Runs at most once, even after a failure, so later MIDI loads neither retry nor report again.
    if (std::exchange(midi_prepared_, true)) return;
    constexpr char kWithoutMidi[] = "MIDI sounds are silent";
    if ((Mix_Init(MIX_INIT_MID) & MIX_INIT_MID) == 0) {
      report_missing("libfluidsynth.so.3", Mix_GetError(), kWithoutMidi);
      return;
    }
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(sound_font_, ignored)) {
      report_missing("the sound font " + sound_font_, "no such file", kWithoutMidi);
      return;
    }
    Mix_SetSoundFonts(sound_font_.c_str());
  }

  // length is in bytes; each frame is two floats, so 8192 bytes give 1024 frames.
  static void run_processor(int channel, void* stream, int length, void* device) {
    auto& self = *static_cast<SdlAudio*>(device);
    std::lock_guard lock(self.processing_);
    VoiceProcessor* processor = self.voices_[channel].processor.get();
    if (processor != nullptr) {
      processor->process(static_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
    }
  }

  ClipId add_clip(Mix_Chunk* chunk, std::string& error) {
    if (chunk == nullptr) {
      error = std::string("Failed to decode the sound: ") + Mix_GetError();
      return kNoClip;
    }
    const ClipId id = next_clip_++;
    clips_.emplace(id, chunk);
    return id;
  }

  // The first channel the mixer reports idle, so low channels are reused first; -1 when all are
  // busy.
  int free_channel() const {
    for (int channel = 0; channel < kVoiceCount; ++channel) {
      if (Mix_Playing(channel) == 0) return channel;
    }
    return -1;
  }

  // kNoPlay never matches a channel, even one whose voice was reset.
  int channel_of(PlayId play) const {
    if (play == kNoPlay) return -1;
    for (int channel = 0; channel < kVoiceCount; ++channel) {
      if (voices_[channel].play == play) return channel;
    }
    return -1;
  }

  // The play id stays in the voice, so is_playing still finds the channel and reports it idle.
  void halt(int channel) {
    Mix_HaltChannel(channel);
    voices_[channel].clip = kNoClip;
  }

  bool opened_ = false;
  std::string sound_font_;
  bool midi_prepared_ = false;
  int sample_rate_ = 0;
  std::unordered_map<ClipId, Mix_Chunk*> clips_;
  ClipId next_clip_ = 1;
  std::vector<Voice> voices_;
  PlayId next_play_ = 1;
  Mix_Music* media_ = nullptr;
  std::mutex processing_;
};

}  // namespace

// On failure the error is set and null returned; the discarded device's destructor does nothing,
// since opened_ is false.
std::unique_ptr<AudioDevice> open_sdl_audio(const AudioSettings& settings, std::string& error) {
  auto device = std::make_unique<SdlAudio>();
  if (!device->open(settings, error)) return nullptr;
  return device;
}

}  // namespace kestrel::platform
