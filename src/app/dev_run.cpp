/*
 * Implements the run subcommand, which loads a project folder or game file and plays it through
 * the common driver, either for a player at a window or automatically. Options choose the window
 * (null with --headless, else SDL), pacing, sound, the debug window and the random seed. An input
 * file can supply scripted input by step, and --screenshot entries map step numbers to PNG files
 * saved after those steps. A failed screenshot turns a run that ended normally into status 1; any
 * other driver status is returned unchanged.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dev_files.h"
#include "app/dev_options.h"
#include "data/Runner_Load.h"
#include "platform/process.h"
#include "platform/window.h"
#include "png_io.h"
#include "run/Runner.h"
#include "run/game_driver.h"
#include "run/input_script.h"

namespace kestrel::app {

namespace {

// frames is -1 when --frames is not given, which the screenshot check tests for; seed stays empty
// without --seed.
struct RunOptions {
  std::string game;
  std::vector<std::string> screenshots;  // each STEP:FILE
  std::string input_file;
  std::int64_t frames = -1;
  bool headless = false;
  bool draw = false;
  bool real_time = false;
  bool fast = false;
  bool audio = false;
  bool debug_window = false;
  bool stop_on_error = false;
  double timeout = 0;
  std::optional<std::uint32_t> seed;
};

// The window to play in: a real one where there is a display, else one
// drawn off screen, which the maker is told of.
std::unique_ptr<platform::Window> open_run_window(const RunOptions& options, const GameData& game) {
  // --headless never looks for a display.
  if (options.headless) return platform::open_null_window({});
  // Without a display and without --draw, an SDL window still opens and draws off screen; the
  // message tells how to skip drawing or waiting.
  if (!options.draw && !platform::display_present()) {
    std::fprintf(stderr, "kestrel-dev run: no display: playing off screen%s\n",
                 options.fast ? " (--headless plays without drawing)"
                              : ", at the room's speed (--headless plays without drawing, "
                                "--fast without waiting)");
  }
  std::string error;
  auto window = platform::open_sdl_window({game.information.caption, 640, 480, false, true}, error);
  // After the error is printed the null window is returned, and run_game then ends with 1.
  if (window == nullptr) std::fprintf(stderr, "kestrel-dev run: %s\n", error.c_str());
  return window;
}

// Writes the drawn region as a PNG file (through a temporary file).
bool save_screenshot(Runner& runner, const std::string& file) {
  Capture capture;
  // The capture covers the whole drawn region and fails when nothing was drawn.
  if (!runner.graphics.capture(0, 0, runner.graphics.region_width(),
                               runner.graphics.region_height(), capture)) {
    std::fprintf(stderr,
                 "kestrel-dev run: nothing was drawn for %s (a headless run draws nothing)\n",
                 file.c_str());
    return false;
  }
  TBitmap32 image{capture.width, capture.height, {}};
  // Each captured pixel is 4 bytes, copied straight in; the loop then sets every fourth byte, the
  // alpha, to 255 so the PNG is opaque.
  image.pixels.resize(capture.argb.size() * 4);
  std::memcpy(image.pixels.data(), capture.argb.data(), image.pixels.size());
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  const std::vector<std::uint8_t> png = tools::EncodePng(image);
  // The PNG is written under FILE.part and renamed to FILE only once fully written.
  const std::filesystem::path temporary = file + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
      std::fprintf(stderr, "kestrel-dev run: cannot write %s\n", file.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  // A failed rename returns false without printing a message.
  return !error;
}

int run_game(const RunOptions& options) {
  GameData game;
  SourceMap sources;
  if (!load_game_to_play(options.game, "run", game, sources)) return 1;
  // --stop-on-error can only turn aborting on; it never turns off a game's own setting.
  if (options.stop_on_error) game.settings.AbortOnAllErrors = true;
  const std::unique_ptr<platform::Window> window = open_run_window(options, game);
  if (window == nullptr) return 1;
  const TempDirectory temp_folder = TempDirectory::Create(
      TempDirectory::ProcessPlaces(platform::executable_path().parent_path()));
  DriverOptions driver;
  driver.temp_folder = &temp_folder;
  driver.loop.max_steps = options.frames;
  // As the player will see it, unless the run is one for machines.
  const bool paced = options.real_time || !(options.fast || options.headless || options.draw);
  driver.loop.real_time = paced;
  driver.seed = options.seed;
  driver.developer = true;
  driver.watch_code = true;
  driver.time_limit = options.timeout;
  driver.reports_fail = true;
  // At a window sound plays; in a headless or drawing run only with --audio.
  driver.silent = (options.headless || options.draw) && !options.audio;
  driver.sources = &sources;
  // The debug window also opens for a game in debug mode.
  driver.debug_window = options.debug_window || game.debug_mode;
  // Only a player at a window that waits between steps can answer a wait for a key.
  driver.player_present = paced && platform::display_present() && !options.headless;
  InputScript input;
  if (!options.input_file.empty()) {
    std::string text;
    std::string error;
    const bool read = read_named_file(options.input_file, text, error);
    if (!read || !input.parse(text, error)) {
      std::fprintf(stderr, "kestrel-dev run: %s: %s\n", options.input_file.c_str(), error.c_str());
      // A file that cannot be read gives 1; one that reads but does not parse gives 2, as a wrong
      // option does.
      return read ? 2 : 1;
    }
    driver.input_script = &input;
  }
  std::map<std::int64_t, std::string> shots;
  for (const std::string& shot : options.screenshots) {
    const auto colon = shot.find(':');
    std::string step = shot.substr(0, colon);
    // The step must be digits and the file name non-empty: "10:a.png" passes, while ":a.png",
    // "10:" and "x:a.png" fail.
    if (colon == std::string::npos || colon + 1 == shot.size() || !whole_number()(step).empty()) {
      std::fprintf(stderr, "kestrel-dev run: --screenshot: expected STEP:FILE, got '%s'\n",
                   shot.c_str());
      return 2;
    }
    // whole_number has limited the step to 18 digits, so std::stoll cannot overflow.
    const std::int64_t at = std::stoll(step);
    // Steps count from 1, and with --frames 5 a screenshot at step 6 would never be taken.
    if (at == 0 || (options.frames >= 0 && at > options.frames)) {
      std::fprintf(
          stderr,
          "kestrel-dev run: --screenshot %s: the run has no step %s (steps count from "
          "1%s)\n",
          shot.c_str(), step.c_str(),
          options.frames >= 0 ? (" to --frames " + std::to_string(options.frames)).c_str() : "");
      return 2;
    }
    // When a step is repeated, the last file named for it is the one kept.
    shots[at] = shot.substr(colon + 1);
  }
  int status = 0;
  // Runs after each step; a step with a screenshot saves the frame, and a failed save sets status
  // to 1 without stopping the run.
  driver.after_step = [&shots, &status](Runner& runner, std::int64_t steps) {
    const auto shot = shots.find(steps);
    if (shot != shots.end() && !save_screenshot(runner, shot->second)) status = 1;
  };
  driver.show_failure = [](std::string_view message) {
    std::fprintf(stderr, "kestrel-dev run: %.*s\n", static_cast<int>(message.size()),
                 message.data());
  };
  const int played = play_loaded_game(game, *window, driver);
  std::fflush(stdout);
  // Any status other than a normal end is returned even when a screenshot also failed.
  return played != kGameEnded ? played : status;
}

}  // namespace

void add_run_command(CLI::App& app, int& status) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* run = app.add_subcommand(
      "run", "Play a game as the player sees it, or automatically (--headless, --draw)");
  run->add_option("GAME", options->game,
                  "A project folder (built in memory), a built game or bare game data")
      ->required();
  run->add_option("--frames", options->frames, "Stop after this many steps")->check(whole_number());
  run->add_flag("--headless", options->headless,
                "No window: nothing is drawn or shown, and no sound is heard");
  CLI::Option* draw = run->add_flag(
      "--draw", options->draw,
      "Draw with the real graphics device, off screen where there is no display; no sound");
  // --draw and --headless cannot be combined, just as --real-time cannot go with --fast, nor
  // --debug-window with --headless.
  draw->excludes("--headless");
  run->add_flag("--audio", options->audio,
                "Play sounds on the sound card in a headless or drawing run");
  CLI::Option* fast =
      run->add_flag("--fast", options->fast,
                    "No waiting between steps; a run at a window waits as the player's game does");
  run->add_flag("--real-time", options->real_time,
                "Wait between steps in a headless or drawing run too")
      ->excludes(fast);
  run->add_option("--timeout", options->timeout,
                  "SECONDS: stop the run then, code still running included, with status 3")
      ->check(CLI::PositiveNumber);
  run->add_flag("--stop-on-error", options->stop_on_error,
                "End at the first error report, with status 1");
  run->add_flag("--debug-window", options->debug_window,
                "Show the debug window beside the game, as a game in debug mode does")
      ->excludes("--headless");
  run->add_option("--seed", options->seed, "Seed of the random generator")
      ->check(whole_number())
      ->check(CLI::Range(0u, 0xFFFFFFFFu));
  run->add_option("--screenshot", options->screenshots,
                  "STEP:FILE: save the frame drawn in that step as a PNG file");
  run->add_option("--input", options->input_file,
                  "FILE: key, mouse and wheel input by step (docs/input-file.md)");
  add_example(*run, "kestrel-dev run games/demo --headless --frames 300 --seed 1");
  add_exit_statuses(*run);
  run->callback(
      [options, &status] { status = finish_play("run", run_game(*options), options->timeout); });
}

}  // namespace kestrel::app
