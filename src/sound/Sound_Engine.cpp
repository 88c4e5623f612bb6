/*
 * Plays sounds through an audio device's mixer or, failing that, through its media player by file
 * name, and turns game volumes, pans and 3D placements into hundredths of a decibel and amplitude
 * factors. SoundEngine keeps a table of entries whose indexes the sound layer holds. Loading picks
 * an entry's kind, and falls back to the media player when there is no device, the mixer cannot
 * decode the data, or a MIDI file is cut short. Each play of a mixer entry gets its own Voice,
 * which the mixer thread runs. The setters store the new value in the entry, so later plays start
 * with it, and hand it to the live voices under the mixer lock; for unused slots, media entries or
 * a missing device, the per-entry mixer setters do nothing.
 */
#include "sound/Sound_Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

namespace kestrel {
namespace {

// At and below this level, level_gain gives 0 rather than 10^(level/2000). It is also the bottom
// to which fade clamps an entry's volume.
constexpr int kSilentLevel = -9600;
// The master level at which sounds play as they were recorded: the top of its
// range, which games reach with a master volume of 1. Anything louder would
// only clip the mix.
constexpr int kMasterUnityLevel = 1000;
// How much quieter a 3D sound straight to one side is in the far ear.
constexpr int kFarEarLevel = -2000;

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int round_to_int(double value) {
  return static_cast<int>(std::lround(value));
}

double length(const Vector3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The fault stored on a file entry that damaged_midi_file rejects; play_media shows it with the
// sound's name instead of handing the file to the media player.
constexpr char kDamagedMidi[] = "the MIDI file is damaged";

std::string play_failure(const std::string& sound_name, const std::string& reason) {
  return "Failed to play the sound \"" + sound_name + "\": " + reason;
}

// A standard MIDI file ("MThd", then chunks of a 4-byte type and a 32-bit
// length) cut short: a chunk runs past its end, or it holds fewer tracks than
// its header counts. The mixer's MIDI reader would take it silently, leaving
// the player only its own complaint without the sound's name.
bool damaged_midi(std::span<const std::uint8_t> bytes) {
  // Data that does not begin with "MThd" is not judged here. 14 bytes is the smallest whole
  // header: its 8-byte chunk head plus 6 bytes of header data.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) return false;
  if (bytes.size() < 14) return true;
  // The header's big-endian track count. The walk below starts at offset 0, so the header is
  // itself the first chunk it steps over.
  const int tracks = bytes[10] << 8 | bytes[11];
  int tracks_found = 0;
  // Fewer than 8 bytes left ends the walk without complaint. Each step checks that the chunk fits
  // before moving past it, so `at` never passes the end and the subtraction cannot wrap. Example:
  // a header chunk of length 6 moves `at` to 14, then an MTrk of length 20 moves it to 42.
  for (std::size_t at = 0; bytes.size() - at >= 8;) {
    const std::size_t length = std::size_t(bytes[at + 4]) << 24 | std::size_t(bytes[at + 5]) << 16 |
                               std::size_t(bytes[at + 6]) << 8 | bytes[at + 7];
    if (length > bytes.size() - at - 8) return true;
    if (std::memcmp(&bytes[at], "MTrk", 4) == 0) ++tracks_found;
    at += 8 + length;
  }
  // Chunks other than MTrk are stepped over but not counted, and more tracks than the header
  // counts are accepted.
  return tracks_found < tracks;
}

bool damaged_midi_file(const std::string& file_name) {
  std::ifstream file(file_name, std::ios::binary);
  char magic[4] = {};
  // A file that cannot be opened or read, or is not MIDI, counts as undamaged, and only MIDI files
  // are read whole.
  if (!file.read(magic, 4) || std::memcmp(magic, "MThd", 4) != 0) return false;
  file.seekg(0);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  return damaged_midi(bytes);
}

// The level of one ear when the sound is turned by `level` towards the other.
EarGains panned(int level) {
  // A positive level turns the sound right by quietening the left ear: 2000 gives left 0.1 and
  // right 1. Zero or below quietens the right ear instead, and 0 leaves both at 1.
  if (level > 0) return {level_gain(-level), 1};
  return {1, level_gain(level)};
}

}  // namespace

int sound_volume_level(double volume) {
  // Volume 1 gives 0, as recorded; 0.5 gives -4800; 0 gives -9600, silence. Values outside 0..1
  // are not clamped here.
  return round_to_int(9600 * volume) - 9600;
}
int sound_pan_level(double pan) {
  // -1 gives -10000 and 1 gives 10000; set_pan clamps to that range.
  return round_to_int(10000 * pan);
}
int master_volume_level(double volume) {
  // Volume 1 gives 1000, 0 gives -10000, and anything above 1 stays at 1000. Example: 0.5 gives
  // 11000*0.5-10000 = -4500.
  return std::clamp(round_to_int(11000 * volume - 10000), -10000, 1000);
}
double master_tempo(double factor) {
  return std::clamp(factor, 0.01, 100.0);
}
// Outside volume 1 gives 0, no cut; 0.5 gives -5000; 0 gives -10000, below silence.
int cone_outside_level(double volume) {
  return round_to_int(10000 * volume - 10000);
}

float level_gain(int level) {
  if (level <= kSilentLevel) return 0;
  // Hundredths of a decibel to amplitude: level/100 dB, divided by 20. Example: -2000 is -20 dB, a
  // factor of 0.1, and -602 is about 0.5.
  return static_cast<float>(std::pow(10.0, level / 2000.0));
}

EarGains spatial_gains(const SpatialSettings& settings) {
  const double distance = length(settings.position);
  // The floor above zero keeps the division below finite. A maximum below the minimum counts as
  // the minimum, so the clamp's bounds stay ordered.
  const double min_distance = std::max(settings.min_distance, 1e-9);
  const double heard_at =
      std::clamp(distance, min_distance, std::max(min_distance, settings.max_distance));
  // Amplitude falls as min_distance over distance and stays fixed inside the minimum and beyond
  // the maximum. Example: minimum 1 and a sound 4 away give 2000*log10(0.25) = -1204, a gain of
  // 0.25.
  int level = round_to_int(2000 * std::log10(min_distance / heard_at));

  // The cone points away from the sound; the listener is inside when the
  // direction to it is within half the inside angle of the cone's axis.
  const double axis = length(settings.cone_orientation);
  if (distance > 0 && axis > 0) {
    const Vector3& o = settings.cone_orientation;
    const Vector3& p = settings.position;
    // The listener is at the origin, so the direction from the sound to it is -position, and the
    // cosine is taken against that. The clamp keeps rounding from pushing acos out of its domain.
    const double cosine = -(o.x * p.x + o.y * p.y + o.z * p.z) / (axis * distance);
    const double angle = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::numbers::pi;
    const double inside = settings.cone_inside_angle / 2.0;
    const double outside = std::max(inside, settings.cone_outside_angle / 2.0);
    // Past the outside half-angle the full outside level applies; between the two half-angles it
    // is scaled in a straight line. When both are equal the first branch takes every angle past
    // them, so the division never sees zero. Example: angles 90 and 180 give halves 45 and 90, and
    // at 67.5 degrees an outside level of -1000 adds -500.
    if (angle >= outside) {
      level += settings.cone_outside_level;
    } else if (angle > inside) {
      level += round_to_int(settings.cone_outside_level * (angle - inside) / (outside - inside));
    }
  }

  // The share of the direction along +x, from -1 (left) to 1 (right); a sound at the listener is
  // centred. panned gets side*2000, so a sound straight to the right makes the left ear 0.1 and
  // leaves the right at 1.
  const double side = distance > 0 ? std::clamp(settings.position.x / distance, -1.0, 1.0) : 0;
  const EarGains ears = panned(round_to_int(-side * kFarEarLevel));
  const float gain = level_gain(level);
  return {ears.left * gain, ears.right * gain};
}

// One play's processing on the mixer thread: a 3D sound is made mono, then
// run through the entry's effects, turned to its side and set to its volume.
class SoundEngine::Voice final : public platform::VoiceProcessor {
 public:
  // Starts at `level` with no fade running. ears and master hold the values from when the play
  // began and change later through update_voices.
  Voice(EffectChain chain, bool mono, EarGains ears, float master, int level)
      : chain(std::move(chain)),
        mono(mono),
        ears(ears),
        master(master),
        level_(level),
        target_(level) {}

