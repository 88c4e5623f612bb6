/*
 * Implements the new subcommand, which writes a starter project folder: a game file, one sprite
 * drawn in code and encoded as PNG, one player object and one room. The JSON files are built as
 * values and formatted with a trailing newline, while the player's code sits in separate .ks files
 * named from the object's events. The folder's own name becomes the game's and the room's caption,
 * and each project gets a random game id.
 */
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/dev_options.h"
#include "json_file.h"
#include "png_io.h"
#include "project.h"

namespace kestrel::app {

namespace {

using tools::Json;

constexpr int kSpriteSize = 32;

// A round, light blue player with a darker rim.
std::string player_png() {
  // Pixels are 4 bytes each, in the order blue, green, red, alpha; those outside the circle stay
  // all zero and so fully transparent.
  TBitmap32 image{kSpriteSize, kSpriteSize, {}};
  image.pixels.resize(image.byte_size());
  // For 32 pixels the centre is 15.5, between two pixels, which makes the circle symmetric; the
  // same value serves as its radius.
  const double centre = (kSpriteSize - 1) / 2.0;
  for (int y = 0; y < kSpriteSize; ++y) {
    for (int x = 0; x < kSpriteSize; ++x) {
      const double distance = std::hypot(x - centre, y - centre);
      if (distance > centre) continue;
      // The rim is the outer band of 3 pixels, distances above 12.5 up to 15.5.
      const bool rim = distance > centre - 3;
      // Rows come one after another, so pixel (x, y) starts at byte (y * 32 + x) * 4; for (1, 2)
      // that is 260.
      std::uint8_t* pixel = &image.pixels[std::size_t(y * kSpriteSize + x) * 4];
      pixel[0] = rim ? 0x90 : 0xF0;  // blue
      pixel[1] = rim ? 0x60 : 0xC0;  // green
      pixel[2] = rim ? 0x20 : 0x60;  // red
      pixel[3] = 0xFF;
    }
  }
  const std::vector<std::uint8_t> png = tools::EncodePng(image);
  // The PNG bytes are copied into a string, the type the file map holds.
  return {png.begin(), png.end()};
}

// A standard action in the short form: its function and the texts of its form.
Json standard_action(const std::string& function, const std::vector<std::string>& arguments) {
  return {{"function", function}, {"arguments", arguments}};
}

Json key_event(const std::string& key, const Json& action) {
  return {{"event", "keyboard"}, {"number", key}, {"actions", Json::array({action})}};
}

// Two new games never share their saves and registry keys, which the game id
// keeps apart.
int new_game_id() {
  std::random_device source;
  // Ids are drawn from 1 to 99,999,999.
  return std::uniform_int_distribution<int>(1, 99'999'999)(source);
}

// The starting project: one room with a player that the arrow keys move,
// left and right through standard actions, up and down through code.
std::map<std::string, std::string> starter_files(const std::string& name) {
  // Every JSON file is written with a final newline.
  const auto json = [](const Json& value) { return tools::FormatJson(value) + "\n"; };
  const Json player_events = {
      {{"event", "create"}, {"actions", Json::array({{{"code", "create.ks"}}})}},
      key_event("vk_left", standard_action("action_set_motion", {"180", "4"})),
      key_event("vk_right", standard_action("action_set_motion", {"0", "4"})),
      key_event("vk_up", {{"code", "up.ks"}}),
      key_event("vk_down", {{"code", "down.ks"}}),
  };
  return {
      {"game.json", json({{"format", 1},
                          {"game_id", new_game_id()},
                          {"information", {{"caption", name}}},
                          {"room_order", {"room_main"}}})},
      {"sprites/order.json", json({"spr_player"})},
      {"sprites/spr_player/sprite.json",
       json({{"origin", {kSpriteSize / 2, kSpriteSize / 2}}, {"images", {"0.png"}}})},
      {"sprites/spr_player/0.png", player_png()},
      {"objects/order.json", json({"obj_player"})},
      {"objects/obj_player/object.json",
       json({{"sprite", "spr_player"}, {"events", player_events}})},
      {"objects/obj_player/create.ks",
       "// Runs once, when the player appears in the room.\n"
       "show_debug_message(\"Move with the arrow keys.\");\n"
       "friction = 0.5;\n"},
      {"objects/obj_player/up.ks", "y -= 4;\n"},
      {"objects/obj_player/down.ks", "y += 4;\n"},
      {"rooms/order.json", json({"room_main"})},
      {"rooms/room_main/room.json",
       json({{"caption", name},
             {"speed", 30},
             {"colour", "#203040"},
             {"instances", {{{"x", 320}, {"y", 240}, {"object", "obj_player"}, {"id", 100001}}}}})},
  };
}

int run_new(const std::string& folder) {
  const std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
  // A folder given with a trailing slash, as "games/demo/", normalises to a path with an empty
  // file name, so the parent's name "demo" is used.
  const std::string name = (path.has_filename() ? path : path.parent_path()).filename().string();
  std::string error;
  // WriteFolder receives the relative file names with their contents; its error is printed as it
  // is.
  if (!tools::WriteFolder(folder, starter_files(name), error)) {
    std::fprintf(stderr, "kestrel-dev new: %s\n", error.c_str());
    return 1;
  }
  std::printf("Made %s. Play it with: kestrel-dev run %s\n", folder.c_str(), folder.c_str());
  return 0;
}

}  // namespace

void add_new_command(CLI::App& app, int& status) {
  auto folder = std::make_shared<std::string>();
  auto* command = app.add_subcommand("new", "Make a small playable project folder to start from");
  command->add_option("DIR", *folder, "The project folder to make (new, or empty)")->required();
  add_example(*command, "kestrel-dev new mygame && kestrel-dev run mygame");
  command->callback([folder, &status] { status = run_new(*folder); });
}

}  // namespace kestrel::app
