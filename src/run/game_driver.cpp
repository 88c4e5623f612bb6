#include "run/game_driver.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "data/Runner_Load.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"
#include "run/DataNew_Main.h"
#include "run/Extension_Main.h"
#include "run/Runner.h"
#include "run/debug_form.h"
#include "run/input_script.h"
#include "run/room_draw.h"
#include "run/room_lifecycle.h"
#include "script/Code_Error.h"

namespace kestrel {
namespace {

constexpr std::string_view kUnexpectedError = "Unexpected error occured when running the game.";

// Starts the game's sound on the sound card and prepares the sounds marked
// for preloading. A machine without a sound card plays on without sound, and
// the player is told once.
bool prepare_sounds(Runner& runner) {
  // Without a device the player gets the one message games have always
  // shown; why the device did not open is of no use to them.
  std::string error;
  runner.sound.start(runner.silent ? platform::open_null_audio()
                                   : platform::open_sdl_audio({}, error));
  runner.sound.prepare_all();
  return true;
}

}  // namespace

bool prepare_game(Runner& runner, const DriverOptions& options) {
  ScriptEngine& engine = runner.engine;
  const GameSettings& settings = runner.game.settings;
  engine.settings.debug_mode = runner.game.debug_mode || options.developer;
  engine.settings.uninitialized_as_zero = settings.UninitializedAsZero;
  engine.settings.errors.show_errors = settings.ShowErrors && !options.developer;
  engine.settings.errors.log_errors = settings.LogErrors;
  engine.settings.errors.abort_on_all_errors = settings.AbortOnAllErrors;
  engine.settings.echo_reports = options.developer;
  engine.settings.sources = options.sources;
  engine.settings.command_line = options.command_line;
  engine.settings.secure_mode = engine.settings.secure_mode || options.secure_mode;
  engine.steps_left = options.step_budget;
  runner.input.close_button_is_escape = settings.CloseAsEscape;
  runner.fixed_seed = options.seed;
  runner.use_error_dialog = !options.developer;
  runner.player_present = options.player_present;
  if (options.player_present) runner.open_in_browser = &platform::open_with_desktop;
  runner.silent = options.silent;
  runner.show_message = options.show_failure;

  struct Phase {
    int percent;
    const char* progress;
    bool (*run)(Runner& runner);
    const char* failure;
  };
  static constexpr Phase kPhases[] = {
      {50, "Extracting included files",
       [](Runner& r) {
         export_included_files(r);
         return true;
       },
       "Failed to extract the included files."},
      {55, "Preparing extension pacakges", &prepare_extension_packages,
       "Failed to prepare extension packages."},
      {60, "Preparing constants", [](Runner& r) { return r.define_constants(); },
       "Failed to define the constants."},
      {61, "Preparing triggers", [](Runner& r) { return r.prepare_triggers(); },
       "Failed to prepare triggers."},
      {62, "Compiling scripts", [](Runner& r) { return r.prepare_scripts(); },
       "Failed to compile the scripts."},
      {70, "Compiling time line actions", [](Runner& r) { return r.prepare_time_lines(); },
       "Failed to compile the actions in the time lines."},
      {72, "Compiling object actions", [](Runner& r) { return r.prepare_objects(); },
       "Failed to compile the actions in the objects."},
      {80, "Preparing sounds", &prepare_sounds, "Failed to prepare the sounds."},
  };
  for (const Phase& phase : kPhases) {
    if (options.show_progress) options.show_progress(phase.percent, phase.progress);
    if (phase.run(runner)) continue;
    if (options.show_failure) options.show_failure(phase.failure);
    return false;
  }
  return true;
}

namespace {

// Gives game code its steps in slices and looks between them at the time
// limit and at a request to stop the program; once either has come, code
// stops at its next statement and the loop at its next step.
class RunWatch {
 public:
  RunWatch(Runner& runner, const DriverOptions& options)
      : runner_(runner),
        engine_(runner.engine),
        budget_(options.step_budget),
        deadline_(options.time_limit > 0 ? std::int64_t(options.time_limit * 1e6) : -1),
        time_limit_(options.time_limit) {
    engine_.more_steps = [this](std::int64_t cost) { return more_steps(cost); };
  }
  ~RunWatch() { engine_.more_steps = nullptr; }
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  // Each step may spend the whole step budget again.
  void start_step() {
    budget_left_ = budget_;
    grant(1);
  }

  // True once the run is to stop, and from then on.
  bool stopped() {
    if (!timed_out_ && stop_signal_ == 0) {
      stop_signal_ = platform::stop_request();
      timed_out_ = stop_signal_ == 0 && deadline_ >= 0 && clock_.microseconds() >= deadline_;
    }
    return timed_out_ || stop_signal_ != 0;
  }
  bool timed_out() const { return timed_out_; }
  // Whether the run was stopped, without looking again.
  bool was_stopped() const { return timed_out_ || stop_signal_ != 0; }

 private:
  // Statements between two looks at the clock: a few milliseconds of code.
  static constexpr std::int64_t kSlice = 100'000;

  void grant(std::int64_t cost) {
    std::int64_t slice = std::max(kSlice, cost);
    if (budget_left_ >= 0) {
      slice = std::min(slice, budget_left_);
      budget_left_ -= slice;
    }
    engine_.steps_left = slice;
  }

