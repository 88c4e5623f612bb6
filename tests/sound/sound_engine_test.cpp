/*
 * Checks SoundEngine against FakeAudio by reading the engine's results from the fake device. Entry
 * slots, the choice between the mixer and the media player, and the rules for overlapping and
 * replacing plays are checked directly. The gains that volume, pan, master volume, fades, effects
 * and 3D settings give are checked by processing a play. The conversions from game values to
 * hundredths of a decibel are tested as plain functions. Messages the engine reports are collected
 * in a vector, and every file a test writes lives in a per-test folder that TearDown removes.
 */
#include "sound/Sound_Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fake_audio.h"

namespace kestrel {
namespace {

class SoundEngineTest : public testing::Test {
 protected:
  // The default "RIFF" data is anything that does not start with "bad", so FakeAudio decodes it.
  int add(int kind, std::string_view data = "RIFF") {
    return engine.entry_from_memory(bytes(data), kind);
  }
  // The map is ordered and play ids grow, so its last key is the newest play.
  platform::PlayId last_play() const { return device.plays.rbegin()->first; }

  // A file in a fresh folder, removed with the fixture.
  std::string make_file(const std::string& name, std::string_view contents) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
  }

  void TearDown() override { std::filesystem::remove_all(folder); }

  FakeAudio device;
  std::vector<std::string> messages;
  // The device is declared before the engine so that it is built first and destroyed last, because
  // the engine keeps a pointer to it.
  SoundEngine engine{&device, [this](const std::string& text) { messages.push_back(text); }};
  std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() /
        ("kestrel_sound_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
    return path;
  }();
};

// Freeing slot 1 makes its kind -1. The next entry fills that hole before the list grows, and it
// may be of a different kind.
TEST_F(SoundEngineTest, EntriesTakeTheLowestFreeSlot) {
  EXPECT_EQ(add(kSoundNormal), 0);
  EXPECT_EQ(add(kSoundNormal), 1);
  EXPECT_EQ(add(kSoundNormal), 2);
  engine.free_entry(1);
  EXPECT_EQ(engine.entry_kind(1), -1);
  EXPECT_EQ(add(kSound3D), 1);
  EXPECT_EQ(engine.entry_kind(1), kSound3D);
  EXPECT_EQ(add(kSoundNormal), 3);
}

// A failed decode takes no slot, so the next good entry still gets 0.
TEST_F(SoundEngineTest, DataTheMixerCannotDecodeMakesNoEntry) {
  EXPECT_EQ(add(kSoundNormal, "bad data"), -1);
  EXPECT_EQ(add(kSoundNormal), 0);
}

// A MIDI file cut short never reaches the mixer, whose reader would take it
// without a word; it goes to the media player, which refuses it by name.
TEST_F(SoundEngineTest, CutMidiFilesAreRefused) {
  // The strings are built with explicit lengths because the data holds NUL bytes.
  const std::string one_track("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
  const std::string two_tracks("MThd\0\0\0\6\0\1\0\2\0\x60", 14);
  const std::string track("MTrk\0\0\0\4\0\xFF\x2F\0", 12);
  const struct {
    std::string data;
    bool whole;
  } cases[] = {
      {one_track + track, true},
      {one_track + track + "MTrk", true},  // too short to be a chunk: ignored
      {one_track + track.substr(0, 10), false},
      {one_track, false},
      {"MThd", false},
      {two_tracks + track, false},
  };
  // From memory, only the complete header with one complete track chunk is accepted, optionally
  // followed by a fragment too short to be a chunk. A cut track, a missing track, a bare "MThd" or
  // the two_tracks header gives -1.
  for (const auto& c : cases)
    EXPECT_EQ(add(kSoundBackground, c.data) >= 0, c.whole) << c.data.size();

  // The same cut data loaded from a file becomes a multimedia entry. It is refused only when
  // played, with a message that uses the given name "song".
  const int song =
      engine.entry_from_file(make_file("cut.mid", one_track), kSoundBackground, "song");
  EXPECT_EQ(engine.entry_kind(song), kSoundMultimedia);
  engine.play(song, false);
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Failed to play the sound \"song\": the MIDI file is damaged"});
  EXPECT_FALSE(device.media_is_playing);
}

