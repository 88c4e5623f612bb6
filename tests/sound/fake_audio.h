/*
 * Provides an AudioDevice that produces no sound and records what it is asked to do, so that sound
 * tests can inspect it. Clips get increasing ids unless their bytes start with "bad", and each
 * play is stored in a map keyed by its id until the test looks at it. The media player refuses any
 * file containing "unplayable" and otherwise just remembers the path and the loop flag. process()
 * feeds a steady signal through a play's voice processor, which lets tests read the gain that
 * volume, pan, fades, effects and 3D settings produce.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace kestrel {

// Plays last until stopped; clips whose bytes start with "bad" do not decode.
class FakeAudio final : public platform::AudioDevice {
 public:
  // One call to play_clip, kept after it stops so that tests can still read its clip, loop flag
  // and processor.
  struct Play {
    platform::ClipId clip;
    bool loop;
    std::shared_ptr<platform::VoiceProcessor> processor;
    bool playing = true;
  };

  // At 1000 frames a second one frame is a millisecond, which is what fade times in frames rely
  // on.
  int sample_rate() const override { return 1000; }
  platform::ClipId load_clip(std::span<const std::uint8_t> bytes, std::string& error) override {
    // The bytes are copied into a string only to test the "bad" prefix; anything else counts as
    // decodable.
    if (std::string(bytes.begin(), bytes.end()).starts_with("bad")) {
      error = "not a sound";
      return platform::kNoClip;
    }
    return next_clip_++;
  }
  // A file that cannot be opened reads as no bytes, and load_clip accepts those as a clip.
  platform::ClipId load_clip_file(const std::string& path, std::string& error) override {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    return load_clip(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     error);
  }
  // Freeing a clip marks every play of that clip stopped but keeps the records in the map.
  void free_clip(platform::ClipId clip) override {
    for (auto& [id, play] : plays) {
      if (play.clip == clip) play.playing = false;
    }
  }
  platform::PlayId play_clip(platform::ClipId clip, bool loop,
                             std::shared_ptr<platform::VoiceProcessor> processor) override {
    // Play ids start at 1 and only grow, so the highest key in plays is always the newest play.
    plays[next_play_] = {clip, loop, std::move(processor)};
    return next_play_++;
  }
  // at() throws for an id never handed out, whereas is_playing answers false for one.
  void stop_play(platform::PlayId play) override { plays.at(play).playing = false; }
  bool is_playing(platform::PlayId play) const override {
    return plays.contains(play) && plays.at(play).playing;
  }
  // Files that hold the word "unplayable" are refused.
  bool media_play(const std::string& path, bool loop, std::string& error) override {
    std::ifstream file(path, std::ios::binary);
    if (std::string((std::istreambuf_iterator<char>(file)), {}).find("unplayable") !=
        std::string::npos) {
      error = "not a sound file";
      return false;
    }
    media_file = path;
    media_loop = loop;
    media_is_playing = true;
    return true;
  }
  void media_stop() override { media_is_playing = false; }
  bool media_playing() const override { return media_is_playing; }
  // Nothing in this device runs alongside the caller, so the mixer lock has nothing to guard.
  void lock_mixer() override {}
  void unlock_mixer() override {}

  int playing_count() const {
    int count = 0;
    for (const auto& [id, play] : plays) count += play.playing ? 1 : 0;
    return count;
  }
  // The stereo frame a play makes of a steady left and right level.
  std::pair<float, float> process(platform::PlayId play, float left = 1, float right = 1,
                                  int frames = 1) {
    // The buffer is interleaved: each frame adds one left sample and one right sample.
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
    plays.at(play).processor->process(samples.data(), frames);
    // Only the last frame is returned, so a fade run over many frames yields the level it reached
    // at its end.
    return {samples[samples.size() - 2], samples.back()};
  }

  std::map<platform::PlayId, Play> plays;
  std::string media_file;
  bool media_loop = false;
  bool media_is_playing = false;

 private:
  platform::ClipId next_clip_ = 1;
  platform::PlayId next_play_ = 1;
};

// Turns text into the byte vector that the loading calls take.
inline std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace kestrel
