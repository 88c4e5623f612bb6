#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "data/Runner_Load.h"
#include "data/code_origin.h"

namespace kestrel::app {

// Accepts only whole numbers of at least 0 and says so plainly otherwise.
const CLI::Validator& whole_number();

// Ends a subcommand's --help with an example of its use; a second example
// joins the first.
void add_example(CLI::App& command, const std::string& example);

// Ends the --help of a command that plays with what its exit status tells.
void add_exit_statuses(CLI::App& command);

// The exit status of a command that played: 128 + the signal when the
// program was asked to stop, else the driver's status, a --timeout that ran
// out told on standard error.
int finish_play(const char* command, int status, double timeout);

// The game to play from a project folder (built in memory), or from a game
// file with its source map when one beside it fits. On failure the messages
// are printed after "kestrel-dev COMMAND: " and false is returned.
bool load_game_to_play(const std::string& path, const char* command, GameData& game,
                       SourceMap& sources);

}  // namespace kestrel::app
