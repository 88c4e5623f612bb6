/*
 * Helpers shared by the subcommands: a validator for whole numbers, help footers with examples and
 * exit statuses, the final exit status of a command that played, and loading a game either from a
 * project folder or from a game file with its source map.
 */
#include "app/dev_options.h"

#include <cstdio>
#include <filesystem>

#include "platform/process.h"
#include "project.h"
#include "run/game_driver.h"

namespace kestrel::app {

const CLI::Validator& whole_number() {
  static const CLI::Validator validator(
      [](std::string& text) -> std::string {
        // Only digits pass, so signs, points, spaces and empty text are rejected.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
          return "expected a whole number, got '" + text + "'";
        // Up to 18 digits always fit a signed 64-bit integer, so later std::stoll calls and 64-bit
        // options cannot overflow; 19 digits might.
        if (text.size() > 18) return "'" + text + "' is too large";
        return {};
      },
      "WHOLE NUMBER");
  return validator;
}

void add_example(CLI::App& command, const std::string& example) {
  const std::string before = command.get_footer();
  // The first example adds the heading; each later one adds a line under it.
  command.footer((before.empty() ? "Example:" : before) + "\n  " + example);
}

void add_exit_statuses(CLI::App& command) {
  // Appended to whatever footer exists, so calling it after add_example puts the statuses after
  // the examples.
  command.footer(command.get_footer() +
                 "\n\nExit status: 0 the game ended, or ran its steps, without an error report;"
                 "\n1 it made a report (ending at the first with --stop-on-error) or could not "
                 "start;\n2 a wrong option; 3 the --timeout ran out; 128 + N stopped by signal N "
                 "(130 Ctrl+C).");
}

int finish_play(const char* command, int status, double timeout) {
  // A stop request wins over the driver's status: Ctrl+C, signal 2, gives 130.
  if (const int signal = platform::stop_request(); signal != 0) return 128 + signal;
  if (status == kGameTimedOut) {
    std::fprintf(stderr, "kestrel-dev %s: stopped: the run took its --timeout of %g seconds\n",
                 command, timeout);
  }
  return status;
}

bool load_game_to_play(const std::string& path, const char* command, GameData& game,
                       SourceMap& sources) {
  std::string error;
  if (std::filesystem::is_directory(path)) {
    if (tools::LoadProject(path, game, sources, error)) return true;
    std::fprintf(stderr, "kestrel-dev %s: %s\n", command, error.c_str());
    return false;
  }
  const LoadResult loaded = ReadGameFile(path, game);
  if (!loaded.ok) {
    for (const std::string& message : loaded.messages)
      std::fprintf(stderr, "kestrel-dev %s: %s\n", command, message.c_str());
    return false;
  }
  // A game file without a usable source map still loads: only a non-empty error is printed, and
  // true is returned either way.
  if (!tools::ReadSourceMap(path, sources, error) && !error.empty())
    std::fprintf(stderr, "kestrel-dev %s: %s\n", command, error.c_str());
  return true;
}

}  // namespace kestrel::app
