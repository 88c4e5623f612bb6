/*
 * Tests the game's filename helpers in two ways: pure splitting of game-style names, where
 * backslash and colon separate and a slash does not, and resolving names against real entries in a
 * scratch folder. On disk, system_path matches each part of a name regardless of case, and
 * place_for_writing decides which names may be written in secure mode and which entry opening them
 * reaches. The NamesOnDisk fixture changes the process's working folder, so each of its tests
 * relies on SetUp before it and on TearDown putting the previous folder back.
 */
#include "lib/game_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/game_writes.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// One game name and the five parts the splitting functions must return for it, in the order the
// loop checks them.
struct NameCase {
  const char* name;
  const char* file;
  const char* path;
  const char* dir;
  const char* drive;
  const char* ext;
};

// Backslash and colon separate; a slash is part of a name.
TEST(FileNames, SplitAsTheGamesSystemSplitsThem) {
  // A root keeps its trailing backslash as the dir, a deeper folder drops it; a double-backslash
  // server and share prefix counts as the drive; only the last dot after the last separator starts
  // an extension, so a dot in a folder name gives none.
  const NameCase cases[] = {
      {"C:\\games\\level.txt", "level.txt", "C:\\games\\", "C:\\games", "C:", ".txt"},
      {"C:\\level.txt", "level.txt", "C:\\", "C:\\", "C:", ".txt"},
      {"C:level.txt", "level.txt", "C:", "C:", "C:", ".txt"},
      {"saves\\a.b\\slot", "slot", "saves\\a.b\\", "saves\\a.b", "", ""},
      {"\\\\server\\share\\dir\\f.dat", "f.dat", "\\\\server\\share\\dir\\",
       "\\\\server\\share\\dir", "\\\\server\\share", ".dat"},
      {"\\\\server", "server", "\\\\", "\\\\", "\\\\server", ""},
      {"\\top.ini", "top.ini", "\\", "\\", "", ".ini"},
      {"data/level.txt", "data/level.txt", "", "", "", ".txt"},
      {"archive.tar.gz", "archive.tar.gz", "", "", "", ".gz"},
      {"noext", "noext", "", "", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const NameCase& c : cases) {
    // Names the failing case, since one loop covers every name.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(filename_name(c.name), c.file);
    EXPECT_EQ(filename_path(c.name), c.path);
    EXPECT_EQ(filename_dir(c.name), c.dir);
    EXPECT_EQ(filename_drive(c.name), c.drive);
    EXPECT_EQ(filename_ext(c.name), c.ext);
  }
}

TEST(FileNames, ChangeExtReplacesOrAppends) {
  EXPECT_EQ(filename_change_ext("C:\\a\\b.txt", ".ini"), "C:\\a\\b.ini");
  // The dot belongs to the folder a.d, so the file has no extension and one is appended; an empty
  // new extension removes only the last one.
  EXPECT_EQ(filename_change_ext("C:\\a.d\\b", ".ini"), "C:\\a.d\\b.ini");
  EXPECT_EQ(filename_change_ext("b.tar.gz", ""), "b.tar");
}

class NamesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept because changing the working folder affects the whole process and must be undone.
    previous_ = fs::current_path();
    // ctest runs the tests of this fixture side by side: each needs its own folder.
    work_ = fs::temp_directory_path() /
            ("kestrel-names-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of an earlier run of the same test would change what lookups find.
    fs::remove_all(work_);
    // The mixed-case tree makes lower-case game names match only by ignoring case.
    fs::create_directories(work_ / "Saves" / "Slot1");
    std::ofstream(work_ / "Saves" / "Slot1" / "Game.SAV") << "x";
    // Relative game names resolve from the working folder.
    fs::current_path(work_);
  }
  void TearDown() override {
    // Restored before removing, so the process is not left inside a deleted folder.
    fs::current_path(previous_);
    fs::remove_all(work_);
  }
  fs::path previous_, work_;
};