  bool more_steps(std::int64_t cost) {
    if (budget_left_ >= 0) budget_left_ += engine_.steps_left;
    engine_.steps_left = 0;
    if (stopped()) {
      // Nothing else runs in this step; the loop ends before the next.
      runner_.pending_transfer = kTransferAbort;
      engine_.out_of_steps_message =
          timed_out_ ? "The run's time limit of " + format_seconds(time_limit_) +
                           " seconds ran out while this code was running."
                     : std::string("The program was asked to stop while this code was running.");
      return false;
    }
    grant(cost);
    return engine_.steps_left >= cost;
  }

  static std::string format_seconds(double seconds) {
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }

  Runner& runner_;
  ScriptEngine& engine_;
  std::int64_t budget_;
  std::int64_t budget_left_ = -1;
  std::int64_t deadline_;
  double time_limit_;
  platform::Clock clock_;
  bool timed_out_ = false;
  int stop_signal_ = 0;
};

// Lays out the window as the game's settings ask and makes the textures.
void prepare_graphics(Runner& runner, platform::Window& window) {
  const GameSettings& settings = runner.game.settings;
  GameWindow& layout = runner.layout;
  layout.attach(&window);
  layout.set_region_scale(settings.Scaling / 100.0, false);
  layout.set_sizeable(settings.AllowResize);
  layout.set_stayontop(settings.StayOnTop);
  layout.set_color(settings.ColourOutsideRoom);
  layout.set_showborder(!settings.NoWindowBorder);
  layout.set_showicons(!settings.NoCaptionButtons);
  layout.set_fullscreen(settings.StartFullscreen);
  runner.graphics.attach(&window.device(), 640, 480);
  runner.graphics.set_texture_interpolation(settings.InterpolatePixels);
  runner.graphics.set_synchronization(settings.UseVSync);
  prepare_textures(runner);
}

// Prepares the game and plays it until it ends.
int play(Runner& runner, platform::Window& window, const DriverOptions& options) {
  if (runner.temp_folder.created()) {
    ExportExtensionFiles(runner.game.extension_packages, runner.temp_folder.path());
  }
  if (!prepare_game(runner, options)) return kGameFailed;
  if (options.show_progress) options.show_progress(90, "Preparing graphics");
  prepare_graphics(runner, window);
  if (options.show_progress) options.show_progress(100, "Ready");
  runner.game_running = true;
  runner.engine.steps_left = options.step_budget;
  std::optional<RunWatch> watch;
  if (options.watch_code || options.time_limit > 0) {
    watch.emplace(runner, options);
    watch->start_step();
  }
  // The first room's creation may already ask its questions.
  if (options.input_script != nullptr) {
    runner.next_dialog_answer = [&script = *options.input_script] { return script.next_answer(); };
  }
  start_game(runner);
  LoopOptions loop = options.loop;
  if (watch) {
    loop.stop = [&watch] { return watch->stopped(); };
  } else {
    loop.stop = [] { return platform::stop_request() != 0; };
  }
  if (options.input_script != nullptr) {
    InputScript& script = *options.input_script;
    loop.before_step = [&](std::int64_t step) { script.deliver_due(runner, step); };
    runner.next_scripted_input = [&] { return script.deliver_next(runner); };
  }
  if (options.step_budget >= 0 || watch) {
    loop.before_step = [&, deliver = std::move(loop.before_step)](std::int64_t step) {
      if (watch) {
        watch->start_step();
      } else {
        runner.engine.steps_left = options.step_budget;
      }
      if (deliver) deliver(step);
    };
  }
  if (options.after_step) {
    loop.after_step = [&](std::int64_t steps) { options.after_step(runner, steps); };
  }
  std::unique_ptr<DebugForm> debug_form;
  if (options.debug_window) {
    std::string error;
    debug_form = DebugForm::open(runner, window, error);
    if (!error.empty() && options.show_failure) {
      options.show_failure("The debug window cannot be shown: " + error);
    }
  }
  if (debug_form != nullptr) {
    loop.after_step = [&, after = std::move(loop.after_step)](std::int64_t steps) {
      if (after) after(steps);
      debug_form->after_step();
    };
    loop.while_paused = [&] { debug_form->while_paused(); };
  }
  main_loop(runner, window, loop);
  // A run stopped from outside leaves the game as it stood: its end events
  // would only be stopped in turn.
  const bool stopped = watch ? watch->was_stopped() : platform::stop_request() != 0;
  if (!runner.game_running && !stopped) end_game(runner);
  runner.sound.stop();
  remove_included_files(runner);
  if (watch && watch->timed_out()) return kGameTimedOut;
  if (runner.engine.errors.aborting) return kGameFailed;
  return options.reports_fail && runner.engine.errors.reports > 0 ? kGameFailed : kGameEnded;
}

}  // namespace

int play_loaded_game(GameData& game, platform::Window& window, const DriverOptions& options) {
  Runner runner(game, options.temp_folder ? *options.temp_folder : kNoTempFolder);
  try {
    return play(runner, window, options);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside game code (a resource being loaded, a frame
    // being drawn): the same fatal report as in game code, without an action.
    runner.engine.errors.memory_reserve.reset();
    report_error(runner.engine, kOutOfMemoryMessage, true);
  } catch (const std::exception&) {
    if (options.show_failure) options.show_failure(kUnexpectedError);
  }
  runner.sound.stop();
  remove_included_files(runner);
  return kGameFailed;
}

}  // namespace kestrel
