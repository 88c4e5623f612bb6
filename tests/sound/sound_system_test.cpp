/*
 * Checks SoundSystem, which prepares engine entries for the game's sound resources and reports
 * problems through a message callback. The fixture starts the system with a FakeAudio but keeps a
 * raw pointer to the device, so tests can inspect it after ownership has moved. add_sound gives
 * each sound the ".mid" file type and names it snd0, snd1 and so on in the order added. Data the
 * mixer cannot decode is written to a file in the fixture's temporary directory and played by the
 * media player. The sound resource is then marked multimedia and its data is released.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fake_audio.h"
#include "sound/Sound_Main.h"

namespace kestrel {
namespace {

class SoundSystemTest : public testing::Test {
 protected:
  // The pointer is taken before the move. The system then owns the device, and audio stays valid
  // as long as the system keeps it.
  SoundSystemTest() {
    auto device = std::make_unique<FakeAudio>();
    audio = device.get();
    system.start(std::move(device));
  }

  // The returned index is the new sound's place in the list, counted after adding.
  int add_sound(int kind, std::string_view data, bool preload = true, double volume = 1) {
    CSound sound;
    sound.kind = kind;
    sound.file_type = ".mid";
    sound.data = bytes(data);
    sound.preload = preload;
    sound.volume = volume;
    sounds.add("snd" + std::to_string(sounds.count()), std::move(sound));
    return sounds.count() - 1;
  }

  ResourceList<CSound> sounds;
  TempDirectory temp = [] {
    TempDirectoryPlaces places;
    places.system_temp = std::filesystem::temp_directory_path();
    return TempDirectory::Create(places);
  }();
  std::vector<std::string> messages;
  // The system takes sounds, temp and messages, so those members are declared, and therefore
  // built, before it.
  SoundSystem system{sounds, temp, [this](const std::string& text) { messages.push_back(text); }};
  FakeAudio* audio = nullptr;
};

// prepare_all prepares only sounds marked for preloading, and an empty slot is skipped. Here
// entries share the indices of their sounds.
TEST_F(SoundSystemTest, PreloadingPreparesOnlyMarkedSounds) {
  add_sound(kSoundNormal, "RIFF", true);
  add_sound(kSoundNormal, "RIFF", false);
  sounds.add_empty();
  system.prepare_all();
  EXPECT_EQ(system.engine().entry_kind(0), kSoundNormal);
  EXPECT_EQ(system.engine().entry_kind(1), -1);
  // The second sound is prepared on first use.
  EXPECT_EQ(system.entry_of(1), 1);
  EXPECT_EQ(system.entry_of(2), std::nullopt);
  EXPECT_EQ(system.entry_of(-1), std::nullopt);
  EXPECT_TRUE(messages.empty());
}

// The temporary file is placed in the fixture's temp directory, has a name starting with "a",
// takes the ".mid" type, and holds the sound's bytes unchanged.
TEST_F(SoundSystemTest, DataTheMixerCannotDecodeIsPlayedFromATemporaryFile) {
  const int song = add_sound(kSoundBackground, "bad: a song for the media player");
  const int entry = *system.entry_of(song);
  EXPECT_EQ(system.engine().entry_kind(entry), kSoundMultimedia);
  EXPECT_EQ(sounds.get(song)->kind, kSoundMultimedia);
  EXPECT_FALSE(sounds.get(song)->data);

  system.engine().play(entry, false);
  const std::filesystem::path file = audio->media_file;
  EXPECT_EQ(file.parent_path(), temp.path());
  EXPECT_TRUE(file.filename().string().starts_with("a"));
  EXPECT_EQ(file.extension(), ".mid");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "bad: a song for the media player");
}

// Sounds that neither the mixer nor the media player can play are named as
// the game names them, never by the temporary copy they play from.
TEST_F(SoundSystemTest, MessagesNameTheGamesSound) {
  // The first sound fails in both the mixer and the media player. The second is a cut MIDI file,
  // refused by the engine before it reaches the player, so no media file is ever recorded.
  const int damaged = add_sound(kSoundNormal, "bad and unplayable");
  const int cut_midi =
      add_sound(kSoundBackground, std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\xFF\xFF", 22));
  system.engine().play(*system.entry_of(damaged), false);
  system.engine().play(*system.entry_of(cut_midi), false);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Failed to play the sound \"snd0\": not a sound file",
                          "Failed to play the sound \"snd1\": the MIDI file is damaged"}));
  EXPECT_EQ(audio->media_file, "");
}

TEST_F(SoundSystemTest, TheSoundsVolumeIsAppliedWhenItIsPrepared) {
  // The resource's volume of 0.5 becomes -48 dB on the entry as soon as it is prepared.
  const int sound = add_sound(kSoundNormal, "RIFF", true, 0.5);
  system.engine().play(*system.entry_of(sound), false);
  EXPECT_NEAR(audio->process(audio->plays.rbegin()->first).first, std::pow(10, -48.0 / 20), 1e-6);
}

// Forgetting a sound frees its entry and stops its looping play.
TEST_F(SoundSystemTest, ForgettingASoundFreesItsEntry) {
  const int sound = add_sound(kSoundNormal, "RIFF");
  const int entry = *system.entry_of(sound);
  system.engine().play(entry, true);
  system.forget(sound);
  EXPECT_EQ(system.engine().entry_kind(entry), -1);
  EXPECT_EQ(audio->playing_count(), 0);
}

TEST_F(SoundSystemTest, WithoutADeviceThePlayerIsToldAndSoundsGoToTheMediaPlayer) {
  // Restarting with no device sends kNoSoundDeviceMessage, and after that even data the mixer
  // could decode is prepared as multimedia.
  system.start(nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{kNoSoundDeviceMessage});
  const int sound = add_sound(kSoundNormal, "RIFF");
  EXPECT_EQ(system.engine().entry_kind(*system.entry_of(sound)), kSoundMultimedia);
}

}  // namespace
}  // namespace kestrel
