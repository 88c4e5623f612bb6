/*
 * Connects the game's sound resources to a SoundEngine, making each sound's engine entry on first
 * use and keeping it in a table indexed by sound. Before start and after stop, the engine has no
 * device, so a sound is given to the media player through a temporary file. start and stop each
 * replace the engine, which makes the old entry indexes meaningless; stop marks them -1, so
 * entry_of prepares them again on next use.
 */
#include "sound/Sound_Main.h"

#include <fstream>

namespace kestrel {

SoundSystem::SoundSystem(ResourceList<CSound>& sounds, const TempDirectory& temp_folder,
                         SoundEngine::ShowMessage show_message)
    : sounds_(sounds),
      temp_folder_(temp_folder),
      show_message_(std::move(show_message)),
      engine_(std::make_unique<SoundEngine>(nullptr, show_message_)) {}

SoundSystem::~SoundSystem() {
  stop();
}

void SoundSystem::start(std::unique_ptr<platform::AudioDevice> device) {
  stop();
  // A missing device is reported and the engine runs without one. Volume 1 sets the master gain to
  // unity.
  if (device == nullptr) show_message_(kNoSoundDeviceMessage);
  device_ = std::move(device);
  engine_ = std::make_unique<SoundEngine>(device_.get(), show_message_);
  engine_->set_global_volume(1);
}

void SoundSystem::stop() {
  // The engine lets go of its clips before the device that holds them goes.
  engine_ = std::make_unique<SoundEngine>(nullptr, show_message_);
  device_.reset();
  // temp_file is kept, so a media sound whose data was already written plays from that file again.
  for (Playback& playback : playback_) playback.entry = -1;
}

void SoundSystem::prepare_all() {
  for (int index = 0; index < sounds_.count(); ++index) {
    CSound* sound = sounds_.get(index);
    // Only sounds marked for preloading get an entry ahead of use.
    if (sound != nullptr && sound->preload) entry_of(index);
  }
}

std::optional<int> SoundSystem::entry_of(int sound_index) {
  CSound* sound = sounds_.get(sound_index);
  if (sound == nullptr) return std::nullopt;
  // The table grows to cover the index. A sound whose entry is still -1, including one that failed
  // before, is prepared again on each call, and the result may still be -1.
  if (static_cast<int>(playback_.size()) <= sound_index) playback_.resize(sound_index + 1);
  if (playback_[sound_index].entry < 0) prepare(sound_index, *sound);
  return playback_[sound_index].entry;
}

void SoundSystem::forget(int sound_index) {
  if (sound_index < 0 || sound_index >= static_cast<int>(playback_.size())) return;
  engine_->free_entry(playback_[sound_index].entry);
  playback_[sound_index].entry = -1;
}

void SoundSystem::prepare(int sound_index, CSound& sound) {
  Playback& playback = playback_[sound_index];
  const bool mixed = sound.kind >= kSoundNormal && sound.kind <= kSound3D;
  if (mixed && sound.data) {
    playback.entry = engine_->entry_from_memory(*sound.data, sound.kind);
    // A sound the mixer cannot load becomes a media sound for good; without a device this happens
    // to every sound with data.
    if (playback.entry < 0) sound.kind = kSoundMultimedia;
  }
  if (sound.kind == kSoundMultimedia) {
    // Data is written once and then only the temp file remains. A media sound whose write failed,
    // or that has neither data nor file, gets no entry.
    if (sound.data && !write_temp_file(playback, sound)) return;
    if (playback.temp_file.empty()) return;
    // Messages name the game's sound, not the temporary copy it plays from.
    playback.entry = engine_->entry_from_file(playback.temp_file.string(), kSoundMultimedia,
                                              sounds_.name(sound_index));
  }
  if (playback.entry < 0) return;
  // Volume and pan go through the mixer setters, which do nothing for media entries; set_pan also
  // skips 3D ones.
  if (sound.effects >= 1) engine_->set_effects(playback.entry, sound.effects);
  engine_->set_volume(playback.entry, sound.volume);
  engine_->set_pan(playback.entry, sound.pan);
}

bool SoundSystem::write_temp_file(Playback& playback, CSound& sound) {
  if (!temp_folder_.created()) return false;
  const std::filesystem::path file = temp_folder_.UniqueTempFileName(sound.file_type);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(sound.data->data()),
            static_cast<std::streamsize>(sound.data->size()));
  out.close();
  // Checking after close catches failures to open, write or flush. A partial file is removed and
  // any error from that is ignored.
  if (!out) {
    std::error_code error;
    std::filesystem::remove(file, error);
    return false;
  }
  playback.temp_file = file;
  // The sound's bytes are dropped once the file holds them, so prepare never writes them twice.
  sound.data.reset();
  return true;
}

}  // namespace kestrel
