/*
 * Saves the whole running game to a binary file and loads it back. save_game writes a header of
 * version and game id, then the runner's scalars and globals, then each room copy behind a
 * presence flag, then the id counters, and replaces the file in one call. load_game checks the
 * same header and reads everything into a SavedGame. Only when all of it reads correctly does
 * restore move it into the runner, so a damaged file leaves the running game untouched. Each save_
 * helper must write its fields in exactly the order its load_ helper reads them.
 */
#include "run/Run_Command.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/Runner_Load.h"
#include "data/Support_File.h"
#include "data/Support_Stream.h"
#include "lib/game_writes.h"
#include "run/Runner.h"
#include "run/room_draw.h"
#include "script/Code_Error.h"
#include "script/Code_Function.h"

namespace kestrel {
namespace {

// Written at the head of the file and again at the head of every room record. Loading refuses any
// other value in either place.
constexpr std::int32_t kSaveVersion = 540;

void save_back(CStream& stream, const CBack& back) {
  WriteBool(stream, back.visible);
  WriteBool(stream, back.foreground);
  WriteInt(stream, back.background);
  WriteReal(stream, back.x);
  WriteReal(stream, back.y);
  WriteBool(stream, back.htiled);
  WriteBool(stream, back.vtiled);
  // The four reals go in this fixed order, and load_back reads them back in the same order.
  for (double value : {back.xscale, back.yscale, back.hspeed, back.vspeed}) {
    WriteReal(stream, value);
  }
  WriteInt(stream, back.blend);
  WriteReal(stream, back.alpha);
}

void load_back(CStream& stream, CBack& back) {
  back.visible = ReadBool(stream);
  back.foreground = ReadBool(stream);
  back.background = ReadInt(stream);
  back.x = ReadReal(stream);
  back.y = ReadReal(stream);
  back.htiled = ReadBool(stream);
  back.vtiled = ReadBool(stream);
  for (double* value : {&back.xscale, &back.yscale, &back.hspeed, &back.vspeed}) {
    *value = ReadReal(stream);
  }
  back.blend = ReadInt(stream);
  back.alpha = ReadReal(stream);
}

void save_view(CStream& stream, const CView& view) {
  WriteBool(stream, view.visible);
  for (int value : {view.xview, view.yview, view.wview, view.hview, view.xport, view.yport,
                    view.wport, view.hport}) {
    WriteInt(stream, value);
  }
  WriteReal(stream, view.angle);
  for (int value : {view.hborder, view.vborder, view.hspeed, view.vspeed, view.object}) {
    WriteInt(stream, value);
  }
}

void load_view(CStream& stream, CView& view) {
  view.visible = ReadBool(stream);
  for (int* value : {&view.xview, &view.yview, &view.wview, &view.hview, &view.xport, &view.yport,
                     &view.wport, &view.hport}) {
    *value = ReadInt(stream);
  }
  view.angle = ReadReal(stream);
  for (int* value : {&view.hborder, &view.vborder, &view.hspeed, &view.vspeed, &view.object}) {
    *value = ReadInt(stream);
  }
}

void save_tile(CStream& stream, const RoomTile& tile) {
  WriteReal(stream, tile.x);
  WriteReal(stream, tile.y);
  for (int value : {tile.background, tile.left, tile.top, tile.width, tile.height}) {
    WriteInt(stream, value);
  }
  WriteReal(stream, tile.depth);
  WriteInt(stream, tile.id);
  WriteReal(stream, tile.xscale);
  WriteReal(stream, tile.yscale);
  WriteInt(stream, tile.blend);
  WriteReal(stream, tile.alpha);
  WriteBool(stream, tile.visible);
}

RoomTile load_tile(CStream& stream) {
  RoomTile tile;
  tile.x = ReadReal(stream);
  tile.y = ReadReal(stream);
  for (int* value : {&tile.background, &tile.left, &tile.top, &tile.width, &tile.height}) {
    *value = ReadInt(stream);
  }
  tile.depth = ReadReal(stream);
  tile.id = ReadInt(stream);
  tile.xscale = ReadReal(stream);
  tile.yscale = ReadReal(stream);
  tile.blend = ReadInt(stream);
  tile.alpha = ReadReal(stream);
  tile.visible = ReadBool(stream);
  return tile;
}

// The background-slot and view counts are written as constants. load_room compares them, which
// catches a stream that has fallen out of step. Active instances are written in table order,
// followed by the deactivated ones as a separate counted list.
void save_room(CStream& stream, RunRoom& room) {
  const CRoom& settings = room.settings;
  WriteInt(stream, kSaveVersion);
  WriteString(stream, settings.caption);
  WriteInt(stream, settings.width);
  WriteInt(stream, settings.height);
  WriteInt(stream, settings.speed);
  WriteBool(stream, settings.persistent);
  WriteInt(stream, settings.colour);
  WriteBool(stream, settings.show_colour);
  WriteString(stream, settings.creation_code);
  WriteInt(stream, kRoomBackgroundSlots);
  for (const CBack& back : settings.backgrounds) save_back(stream, back);
  WriteBool(stream, settings.views_enabled);
  WriteInt(stream, kRoomViews);
  for (const CView& view : settings.views) save_view(stream, view);
  RoomInstances& instances = room.instances;
  WriteInt(stream, instances.count());
  for (std::int32_t i = 0; i < instances.count(); ++i) instances.at(i).Save(stream);
  WriteInt(stream, static_cast<std::int32_t>(instances.deactivated().size()));
  for (const auto& instance : instances.deactivated()) instance->Save(stream);
  WriteInt(stream, static_cast<std::int32_t>(settings.tiles.size()));
  for (const RoomTile& tile : settings.tiles) save_tile(stream, tile);
}

// Reads `count` instance records into the room; a damaged count ends with the
// stream instead of allocating. Every instance is of an object of this game.
bool load_instances(CStream& stream, const GameData& game, RoomInstances& instances,
                    bool deactivated) {
  // A zero or negative count reads no records. A huge count stops as soon as the stream runs out.
  const std::int32_t count = ReadInt(stream);
  for (std::int32_t i = 0; i < count && !stream.failed(); ++i) {
    auto instance = std::make_unique<CInstance>(game, 0, -1, 0, 0);
    // A record whose object index this game does not have fails the whole load.
    if (!instance->Load(stream) || !game.objects.exists(instance->object_index)) return false;
    // The flag decides whether the instance joins the active table or the deactivated set.
    instances.adopt(std::move(instance), deactivated);
  }
  return !stream.failed();
}

// The room's definition gives what the record leaves out (the placed
// instances, how backgrounds stretch); the record gives everything else.
std::unique_ptr<RunRoom> load_room(CStream& stream, const GameData& game, std::int32_t index) {
  // An index with no room definition builds the room from a default CRoom. The saved settings then
  // overwrite it.
  const CRoom* definition = game.rooms.get(index);
  auto room = std::make_unique<RunRoom>(game, definition != nullptr ? *definition : CRoom{});
  CRoom& settings = room->settings;
  // Any nullptr returned here makes read_saved_game, and so the whole load, fail.
  if (ReadInt(stream) != kSaveVersion) return nullptr;
  settings.caption = ReadString(stream);
  settings.width = ReadInt(stream);
  settings.height = ReadInt(stream);
  settings.speed = ReadInt(stream);
  settings.persistent = ReadBool(stream);
  settings.colour = ReadInt(stream);
  settings.show_colour = ReadBool(stream);
  settings.creation_code = ReadString(stream);
  if (ReadInt(stream) != kRoomBackgroundSlots) return nullptr;
  for (CBack& back : settings.backgrounds) load_back(stream, back);
  settings.views_enabled = ReadBool(stream);
  if (ReadInt(stream) != kRoomViews) return nullptr;
  for (CView& view : settings.views) load_view(stream, view);
  if (!load_instances(stream, game, room->instances, false) ||
      !load_instances(stream, game, room->instances, true)) {
    return nullptr;
  }
  const std::int32_t tiles = ReadInt(stream);
  // The tiles copied from the definition are dropped, and the saved list replaces them.
  settings.tiles.clear();
  for (std::int32_t i = 0; i < tiles && !stream.failed(); ++i) {
    settings.tiles.push_back(load_tile(stream));
  }
  if (stream.failed()) return nullptr;
  return room;
}

// Everything a save file holds, read in full before any of it replaces the
// running game.
struct SavedGame {
  std::int32_t room_index = 0;
  std::int32_t transition_kind = 0;
  std::int32_t score = 0;
  std::int32_t lives = 0;
  double health = 0;
  std::int32_t cursor_sprite = -1;
  std::int32_t step_counter = 0;
  bool automatic_draw = true;
  Globals globals;
  std::vector<std::unique_ptr<RunRoom>> rooms;
  std::int32_t last_instance_id = 0;
  std::int32_t last_tile_id = 0;
};

// Reads what follows the version and game id that load_game has already checked. Fills `saved`
// only, so the runner is not touched here.
bool read_saved_game(CStream& stream, const GameData& game, SavedGame& saved) {
  saved.room_index = ReadInt(stream);
  saved.transition_kind = ReadInt(stream);
  saved.score = ReadInt(stream);
  saved.lives = ReadInt(stream);
  saved.health = ReadReal(stream);
  saved.cursor_sprite = ReadInt(stream);
  saved.step_counter = ReadInt(stream);
  saved.automatic_draw = ReadBool(stream);
  if (!saved.globals.load(stream)) return false;
  const std::int32_t count = ReadInt(stream);
  for (std::int32_t index = 0; index < count && !stream.failed(); ++index) {
    // Each saved room gets a slot, and rooms marked absent stay null. This keeps positions in
    // `rooms` equal to room indices, matching runner.room_copies.
    std::unique_ptr<RunRoom>& room = saved.rooms.emplace_back();
    if (!ReadBool(stream)) continue;
    room = load_room(stream, game, index);
    if (room == nullptr) return false;
  }
  saved.last_instance_id = ReadInt(stream);
  saved.last_tile_id = ReadInt(stream);
  if (stream.failed()) return false;
  // The game goes on in the saved current room, so that one must be there.
  return saved.room_index >= 0 && static_cast<std::size_t>(saved.room_index) < saved.rooms.size() &&
         saved.rooms[static_cast<std::size_t>(saved.room_index)] != nullptr;
}

// Moves the saved globals and rooms into the runner, so `saved` is left emptied. The pointer to
// the current room is safe to take because read_saved_game checked that slot. fit_region_to_room
// runs last, after the new room is in place.
void restore(Runner& runner, SavedGame& saved) {
  runner.room_index = saved.room_index;
  runner.transition_kind = saved.transition_kind;
  runner.score.score = saved.score;
  runner.score.lives = saved.lives;
  runner.score.health = saved.health;
  runner.score.cursor_sprite = saved.cursor_sprite;
  runner.step_counter = saved.step_counter;
  runner.automatic_draw = saved.automatic_draw;
  runner.engine.globals = std::move(saved.globals);
  // Nothing carried over from before the load survives into the restored game.
  runner.carried.clear();
  runner.room_copies = std::move(saved.rooms);
  runner.room = runner.room_copies[static_cast<std::size_t>(runner.room_index)].get();
  runner.last_instance_id = saved.last_instance_id;
  runner.last_tile_id = saved.last_tile_id;
  fit_region_to_room(runner);
}

}  // namespace

std::string quick_save_file(const Runner& runner) {
  // Example: game id 42 gives "_save42.sav". It is a relative name, so it resolves against the
  // working folder.
  return "_save" + std::to_string(runner.game.game_id) + ".sav";
}

void save_game(Runner& runner, const std::string& file_name) {
  // The whole save is built in memory first, and then written to the file in a single replace_file
  // call.
  CStream stream;
  WriteInt(stream, kSaveVersion);
  WriteInt(stream, runner.game.game_id);
  WriteInt(stream, runner.room_index);
  WriteInt(stream, runner.transition_kind);
  WriteInt(stream, runner.score.score);
  WriteInt(stream, runner.score.lives);
  WriteReal(stream, runner.score.health);
  WriteInt(stream, runner.score.cursor_sprite);
  WriteInt(stream, runner.step_counter);
  WriteBool(stream, runner.automatic_draw);
  runner.engine.globals.save(stream);
  WriteInt(stream, static_cast<std::int32_t>(runner.room_copies.size()));
  for (const auto& room : runner.room_copies) {
    WriteBool(stream, room != nullptr);
    if (room != nullptr) save_room(stream, *room);
  }
  WriteInt(stream, runner.last_instance_id);
  WriteInt(stream, runner.last_tile_id);
  const Bytes& bytes = stream.bytes();
  const WriteOutcome outcome =
      replace_file(runner.engine.settings.secure_mode, file_name,
                   {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // In secure mode replace_file may refuse. Each outcome other than refused or failed passes
  // without any message.
  if (outcome == WriteOutcome::kRefused) {
    report_action_error(runner.engine, "In secure mode you cannot save game to file " + file_name,
                        false);
  } else if (outcome == WriteOutcome::kFailed) {
    report_action_error(runner.engine, "Failed to save game to file " + file_name, false);
  }
}

void load_game(Runner& runner, const std::string& file_name) {
  std::error_code ignored;
  // A name with a NUL names no file; the system would see only its start.
  if (file_name.find('\0') != std::string::npos || !std::filesystem::exists(file_name, ignored)) {
    return;
  }
  std::optional<Bytes> bytes = ReadWholeFile(file_name);
  if (!bytes) {
    report_action_error(runner.engine, "Failed to load game from file " + file_name, false);
    return;
  }
  CStream stream(std::move(*bytes));
  // The version is checked before the game id, because both are read in that order from the
  // header.
  if (ReadInt(stream) != kSaveVersion) {
    report_action_error(runner.engine, "Cannot load game saved with other version.", false);
    return;
  }
  if (ReadInt(stream) != runner.game.game_id) {
    report_action_error(runner.engine, "This is a save file for a different game!", false);
    return;
  }
  SavedGame saved;
  if (!read_saved_game(stream, runner.game, saved)) {
    report_action_error(runner.engine, "Failed to load game from file " + file_name, false);
    return;
  }
  // Reached only after the whole file has been read, so the game changes all at once or not at
  // all.
  restore(runner, saved);
}

// Only records the request. Nothing is read until load_requested_game runs.
void request_load(Runner& runner, std::string file_name) {
  runner.pending_load_file = std::move(file_name);
  runner.pending_transfer = kTransferLoad;
}

void load_requested_game(Runner& runner) {
  // The transfer is cleared first, and input is dropped so no key or button carries into the
  // loaded game.
  runner.pending_transfer = kNoTransfer;
  runner.input.clear();
  // std::exchange empties the pending name, so the same file is not loaded again.
  load_game(runner, std::exchange(runner.pending_load_file, {}));
}

}  // namespace kestrel