// Both plays are kept at once, and the second (play id 2) is the looping one. stop ends every play
// of the entry.
TEST_F(SoundEngineTest, NormalSoundsOverlapAndStopTogether) {
  const int sound = add(kSoundNormal);
  engine.play(sound, false);
  engine.play(sound, true);
  EXPECT_EQ(device.playing_count(), 2);
  EXPECT_TRUE(device.plays.at(2).loop);
  EXPECT_TRUE(engine.is_playing(sound));
  engine.stop(sound);
  EXPECT_EQ(device.playing_count(), 0);
  EXPECT_FALSE(engine.is_playing(sound));
}

// Starting background music stops the other background entry but not normal sounds, and starting
// the same music again does not add a second play.
TEST_F(SoundEngineTest, BackgroundMusicReplacesTheMusicPlaying) {
  const int first = add(kSoundBackground);
  const int second = add(kSoundBackground);
  const int effect = add(kSoundNormal);
  engine.play(effect, false);
  engine.play(first, true);
  engine.play(first, true);  // starting it again leaves one copy
  EXPECT_EQ(device.playing_count(), 2);
  engine.play(second, true);
  EXPECT_FALSE(engine.is_playing(first));
  EXPECT_TRUE(engine.is_playing(second));
  EXPECT_TRUE(engine.is_playing(effect));
}

TEST_F(SoundEngineTest, StopAllStopsEveryKind) {
  const int normal = add(kSoundNormal);
  const int music = add(kSoundBackground);
  // The "bad" content cannot be decoded, so this file becomes a media entry, and stop_all must
  // stop the media player as well.
  const int media = engine.entry_from_file(make_file("a.mid", "bad"), kSoundNormal);
  engine.play(normal, false);
  engine.play(music, false);
  engine.play(media, false);
  engine.stop_all();
  EXPECT_EQ(device.playing_count(), 0);
  EXPECT_FALSE(device.media_is_playing);
}

// A missing file makes no entry at all, unlike a file the mixer refuses.
TEST_F(SoundEngineTest, FilesTheMixerCannotDecodeGoToTheMediaPlayer) {
  const std::string midi = make_file("song.mid", "bad: not for the mixer");
  const std::string wave = make_file("shot.wav", "RIFF");
  const int song = engine.entry_from_file(midi, kSoundBackground);
  EXPECT_EQ(engine.entry_kind(song), kSoundMultimedia);
  EXPECT_EQ(engine.entry_kind(engine.entry_from_file(wave, kSoundNormal)), kSoundNormal);
  EXPECT_EQ(engine.entry_from_file((folder / "missing.wav").string(), kSoundNormal), -1);

  engine.play(song, true);
  EXPECT_EQ(device.media_file, midi);
  EXPECT_TRUE(device.media_loop);
  EXPECT_TRUE(engine.is_playing(song));
}

// Only one media play exists at a time, and stopping an entry the player no longer holds must not
// stop the one it does hold.
TEST_F(SoundEngineTest, ASecondMultimediaSoundStopsTheFirst) {
  const int first = engine.entry_from_file(make_file("one.mid", "bad"), kSoundMultimedia);
  const int second = engine.entry_from_file(make_file("two.mid", "bad"), kSoundMultimedia);
  engine.play(first, false);
  engine.play(second, false);
  EXPECT_FALSE(engine.is_playing(first));
  EXPECT_TRUE(engine.is_playing(second));
  // Stopping the sound the player does not hold leaves the player alone.
  engine.stop(first);
  EXPECT_TRUE(engine.is_playing(second));
}

// A name of 130 characters plus ".mid" is refused on every play, so the message appears twice and
// the player never starts.
TEST_F(SoundEngineTest, LongMultimediaNamesAreRefusedEachTime) {
  const int media =
      engine.entry_from_file(make_file(std::string(130, 'n') + ".mid", "bad"), kSoundMultimedia);
  engine.play(media, false);
  engine.play(media, true);
  EXPECT_EQ(messages, std::vector<std::string>(2, kMediaNameTooLongMessage));
  EXPECT_FALSE(device.media_is_playing);
}

