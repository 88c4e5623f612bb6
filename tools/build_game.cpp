/*
 * Turns a project folder into game data. LoadProject reads the folder and sends it through the
 * written data and its loader. BuildGame writes the data after an optional runner program, padded
 * to the offset where the data must start, and can write a source map beside the result.
 */
#include <fstream>
#include <iterator>

#include "data/Support_File.h"
#include "project.h"

namespace kestrel::tools {

namespace fs = std::filesystem;

bool LoadProject(const fs::path& folder, GameData& game, SourceMap& sources, std::string& error) {
  GameData read;
  // The map is emptied first so that no entries from an earlier load remain in it.
  sources = SourceMap();
  sources.set_root(folder);
  if (!ReadProject(folder, read, error, &sources)) return false;
  // Through the game data and its loader, so the folder plays exactly as its
  // built game does.
  const LoadResult loaded = ReadGame(WriteGameData(read), game);
  if (loaded.ok) return true;
  // The loader's messages follow the folder name and are joined with no separator.
  error = folder.string() + ": ";
  for (const std::string& message : loaded.messages) error += message;
  return false;
}

bool BuildGame(const fs::path& project, const fs::path& output, const fs::path& runner,
               bool with_map, std::string& error) {
  GameData game;
  SourceMap sources;
  sources.set_root(project);
  if (!ReadProject(project, game, error, &sources)) return false;
  std::string bytes;
  if (!runner.empty()) {
    std::ifstream in(runner, std::ios::binary);
    if (!in) {
      error = runner.string() + ": cannot read the runner";
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Zero bytes pad the runner up to the offset GameDataOffsetFor gives for its size; the game
    // data starts there.
    bytes.resize(GameDataOffsetFor(bytes.size()), '\0');
  }
  const Bytes data = WriteGameData(game);
  bytes.append(data.begin(), data.end());
  // The build makes no folders: a mistyped one is named rather than made.
  const fs::path folder = output.parent_path();
  if (!folder.empty() && !fs::is_directory(folder)) {
    error = output.string() + ": the folder " + folder.string() + " does not exist";
    return false;
  }
  if (!WriteFileAtomically(output, bytes, error)) return false;
  // Only an output that carries a runner is made runnable, and the execute bits are added to the
  // permissions it already has.
  if (!runner.empty()) {
    std::error_code code;
    fs::permissions(output, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, code);
    if (code) {
      error = output.string() + ": cannot make it runnable: " + code.message();
      return false;
    }
  }
  // The map is written only when asked for, and only after the game file is in place.
  return !with_map || WriteSourceMap(sources, output, error);
}

}  // namespace kestrel::tools
