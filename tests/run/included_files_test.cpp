/*
 * Checks that a game's included data files are written out by export_included_files to the place
 * their export kind selects, and deleted again by remove_included_files. Each test builds a
 * GameData from files made by included(), wraps it in a Runner with the fixture's TempDirectory,
 * exports, and checks the results with contents() and fs::exists. The fixture moves the process
 * into a fresh folder for each test and moves it back afterwards, so the relative paths in the
 * checks resolve inside that folder. The cases cover the four kinds, a player's existing file,
 * secure mode refusing folders, and names that reach through symlinks or hide a NUL.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/Runner_Load.h"
#include "run/DataNew_Main.h"
#include "run/Runner.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A missing file gives an empty string, because the failed
// stream makes the iterator range empty.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file counts as stored, with the text as its bytes. The export kind selects where export
// writes it, and overwrite lets it replace a file that is already there.
CDataFile included(std::string name, int kind, std::string text, bool overwrite = false) {
  CDataFile file;
  file.file_name = std::move(name);
  file.stored = true;
  file.data = Bytes(text.begin(), text.end());
  file.export_kind = kind;
  file.overwrite = overwrite;
  return file;
}

// Each test runs in a working folder of its own, beside the game's temporary folder.
class IncludedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The folder is named after the test, so no two tests share one. remove_all clears whatever a
    // run that stopped before TearDown left behind.
    work_ = fs::temp_directory_path() /
            ("kestrel-included-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "temp");
    // From here on, every relative path in a test points inside work_.
    fs::current_path(work_);
    TempDirectoryPlaces places;
    places.system_temp = work_ / "temp";
    // The game's temporary folder is placed under work_, so TearDown's remove_all also takes away
    // files of kind 1.
    temp_ = TempDirectory::Create(places);
  }
  void TearDown() override {
    // The old directory is restored first, so the process no longer sits inside the folder that is
    // being removed.
    fs::current_path(previous_);
    fs::remove_all(work_);
  }

  fs::path previous_, work_;
  TempDirectory temp_;
};

TEST_F(IncludedFiles, ExportedWhereTheirKindSaysAndRemovedAtTheEnd) {
  GameData game;
  game.included_files.push_back(included("in_temp.txt", 1, "one"));
  game.included_files.push_back(included("level.txt", 2, "two"));
  CDataFile kept = included("kept.txt", 3, "three");
  // The folder is written with a backslash, but the check below reads it with a forward slash, so
  // export has to turn the separator into a real subfolder.
  kept.export_folder = "out\\deeper";
  kept.remove_at_end = false;
  game.included_files.push_back(kept);
  // A file of kind 0 is kept in the game and never written out.
  game.included_files.push_back(included("never.txt", 0, "none"));
  Runner runner(game, temp_);

  export_included_files(runner);
  EXPECT_EQ(contents(temp_.path() / "in_temp.txt"), "one");
  EXPECT_EQ(contents("level.txt"), "two");
  EXPECT_EQ(contents("out/deeper/kept.txt"), "three");
  EXPECT_FALSE(fs::exists("never.txt"));

  remove_included_files(runner);
  EXPECT_FALSE(fs::exists(temp_.path() / "in_temp.txt"));
  EXPECT_FALSE(fs::exists("level.txt"));
  EXPECT_TRUE(fs::exists("out/deeper/kept.txt")) << "not marked to be removed";
}

TEST_F(IncludedFiles, APlayersFileIsNeitherOverwrittenNorRemoved) {
  // The player's file is already on disk before the game exports its own file of the same name.
  std::ofstream("scores.txt") << "the player's";
  GameData game;
  game.included_files.push_back(included("scores.txt", 2, "the game's"));
  // Kept after the export, so that it can be exported again.
  game.included_files.front().free_after_export = false;
  Runner runner(game, temp_);
  export_included_files(runner);
  remove_included_files(runner);
  // Without overwrite, the export left the player's file alone, and the removal did not delete a
  // file it had not written.
  EXPECT_EQ(contents("scores.txt"), "the player's");

  // Only free_after_export = false keeps the data, which lets the same runner export a second
  // time, and this time replace the file.
  game.included_files.front().overwrite = true;
  export_included_files(runner);
  EXPECT_EQ(contents("scores.txt"), "the game's");
}

TEST_F(IncludedFiles, SecureModeRefusesFoldersWithAReport) {
  GameData game;
  // A separator inside the name counts as a folder in the same way an export_folder does.
  game.included_files.push_back(included("sub/file.txt", 2, "x"));
  CDataFile elsewhere = included("file.txt", 3, "y");
  elsewhere.export_folder = "out";
  game.included_files.push_back(elsewhere);
  game.included_files.push_back(included("plain.txt", 2, "z"));
  Runner runner(game, temp_);
  // With show_errors off, the refusal can only be seen through error_last, which is checked at the
  // end.
  runner.engine.settings.secure_mode = true;
  runner.engine.settings.errors.show_errors = false;

  export_included_files(runner);
  EXPECT_FALSE(fs::exists("sub/file.txt"));
  EXPECT_FALSE(fs::exists("out/file.txt"));
  // The plain name is still exported, so a refusal stops only the file it concerns.
  EXPECT_EQ(contents("plain.txt"), "z");
  EXPECT_EQ(runner.engine.errors.error_last,
            "In secure mode you cannot export a data file to an indicated directory.");
}

// A file's own name comes from the game data and is trusted no more than a
// name game code writes to.
TEST_F(IncludedFiles, NamesThatLeadOutOrHideANulAreNotWritten) {
  fs::create_directories("elsewhere");
  std::ofstream("elsewhere/existing.txt") << "kept";
  // lnk points at a file that exists, and dang at one that does not. Writing through either one
  // would change something in elsewhere.
  fs::create_symlink("elsewhere/existing.txt", "lnk");
  fs::create_symlink("elsewhere/new.txt", "dang");
  for (const bool secure : {true, false}) {
    SCOPED_TRACE(secure ? "secure" : "not secure");
    GameData game;
    // The name is four bytes, "lnk" followed by a NUL. Cut at the NUL, it names the symlink.
    // overwrite is set, so only the check on the name can stop the write.
    game.included_files.push_back(included(std::string("lnk\0", 4), 2, "nul", true));
    if (secure) game.included_files.push_back(included("dang", 2, "dangling", true));
    Runner runner(game, temp_);
    runner.engine.settings.secure_mode = secure;
    runner.engine.settings.errors.show_errors = false;

    export_included_files(runner);
    EXPECT_EQ(contents("elsewhere/existing.txt"), "kept");
    EXPECT_FALSE(fs::exists("elsewhere/new.txt"));
    // The links themselves must stay links and not be replaced by regular files.
    EXPECT_TRUE(fs::is_symlink("lnk"));
    EXPECT_TRUE(fs::is_symlink("dang"));
    if (secure) {
      EXPECT_NE(runner.engine.errors.error_last.find(
                    "In secure mode you cannot export a data file to dang"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kestrel
