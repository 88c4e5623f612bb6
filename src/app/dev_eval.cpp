/*
 * Implements the eval subcommand: it reads one code file, places its text as the Create action of
 * the only object in a one-room game built in memory, and plays that game through the common
 * driver. Options map onto game settings (uninitialised variables as zero, aborting on errors) and
 * onto driver options (step count, timeout, sound). A source map ties the Create action's origin
 * to the file, so error reports name it. Only --draw opens a real SDL window; otherwise a null
 * window is used.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/dev_files.h"
#include "app/dev_options.h"
#include "data/Runner_Load.h"
#include "data/Support_File.h"
#include "data/code_origin.h"
#include "platform/process.h"
#include "platform/window.h"
#include "project_format.h"
#include "run/Event_Main.h"
#include "run/game_driver.h"

namespace kestrel::app {

namespace {

// The fields mirror the command's options; frames and timeout stay 0 unless given.
struct EvalOptions {
  std::string file;
  bool uninitialized_zero = false;
  bool audio = false;
  bool draw = false;
  bool stop_on_error = false;
  double timeout = 0;
  std::int64_t frames = 0;
};

// An empty game around the code: object obj_eval (index 0), whose Create
// event runs the text as its one code action, and its one instance in
// room_eval (640 x 480).
GameData eval_game(const std::string& text, const EvalOptions& options) {
  GameData game;
  // Errors are logged, not shown in message boxes.
  game.debug_mode = true;
  game.settings.ShowErrors = false;
  game.settings.LogErrors = true;
  game.settings.UninitializedAsZero = options.uninitialized_zero;
  game.settings.AbortOnAllErrors = options.stop_on_error;
  CObject object;
  // Create event number 0 receives the code as its first action, index 0, the origin that
  // eval_sources names.
  object.GetOrAddEvent(kEventCreate, 0)->actions.push_back(tools::StandardCodeAction(text));
  game.objects.add("obj_eval", object);
  CRoom room;
  // The instance takes the next id after last_instance_id, which is then advanced so the counter
  // stays at the highest id in use.
  room.instances.push_back({0, 0, 0, game.last_instance_id + 1, ""});
  game.last_instance_id += 1;
  game.rooms.add("room_eval", room);
  // The room order holds only room index 0, the one room added.
  game.room_order = {0};
  return game;
}

// Reports point into the file the code was read from.
SourceMap eval_sources(const std::filesystem::path& file) {
  SourceMap sources;
  // With the root at the file's folder and the file name relative to it, reports name the file as
  // it sits there.
  sources.set_root(file.parent_path());
  // This origin must match the action placed in eval_game: event (0, Create, 0), action 0;
  // otherwise reports would not point into the file.
  sources.add(code_origin::action(code_origin::event(0, kEventCreate, 0), 0),
              {file.filename().generic_string()});
  return sources;
}

int run_eval(const EvalOptions& options) {
  std::string text;
  std::string reason;
  if (!read_named_file(options.file, text, reason)) {
    std::fprintf(stderr, "kestrel-dev eval: %s: %s\n", options.file.c_str(), reason.c_str());
    return 1;
  }
  GameData game = eval_game(text, options);
  std::unique_ptr<platform::Window> window;
  if (options.draw) {
    std::string error;
    // The window is 640 x 480, the same size as the room.
    window = platform::open_sdl_window({"kestrel-dev eval", 640, 480, false, true}, error);
    if (window == nullptr) {
      std::fprintf(stderr, "kestrel-dev eval: %s\n", error.c_str());
      return 1;
    }
  } else {
    window = platform::open_null_window({});
  }
  // The temporary folder is passed to the driver by address, so it must outlive play_loaded_game.
  const TempDirectory temp_folder = TempDirectory::Create(
      TempDirectory::ProcessPlaces(platform::executable_path().parent_path()));
  const SourceMap sources = eval_sources(options.file);
  DriverOptions driver;
  driver.temp_folder = &temp_folder;
  driver.sources = &sources;
  driver.loop.max_steps = options.frames;
  // Steps are not paced in real time.
  driver.loop.real_time = false;
  driver.developer = true;
  driver.watch_code = true;
  driver.time_limit = options.timeout;
  driver.reports_fail = true;
  // Sound stays off unless --audio is given.
  driver.silent = !options.audio;
  driver.show_failure = [](std::string_view message) {
    std::fprintf(stderr, "kestrel-dev eval: %.*s\n", static_cast<int>(message.size()),
                 message.data());
  };
  const int status = play_loaded_game(game, *window, driver);
  // Whatever the game printed is flushed before the status is returned.
  std::fflush(stdout);
  return status;
}

}  // namespace

void add_eval_command(CLI::App& app, int& status) {
  auto options = std::make_shared<EvalOptions>();
  CLI::App* eval = app.add_subcommand("eval", "Compile and run one piece of code in an empty game");
  eval->add_option("FILE", options->file, "File holding the code")->required();
  eval->add_flag("--uninitialized-zero", options->uninitialized_zero,
                 "Read uninitialised variables as 0");
  // whole_number rejects signs, points and numbers of more than 18 digits.
  eval->add_option("--frames", options->frames, "Steps to run after the Create event")
      ->check(whole_number());
  eval->add_flag("--audio", options->audio, "Play sounds on the sound card");
  eval->add_flag("--draw", options->draw,
                 "Draw with the real graphics device (off screen where there is no display), "
                 "so that drawing and surfaces can be read back");
  eval->add_option("--timeout", options->timeout,
                   "SECONDS: stop the run then, code still running included, with status 3")
      ->check(CLI::PositiveNumber);
  eval->add_flag("--stop-on-error", options->stop_on_error,
                 "End at the first error report, with status 1");
  add_example(*eval, "kestrel-dev eval tests/eval/world.ks --frames 2");
  add_example(*eval, "kestrel-dev eval tests/eval/surfaces.ks --draw");
  add_exit_statuses(*eval);
  // finish_play turns a stop request into 128 + the signal number and explains a timeout on
  // standard error.
  eval->callback(
      [options, &status] { status = finish_play("eval", run_eval(*options), options->timeout); });
}

}  // namespace kestrel::app
