/*
 * Checks save_game and load_game on a game of two rooms. A load must bring back the room, the step
 * counter, the globals, the instances' variables and alarms, and the instance id counter as they
 * were at the save. Before each test the fixture builds the game, prepares its objects, attaches a
 * null window and calls start_game, and then picks a save file named after the test. Game code
 * runs through run_game_code by way of the eval, run and real helpers. Failures are read from
 * error_last, since show_errors is off. Other cases cover files that cannot be loaded, where
 * secure mode lets saves go, and a game_load call that waits for handle_transfer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/Runner_Load.h"
#include "data/Support_File.h"
#include "data/Support_Stream.h"
#include "game_code.h"
#include "platform/window.h"
#include "run/Run_Command.h"
#include "run/Runner.h"
#include "run/room_lifecycle.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// A game of two rooms: the first persistent with one placed instance of
// obj_thing, the second empty.
class SaveLoad : public testing::Test {
 protected:
  void SetUp() override {
    // A save records this id in its header. The case that expects "a different game" writes 78 in
    // its place.
    game_.game_id = 77;
    game_.objects.add("obj_thing", CObject{});
    CRoom first;
    first.persistent = true;
    // This is the placed instance of obj_thing, with id 100001, which the tests address directly
    // by that number. last_instance_id is set to the same value.
    first.instances.push_back({10, 20, 0, 100001, ""});
    game_.rooms.add("room_first", first);
    game_.rooms.add("room_second", CRoom{});
    game_.room_order = {0, 1};
    game_.last_instance_id = 100001;
    runner_ = std::make_unique<Runner>(game_);
    runner_->engine.settings.errors.show_errors = false;
    // The objects have to be prepared before start_game can create the room's instances.
    ASSERT_TRUE(runner_->prepare_objects());
    runner_->layout.attach(window_.get());
    start_game(*runner_);
    // CTest runs each test in a process of its own, side by side: one file each.
    file_ = fs::path(testing::TempDir()) /
            ("kestrel_save_" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".sav");
    fs::remove(file_);
  }
  void TearDown() override { fs::remove(file_); }

  // With expression true the text is evaluated as one expression. run passes false so that it runs
  // as statements, and real() keeps the real part of the result.
  RValue eval(std::string_view text, bool expression = true) {
    return run_game_code(*runner_, text, expression);
  }
  void run(std::string_view statements) { eval(statements, false); }
  double real(std::string_view expression) { return eval(expression).real(); }
  std::string last_error() const { return runner_->engine.errors.error_last; }

  GameData game_;
  std::unique_ptr<platform::Window> window_ = platform::open_null_window({});
  std::unique_ptr<Runner> runner_;
  fs::path file_;
};

TEST_F(SaveLoad, ALoadedGameGoesOnWhereItWasSaved) {
  // All of these are set while in room 0, including the variables and one alarm of the persistent
  // instance 100001.
  run("global.g = 5; score = 42; lives = 3; health = 12.5;"
      "with (100001) { x = 30; hp = 'full'; alarm[3] = 9; }");
  runner_->step_counter = 17;
  // The save is taken in room 1, with persistent room 0 left behind, so both the current room and
  // a room kept aside must come back.
  goto_room(*runner_, 1);
  // An instance created after the start; its id must exist again after the load and serves as the
  // base for the id check.
  const std::int32_t other = runner_->create_instance(0, 1, 2)->id;
  save_game(*runner_, file_.string());
  ASSERT_EQ(last_error(), "");

  // Each change after the save must be undone by the load: other globals, destroyed instances, a
  // different room, and an extra instance.
  run("global.g = 6; score = 1; with (all) instance_destroy()");
  goto_room(*runner_, 0);
  run("with (100001) x = 99");
  runner_->create_instance(0, 0, 0);
  load_game(*runner_, file_.string());

  ASSERT_EQ(last_error(), "");
  EXPECT_EQ(runner_->room_index, 1);
  EXPECT_EQ(runner_->step_counter, 17);
  // The weights keep the four values apart in one sum: 5 + 42*10 + 3*1000 + 12.5*10000 = 128425.
  EXPECT_EQ(real("global.g + score * 10 + lives * 1000 + health * 10000"), 5 + 420 + 3000 + 125000);
  EXPECT_EQ(real("instance_exists(" + std::to_string(other) + ")"), 1);
  EXPECT_EQ(real("instance_number(obj_thing)"), 1) << "only the saved room's instance";
  // The saved counter had last handed out other, so the next id is other + 1.
  EXPECT_EQ(real("instance_create(0, 0, obj_thing)"), other + 1)
      << "ids go on from the saved counter";

  // The persistent room the player had left keeps its state from the save.
  goto_room(*runner_, 0);
  EXPECT_EQ(real("(100001).x"), 30);
  EXPECT_EQ(eval("(100001).hp").str(), "full");
  EXPECT_EQ(real("(100001).alarm[3]"), 9);
}

// A file that cannot be loaded is reported and changes nothing.
TEST_F(SaveLoad, AFileThatCannotBeLoadedLeavesTheGameAsItWas) {
  // A good save is kept as bytes so that it can be cut in half below.
  save_game(*runner_, file_.string());
  const Bytes saved = *ReadWholeFile(file_);
  CInstance& placed = runner_->instances().at(0);
  // The object index is set past the game's single object only long enough to save a bad file. It
  // is then restored so that the runner itself stays valid.
  placed.object_index = 99;
  save_game(*runner_, file_.string());
  placed.object_index = 0;
  const Bytes unknown_object = *ReadWholeFile(file_);
  // Writes only the two ints that open a save: the version and the game id.
  const auto with_header = [](std::int32_t version, std::int32_t game_id) {
    CStream stream;
    WriteInt(stream, version);
    WriteInt(stream, game_id);
    return stream.bytes();
  };
  struct Case {
    const char* what;
    Bytes content;
    std::string message;
  };
  // Version 541 and game id 78 get their own messages. A header of 540 and 77 passes those checks
  // and then fails like any other damaged file.
  const Case cases[] = {
      {"another version", with_header(541, 77), "Cannot load game saved with other version."},
      {"another game", with_header(540, 78), "This is a save file for a different game!"},
      {"cut short", Bytes(saved.begin(), saved.begin() + saved.size() / 2),
       "Failed to load game from file " + file_.string()},
      {"only the header", with_header(540, 77), "Failed to load game from file " + file_.string()},
      {"an instance of an object the game lacks", unknown_object,
       "Failed to load game from file " + file_.string()},
  };
  // This is the state that every failed load has to leave untouched: room 1 and global.g = 6.
  goto_room(*runner_, 1);
  run("global.g = 6");
  for (const Case& c : cases) {
    // The file is rewritten for each case, with that case's bytes only.
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.content.data()),
               static_cast<std::streamsize>(c.content.size()));
    // Cleared so that the message found comes from this load and not from an earlier one.
    runner_->engine.errors.error_last.clear();
    load_game(*runner_, file_.string());
    EXPECT_NE(last_error().find(c.message), std::string::npos) << c.what << ": " << last_error();
    EXPECT_EQ(runner_->room_index, 1) << c.what;
    EXPECT_EQ(real("global.g"), 6) << c.what;
  }

  runner_->engine.errors.error_last.clear();
  // Once the file has been removed, load_game gives no report at all.
  fs::remove(file_);
  load_game(*runner_, file_.string());
  EXPECT_EQ(last_error(), "") << "a missing file is no error";
}

TEST_F(SaveLoad, SecureModeSavesOnlyBesideTheGame) {
  runner_->engine.settings.secure_mode = true;
  // In secure mode a name with a folder is refused, whichever separator it uses.
  for (const char* name : {"saves/slot.sav", "saves\\slot.sav"}) {
    runner_->engine.errors.error_last.clear();
    save_game(*runner_, name);
    EXPECT_NE(last_error().find(std::string("In secure mode you cannot save game to file ") + name),
              std::string::npos)
        << last_error();
  }
  // A bare name is saved in the working directory. It is removed by hand because it is not file_,
  // which TearDown deletes.
  const fs::path plain = "kestrel_secure_save_test.sav";
  runner_->engine.errors.error_last.clear();
  save_game(*runner_, plain.string());
  EXPECT_EQ(last_error(), "");
  EXPECT_TRUE(fs::exists(plain));
  fs::remove(plain);
}

TEST_F(SaveLoad, ALoadRequestWaitsForTheStepToEnd) {
  save_game(*runner_, file_.string());
  goto_room(*runner_, 1);
  // game_load only queues the load: the room stays 1 and pending_transfer is kTransferLoad.
  run("game_load('" + file_.string() + "')");
  EXPECT_EQ(runner_->room_index, 1);
  EXPECT_EQ(runner_->pending_transfer, kTransferLoad);
  // handle_transfer carries out the load. The save was made before the move to room 1, so the game
  // goes back to room 0 and the queue is cleared.
  handle_transfer(*runner_);
  EXPECT_EQ(runner_->room_index, 0);
  EXPECT_EQ(runner_->pending_transfer, kNoTransfer);
}

}  // namespace
}  // namespace kestrel