TEST_F(NamesOnDisk, BackslashesAndCaseFindTheOneExistingEntry) {
  // Backslashes become slashes and each part takes the spelling of the one existing entry.
  EXPECT_EQ(system_path("saves\\slot1\\game.sav"), fs::path("Saves/Slot1/Game.SAV"));
  // What does not exist keeps the game's spelling below the part that matched.
  EXPECT_EQ(system_path("SAVES\\new\\file.txt"), fs::path("Saves/new/file.txt"));
  std::ofstream("game.sav") << "y";
  std::ofstream("GAME.sav") << "z";
  // Both files match Game.Sav ignoring case, so with two candidates the game's own spelling is
  // kept.
  EXPECT_EQ(system_path("Game.Sav"), fs::path("Game.Sav")) << "two candidates: the exact name";
}

TEST_F(NamesOnDisk, SecureModeWritesOnlyAmongTheFoldersOwnEntries) {
  // Links that leave the folder, point deeper, chain, point back by absolute path, dangle outside
  // or inside, or loop on themselves.
  fs::create_symlink("/tmp", "outside");
  fs::create_symlink("Saves/Slot1/Game.SAV", "deeper");
  fs::create_symlink("score.txt", "alias");
  fs::create_symlink("alias", "alias2");
  fs::create_symlink(work_ / "score.txt", "absolute_alias");
  fs::create_symlink("../kestrel-names-missing/new.txt", "dangling");
  fs::create_symlink("later.txt", "dangling_inside");
  fs::create_symlink("loop", "loop");
  // Secure mode allows only direct entries of the working folder: separators, . and .., the empty
  // name and an embedded NUL byte are refused, links are followed only while each step stays a
  // direct entry, and DANGLING is refused like the link it matches regardless of case.
  const struct {
    std::string name;
    WriteOutcome secure;
    const char* opened;  // the entry that opening reaches, when allowed
  } cases[] = {
      {"score.txt", WriteOutcome::kDone, "score.txt"},
      {"Saves", WriteOutcome::kDone, "Saves"},
      {"saves\\x.txt", WriteOutcome::kRefused, ""},
      {"Saves/x.txt", WriteOutcome::kRefused, ""},
      {"/tmp/x.txt", WriteOutcome::kRefused, ""},
      {"/proc/self/cwd/x.txt", WriteOutcome::kRefused, ""},
      {"..", WriteOutcome::kRefused, ""},
      {".", WriteOutcome::kRefused, ""},
      {"", WriteOutcome::kRefused, ""},
      {"C:x.txt", WriteOutcome::kDone, "C:x.txt"},
      {"C:\\x.txt", WriteOutcome::kRefused, ""},
      {"outside", WriteOutcome::kRefused, ""},
      {"deeper", WriteOutcome::kRefused, ""},
      {"alias", WriteOutcome::kDone, "score.txt"},
      {"alias2", WriteOutcome::kDone, "score.txt"},
      {"absolute_alias", WriteOutcome::kDone, "score.txt"},
      {"dangling", WriteOutcome::kRefused, ""},
      {"DANGLING", WriteOutcome::kRefused, ""},
      {"dangling_inside", WriteOutcome::kDone, "later.txt"},
      {"loop", WriteOutcome::kRefused, ""},
      {std::string("alias\0x", 7), WriteOutcome::kRefused, ""},
  };
  for (const auto& c : cases) {
    // The first argument turns secure mode on.
    const WritePlace place = place_for_writing(true, c.name);
    EXPECT_EQ(place.outcome, c.secure) << c.name;
    // The reached entry is compared only when writing is allowed.
    if (place.outcome == WriteOutcome::kDone) {
      EXPECT_EQ(place.opened, c.opened) << c.name;
    }
  }
  // Outside secure mode only a name that cannot name a file fails.
  EXPECT_EQ(place_for_writing(false, "dangling").outcome, WriteOutcome::kDone);
  // Outside secure mode the backslash still becomes a slash.
  EXPECT_EQ(place_for_writing(false, "Saves\\new.txt").path, fs::path("Saves/new.txt"));
  EXPECT_EQ(place_for_writing(false, std::string("a\0b", 3)).outcome, WriteOutcome::kFailed);
}

}  // namespace
}  // namespace kestrel