// Without a device, memory data makes no entry and files become multimedia. Play, volume changes
// and is_playing then do nothing.
TEST_F(SoundEngineTest, WithoutADeviceEverySoundIsMultimediaAndNothingPlays) {
  SoundEngine silent(nullptr, [](const std::string&) {});
  EXPECT_EQ(silent.entry_from_memory(bytes("RIFF"), kSoundNormal), -1);
  const int sound = silent.entry_from_file(make_file("a.wav", "RIFF"), kSoundNormal);
  EXPECT_EQ(silent.entry_kind(sound), kSoundMultimedia);
  silent.play(sound, false);
  silent.set_volume(sound, 0.5);
  EXPECT_FALSE(silent.is_playing(sound));
}

struct LevelCase {
  double value;
  int level;
};

// Volume maps linearly: (v - 1) * 9600, so 0.5 gives -4800. Pan maps as pan * 10000. Master volume
// is -10000 + v * 11000, clamped to -10000..1000, so 0.5 gives -4500. The cone's outside level is
// (v - 1) * 10000. Tempo is clamped to 0.01..100. level_gain turns hundredths of a decibel into
// amplitude as 10^(level / 2000), so -600 gives about 0.5012, and -9600 is exactly silence.
TEST(SoundLevels, MapGameValuesToHundredthsOfADecibel) {
  for (const auto [volume, level] : {LevelCase{1, 0}, {0.5, -4800}, {0, -9600}, {2, 9600}}) {
    EXPECT_EQ(sound_volume_level(volume), level) << volume;
  }
  for (const auto [pan, level] : {LevelCase{-1, -10000}, {0.25, 2500}, {0, 0}}) {
    EXPECT_EQ(sound_pan_level(pan), level) << pan;
  }
  for (const auto [volume, level] :
       {LevelCase{1, 1000}, {0, -10000}, {2, 1000}, {-1, -10000}, {0.5, -4500}}) {
    EXPECT_EQ(master_volume_level(volume), level) << volume;
  }
  for (const auto [volume, level] : {LevelCase{1, 0}, {0, -10000}, {0.75, -2500}}) {
    EXPECT_EQ(cone_outside_level(volume), level) << volume;
  }
  EXPECT_DOUBLE_EQ(master_tempo(0), 0.01);
  EXPECT_DOUBLE_EQ(master_tempo(1.5), 1.5);
  EXPECT_DOUBLE_EQ(master_tempo(1000), 100);
  EXPECT_NEAR(level_gain(-600), 0.5012, 1e-4);
  EXPECT_EQ(level_gain(-9600), 0.0f);
}

TEST_F(SoundEngineTest, VolumePanAndMasterVolumeScaleThePlay) {
  const int sound = add(kSoundNormal);
  // 0.5 maps to -4800, that is -48 dB, and the gain is 10^(-48 / 20).
  engine.set_volume(sound, 0.5);  // -48 dB
  engine.play(sound, false);
  EXPECT_NEAR(device.process(last_play()).first, std::pow(10, -48.0 / 20), 1e-6);

  engine.set_volume(sound, 1);
  // Pan 0.3 maps to 3000 hundredths. A positive pan lowers the left side by 30 dB and leaves the
  // right at 1.
  engine.set_pan(sound, 0.3);  // the left side 30 dB down
  auto [left, right] = device.process(last_play());
  EXPECT_NEAR(left, std::pow(10, -30.0 / 20), 1e-6);
  EXPECT_FLOAT_EQ(right, 1);

  engine.set_pan(sound, 0);
  // The master level of -4500 is applied relative to the top of its range (1000), so the play
  // drops by 55 dB. A master volume of 1 reaches that top and leaves the gain at 1.
  engine.set_global_volume(0.5);  // -45 dB below the top of the master range
  EXPECT_NEAR(device.process(last_play()).second, std::pow(10, -55.0 / 20), 1e-6);
  engine.set_global_volume(1);
  EXPECT_FLOAT_EQ(device.process(last_play()).second, 1.0f);
}