  // Frames are interleaved stereo, two floats per frame, left first.
  void process(float* frames, int frame_count) override {
    if (mono) {
      for (int i = 0; i < frame_count; ++i) {
        // Both channels become their average before the effects, so a 3D sound's side comes only
        // from its ear gains.
        frames[2 * i] = frames[2 * i + 1] = (frames[2 * i] + frames[2 * i + 1]) / 2;
      }
    }
    chain.process(frames, frame_count);
    for (int i = 0; i < frame_count; ++i) {
      // The level moves one step per frame. The last frame of the fade lands exactly on the
      // target, so rounding in step_ cannot leave it short.
      if (frames_left_ > 0) {
        level_ += step_;
        if (--frames_left_ == 0) level_ = target_;
      }
      // The gain is recomputed each frame from the current level, rounded to whole hundredths of a
      // decibel.
      const float gain = level_gain(round_to_int(level_)) * master;
      frames[2 * i] *= gain * ears.left;
      frames[2 * i + 1] *= gain * ears.right;
    }
  }

  // Moves the volume to `level` in a straight line of decibels over `frames`.
  void fade_to(int level, long frames) {
    // A fade starts from the current level_, so a fade begun in the middle of another continues
    // from where that one had got to. Example: 0 to -9600 over 4800 frames moves -2 per frame;
    // zero or negative frames jump at once.
    target_ = level;
    frames_left_ = std::max(0L, frames);
    if (frames_left_ == 0) {
      level_ = level;
    } else {
      step_ = (target_ - level_) / static_cast<double>(frames_left_);
    }
  }