TEST_F(SoundEngineTest, FadeMovesTheVolumeOverItsTime) {
  const int sound = add(kSoundNormal);
  engine.play(sound, false);
  // The fade moves in decibels, so halfway through, after 50 of 100 frames, the level is -24 dB.
  engine.fade(sound, 0.5, 100);  // to -48 dB over 100 frames at 1000 Hz
  EXPECT_NEAR(device.process(last_play(), 1, 1, 50).first, std::pow(10, -24.0 / 20), 1e-3);
  EXPECT_NEAR(device.process(last_play(), 1, 1, 50).first, std::pow(10, -48.0 / 20), 1e-6);
  // A new play starts where the fade ends.
  engine.play(sound, false);
  EXPECT_NEAR(device.process(last_play()).first, std::pow(10, -48.0 / 20), 1e-6);
}

TEST_F(SoundEngineTest, EffectParametersReachOnlyAnEffectInTheChain) {
  const int sound = add(kSoundNormal);
  engine.play(sound, false);
  // The first value is what the later call changes to 100; the block is applied as a 6 dB gain.
  const CompressorParameters six_decibels{6, 10, 200, 0, 1, 0};
  // Until the compressor is part of the entry's effect chain, its parameters change nothing.
  engine.set_compressor(sound, six_decibels);
  EXPECT_FLOAT_EQ(device.process(last_play(), 0.1f).first, 0.1f);

  engine.set_effects(sound, kEffectCompressor);
  engine.set_compressor(sound, six_decibels);
  // The output 0.1995 is 0.1 raised by 6 dB, that is 0.1 * 10^(6 / 20).
  EXPECT_NEAR(device.process(last_play(), 0.1f).first, 0.1995, 1e-3);
  // A refused block leaves the last one in place.
  engine.set_compressor(sound, {100, 10, 200, 0, 1, 0});
  EXPECT_NEAR(device.process(last_play(), 0.1f).first, 0.1995, 1e-3);
  // New plays take the chain with its parameters.
  engine.play(sound, false);
  EXPECT_NEAR(device.process(last_play(), 0.1f).first, 0.1995, 1e-3);

  // An empty chain leaves the signal untouched again.
  engine.set_effects(sound, 0);
  EXPECT_FLOAT_EQ(device.process(last_play(), 0.1f).first, 0.1f);
}

TEST_F(SoundEngineTest, ThreeDSoundsFadeWithDistanceAndTurnToTheirSide) {
  const int sound = add(kSound3D);
  const int flat = add(kSoundNormal);
  engine.play(sound, false);
  // A 3D play is mixed to mono, so left 1 and right 0 become 0.5 on both sides.
  auto [left, right] = device.process(last_play(), 1, 0);
  EXPECT_FLOAT_EQ(left, 0.5f);  // made mono
  EXPECT_FLOAT_EQ(right, 0.5f);

  engine.set_distance(sound, 2, 100);
  // With a minimum distance of 2, a distance of 8 gives 2 / 8 = 0.25.
  engine.set_position(sound, {0, 0, 8});  // four times the minimum distance
  EXPECT_NEAR(device.process(last_play()).first, 0.25, 1e-3);
  // The distance is capped at the maximum of 100, so the gain is 2 / 100 = 0.02. Because the sound
  // sits to the right, the left side is quieter.
  engine.set_position(sound, {1000, 0, 0});  // capped at the maximum, on the right
  std::tie(left, right) = device.process(last_play());
  EXPECT_NEAR(right, 0.02, 1e-3);
  EXPECT_LT(left, right);

  // At distance 1 with minimum 1 the distance leaves the gain at 1, so only the outside level of
  // the cone applies. Its volume 0.5 maps to -5000, giving 10^(-5000 / 2000).
  engine.set_position(sound, {0, 0, 1});
  engine.set_distance(sound, 1, 100);
  // The cone points further along +z, away from the listener behind it.
  engine.set_cone(sound, {0, 0, 1}, 90, 180, 0.5);
  EXPECT_NEAR(device.process(last_play()).first, std::pow(10, -5000 / 2000.0), 1e-4);

  // A normal sound ignores its position and plays at full gain.
  engine.set_position(flat, {100, 0, 0});
  engine.play(flat, false);
  EXPECT_FLOAT_EQ(device.process(last_play()).first, 1.0f);
}

}  // namespace
}  // namespace kestrel