  // The engine changes these four fields through update_voices, under the mixer lock.
  EffectChain chain;
  bool mono;
  EarGains ears;
  float master;

 private:
  double level_;
  double target_;
  double step_ = 0;
  long frames_left_ = 0;
};

SoundEngine::SoundEngine(platform::AudioDevice* device, ShowMessage show_message)
    : device_(device), show_message_(std::move(show_message)) {}

SoundEngine::~SoundEngine() {
  // Freeing each entry releases its clip and stops the media player if it holds that entry's file;
  // the media player is then stopped if a file is still recorded as held.
  for (int entry = 0; entry < static_cast<int>(entries_.size()); ++entry) free_entry(entry);
  if (device_ != nullptr && !media_file_.empty()) device_->media_stop();
}

int SoundEngine::new_entry(int kind) {
  // The first unused slot is reused, or one is appended, so the indexes of live entries never
  // move. A reused slot is reset before use, and without a device every entry is made a media
  // entry.
  auto free_slot = std::find_if(entries_.begin(), entries_.end(),
                                [](const Entry& entry) { return !entry.in_use; });
  if (free_slot == entries_.end()) free_slot = entries_.insert(free_slot, Entry{});
  *free_slot = Entry{};
  free_slot->in_use = true;
  free_slot->kind = device_ != nullptr ? kind : kSoundMultimedia;
  return static_cast<int>(free_slot - entries_.begin());
}

int SoundEngine::entry_from_memory(std::span<const std::uint8_t> bytes, int kind) {
  // Memory data has no file to fall back on. A missing device, damaged MIDI data or a clip the
  // device cannot load each give -1 and make no entry, and the device's error text is dropped.
  if (device_ == nullptr || damaged_midi(bytes)) return -1;
  std::string error;
  const platform::ClipId clip = device_->load_clip(bytes, error);
  if (clip == platform::kNoClip) return -1;
  const int entry = new_entry(kind);
  entries_[entry].clip = clip;
  return entry;
}

int SoundEngine::entry_from_file(const std::string& file_name, int kind,
                                 const std::string& sound_name) {
  std::error_code error_code;
  // The error_code form reports a missing or unreadable path as false instead of throwing.
  if (!std::filesystem::is_regular_file(file_name, error_code)) return -1;
  const int index = new_entry(kind);
  Entry& entry = entries_[index];
  entry.name = sound_name.empty() ? file_name : sound_name;
  // A damaged MIDI file goes to the media player with a fault set, so playing it only shows the
  // fault.
  if (damaged_midi_file(file_name)) {
    entry.kind = kSoundMultimedia;
    entry.fault = kDamagedMidi;
  }
  // Without a device, new_entry has already made this a media entry, so the device is used only
  // when it exists.
  if (entry.kind != kSoundMultimedia) {
    std::string error;
    entry.clip = device_->load_clip_file(file_name, error);
    // A file the mixer cannot decode falls back to the media player.
    if (entry.clip == platform::kNoClip) entry.kind = kSoundMultimedia;
  }
  if (entry.kind == kSoundMultimedia) entry.file_name = file_name;
  return index;
}

void SoundEngine::free_entry(int index) {
  // Out-of-range indexes, -1 included, and already freed entries are ignored, so freeing twice
  // does nothing.
  if (index < 0 || index >= static_cast<int>(entries_.size()) || !entries_[index].in_use) return;
  Entry& entry = entries_[index];
  if (entry.clip != platform::kNoClip) device_->free_clip(entry.clip);
  // The media player is matched by file name, so freeing any media entry with the held file stops
  // it.
  if (entry.kind == kSoundMultimedia && !media_file_.empty() && media_file_ == entry.file_name) {
    device_->media_stop();
    media_file_.clear();
  }
  // Resetting clears in_use, which lets new_entry reuse the slot, and drops the entry's play
  // records.
  entry = Entry{};
}

int SoundEngine::entry_kind(int entry) const {
  if (entry < 0 || entry >= static_cast<int>(entries_.size()) || !entries_[entry].in_use) {
    return -1;
  }
  return entries_[entry].kind;
}

SoundEngine::Entry* SoundEngine::mixer_entry(int index) {
  const int kind = entry_kind(index);
  // Unused indexes, media entries and a missing device all give null, which makes each caller
  // below do nothing.
  if (kind < 0 || kind == kSoundMultimedia || device_ == nullptr) return nullptr;
  return &entries_[index];
}

EarGains SoundEngine::ear_gains(const Entry& entry) const {
  return entry.kind == kSound3D ? spatial_gains(entry.spatial) : panned(entry.pan_level);
}

std::shared_ptr<SoundEngine::Voice> SoundEngine::make_voice(const Entry& entry) const {
  // A new voice starts at the entry's stored volume and the current master gain, with a fresh
  // effect chain at the device's sample rate; only 3D voices are made mono.
  return std::make_shared<Voice>(
      EffectChain(entry.effect_bits, entry.effect_parameters, device_->sample_rate()),
      entry.kind == kSound3D, ear_gains(entry), master_gain_, entry.volume_level);
}

void SoundEngine::play(int index, bool loop) {
  if (entry_kind(index) == kSoundMultimedia) {
    play_media(entries_[index], loop);
    return;
  }
  Entry* entry = mixer_entry(index);
  if (entry == nullptr) return;
  // Only one piece of background music plays; the new one takes its place.
  if (entry->kind == kSoundBackground) {
    // This includes the entry's own earlier plays.
    for (Entry& other : entries_) {
      if (other.in_use && other.kind == kSoundBackground) stop_plays(other);
    }
  }
  // Plays the device has finished are dropped, so the list holds only plays still running plus the
  // new one.
  std::erase_if(entry->plays, [&](const Play& play) { return !device_->is_playing(play.id); });
  auto voice = make_voice(*entry);
  const platform::PlayId id = device_->play_clip(entry->clip, loop, voice);
  // A play the device refused comes back as kNoPlay and is not recorded.
  if (id != platform::kNoPlay) entry->plays.push_back({id, std::move(voice)});
}

void SoundEngine::play_media(const Entry& entry, bool loop) {
  // The name limit and a known fault are reported first. After them, a missing file or a missing
  // device does nothing, with no message.
  if (entry.file_name.size() >= kMediaNameLimit) {
    show_message_(kMediaNameTooLongMessage);
    return;
  }
  if (!entry.fault.empty()) {
    show_message_(play_failure(entry.name, entry.fault));
    return;
  }
  std::error_code error_code;
  if (device_ == nullptr || !std::filesystem::is_regular_file(entry.file_name, error_code)) return;
  std::string error;
  // The file is recorded as held before the device is asked to play it; stop, is_playing and
  // free_entry match entries against it by name.
  media_file_ = entry.file_name;
  if (!device_->media_play(entry.file_name, loop, error)) {
    show_message_(play_failure(entry.name, error));
  }
}

void SoundEngine::stop_plays(Entry& entry) {
  for (const Play& play : entry.plays) device_->stop_play(play.id);
  entry.plays.clear();
}

void SoundEngine::stop(int index) {
  if (entry_kind(index) == kSoundMultimedia) {
    // The media player is stopped only if it holds this entry's file, and the file stays recorded.
    if (device_ != nullptr && media_file_ == entries_[index].file_name) device_->media_stop();
    return;
  }
  if (Entry* entry = mixer_entry(index)) stop_plays(*entry);
}

void SoundEngine::stop_all() {
  // Unused slots make stop do nothing.
  for (int index = 0; index < static_cast<int>(entries_.size()); ++index) stop(index);
}

bool SoundEngine::is_playing(int index) {
  if (entry_kind(index) == kSoundMultimedia) {
    return device_ != nullptr && media_file_ == entries_[index].file_name &&
           device_->media_playing();
  }
  Entry* entry = mixer_entry(index);
  // A mixer entry counts as playing while any of its recorded plays is still live on the device.
  return entry != nullptr &&
         std::any_of(entry->plays.begin(), entry->plays.end(),
                     [&](const Play& play) { return device_->is_playing(play.id); });
}

void SoundEngine::update_voices(Entry& entry, const std::function<void(Voice&)>& change) {
  // One MixerLock is held while every voice of the entry is changed, because process() runs on the
  // mixer thread and reads the same fields. Callers reach this only with a device.
  platform::MixerLock lock(*device_);
  for (Play& play : entry.plays) change(*play.voice);
}

void SoundEngine::fade(int index, double volume, double milliseconds) {
  Entry* entry = mixer_entry(index);
  if (entry == nullptr) return;
  // The mixer's range: full volume down to silence.
  entry->volume_level = std::clamp(sound_volume_level(volume), kSilentLevel, 0);
  // Milliseconds are rounded first, then turned into frames: 250 ms at 44100 Hz gives 11025.
  // set_volume passes 0, which jumps at once. New plays start at the stored level straight away.
  const long frames = std::lround(std::round(milliseconds) * device_->sample_rate() / 1000);
  update_voices(*entry, [&](Voice& voice) { voice.fade_to(entry->volume_level, frames); });
}

void SoundEngine::set_pan(int index, double pan) {
  Entry* entry = mixer_entry(index);
  // 3D entries take their side from their position, so pan is ignored for them.
  if (entry == nullptr || entry->kind == kSound3D) return;
  entry->pan_level = std::clamp(sound_pan_level(pan), -10000, 10000);
  update_placement(*entry);
}

void SoundEngine::update_placement(Entry& entry) {
  const EarGains ears = ear_gains(entry);
  update_voices(entry, [&](Voice& voice) { voice.ears = ears; });
}

void SoundEngine::set_global_volume(double volume) {
  // Volume 1 gives 1000 minus 1000, a gain of 1; 0 gives -11000, silence. The gain is stored even
  // without a device.
  master_gain_ = level_gain(master_volume_level(volume) - kMasterUnityLevel);
  if (device_ == nullptr) return;
  for (Entry& entry : entries_) {
    update_voices(entry, [&](Voice& voice) { voice.master = master_gain_; });
  }
}

void SoundEngine::set_tempo(double factor) {
  // Only stored after clamping to 0.01..100; tempo() returns it.
  tempo_ = master_tempo(factor);
}

void SoundEngine::set_effects(int index, int bits) {
  Entry* entry = mixer_entry(index);
  if (entry == nullptr) return;
  // New effects start from their own defaults.
  entry->effect_bits = bits;
  entry->effect_parameters = EffectParameters{};
  // Every live voice gets a new chain built from the default parameters, the same as a voice made
  // later.
  const int sample_rate = device_->sample_rate();
  update_voices(*entry, [&](Voice& voice) {
    voice.chain = EffectChain(bits, entry->effect_parameters, sample_rate);
  });
}

template <class Parameters>
void SoundEngine::set_effect_block(int index, SoundEffectBit bit,
                                   Parameters EffectParameters::*block,
                                   const Parameters& parameters, bool valid) {
  Entry* entry = mixer_entry(index);
  // Ignored when the effect is not in the entry's chain or `valid` is false, so parameters are set
  // only for an effect in the chain.
  if (entry == nullptr || (entry->effect_bits & bit) == 0 || !valid) return;
  // The member pointer picks the one block of the entry's parameters to replace; the voices then
  // refresh that effect from the whole set.
  entry->effect_parameters.*block = parameters;
  update_voices(*entry,
                [&](Voice& voice) { voice.chain.set_parameters(bit, entry->effect_parameters); });
}

void SoundEngine::set_chorus(int entry, const ModulatedDelayParameters& parameters) {
  set_effect_block(entry, kEffectChorus, &EffectParameters::chorus, parameters,
                   valid_chorus(parameters));
}
void SoundEngine::set_echo(int entry, const EchoParameters& parameters) {
  set_effect_block(entry, kEffectEcho, &EffectParameters::echo, parameters, valid_echo(parameters));
}
void SoundEngine::set_flanger(int entry, const ModulatedDelayParameters& parameters) {
  set_effect_block(entry, kEffectFlanger, &EffectParameters::flanger, parameters,
                   valid_flanger(parameters));
}
void SoundEngine::set_gargle(int entry, const GargleParameters& parameters) {
  set_effect_block(entry, kEffectGargle, &EffectParameters::gargle, parameters,
                   valid_gargle(parameters));
}
void SoundEngine::set_compressor(int entry, const CompressorParameters& parameters) {
  set_effect_block(entry, kEffectCompressor, &EffectParameters::compressor, parameters,
                   valid_compressor(parameters));
}
void SoundEngine::set_equalizer(int entry, const EqualizerParameters& parameters) {
  set_effect_block(entry, kEffectEqualizer, &EffectParameters::equalizer, parameters,
                   valid_equalizer(parameters));
}
void SoundEngine::set_reverb(int entry, const ReverbParameters& parameters) {
  set_effect_block(entry, kEffectReverb, &EffectParameters::reverb, parameters,
                   valid_reverb(parameters));
}

void SoundEngine::set_position(int index, const Vector3& position) {
  Entry* entry = mixer_entry(index);
  // Only 3D entries keep a position.
  if (entry == nullptr || entry->kind != kSound3D) return;
  entry->spatial.position = position;
  update_placement(*entry);
}

void SoundEngine::set_distance(int index, double min_distance, double max_distance) {
  Entry* entry = mixer_entry(index);
  if (entry == nullptr || entry->kind != kSound3D) return;
  // A negative minimum counts as 0, which spatial_gains raises to a tiny positive floor; the
  // maximum is kept as given.
  entry->spatial.min_distance = std::max(min_distance, 0.0);
  entry->spatial.max_distance = max_distance;
  update_placement(*entry);
}

void SoundEngine::set_cone(int index, const Vector3& orientation, int inside_angle,
                           int outside_angle, double outside_volume) {
  Entry* entry = mixer_entry(index);
  if (entry == nullptr || entry->kind != kSound3D) return;
  entry->spatial.cone_orientation = orientation;
  entry->spatial.cone_inside_angle = inside_angle;
  entry->spatial.cone_outside_angle = outside_angle;
  // Converted once here, so spatial_gains adds the level directly.
  entry->spatial.cone_outside_level = cone_outside_level(outside_volume);
  update_placement(*entry);
}

}  // namespace kestrel
