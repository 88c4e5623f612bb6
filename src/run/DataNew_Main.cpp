/*
 * Writes files stored in the game data to disk, each according to its export kind.
 * export_included_files goes through every included file. export_included_file applies the
 * secure-mode rules and picks the base folder, and export_to does the writing. Released indexes
 * are kept in released_included_files, and is_stored then counts them as gone, so they are never
 * written again. Paths marked for removal are collected in exported_files until
 * remove_included_files deletes them.
 */
#include "run/DataNew_Main.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "data/Runner_Load.h"
#include "lib/game_names.h"
#include "lib/game_writes.h"
#include "run/Runner.h"
#include "script/Code_Error.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

constexpr char kSecureExportTo[] = "In secure mode you cannot export a data file to ";
constexpr char kSecureExportFolder[] =
    "In secure mode you cannot export a data file to an indicated directory.";

// These are the numbers stored in export_kind; any other number exports nothing.
enum ExportKind { kNoExport = 0, kToTempFolder = 1, kToWorkingFolder = 2, kToExportFolder = 3 };

bool has_nul(std::string_view name) {
  return name.find('\0') != std::string_view::npos;
}

// Stored in the game and not released by this run.
bool is_stored(const Runner& runner, std::size_t index) {
  const CDataFile& file = runner.game.included_files[index];
  return file.stored && file.data && !runner.released_included_files.contains(index);
}

// Writes the file's data to `name` in `base` (the working folder when empty),
// making the folders on the way, unless something is there that may not be
// replaced. The path written; none when nothing was.
std::optional<fs::path> export_to(Runner& runner, const CDataFile& file, const fs::path& base,
                                  const std::string& name) {
  ScriptEngine& engine = runner.engine;
  const bool secure = engine.settings.secure_mode;
  std::error_code error;
  // Folders are only made outside secure mode and for names without an embedded NUL.
  if (!secure && !has_nul(name)) {
    fs::create_directories((base / system_path(name)).parent_path(), error);
  }
  const WritePlace place = place_for_writing(secure, name, base);
  // Only a refusal is reported; any other outcome that is not done returns silently.
  if (place.outcome == WriteOutcome::kRefused) {
    report_error(engine, kSecureExportTo + name, false);
  }
  if (place.outcome != WriteOutcome::kDone) return std::nullopt;
  // An existing file is kept unless the game asks for overwriting; an error while checking counts
  // as no file.
  if (!file.overwrite && fs::exists(place.path, error)) return std::nullopt;
  const std::string_view bytes(reinterpret_cast<const char*>(file.data->data()), file.data->size());
  if (!place.folder->replace(place.entry, bytes)) return std::nullopt;
  return place.path;
}

}  // namespace

void export_included_file(Runner& runner, std::size_t index) {
  const CDataFile& file = runner.game.included_files[index];
  if (!is_stored(runner, index) || file.export_kind == kNoExport) return;
  ScriptEngine& engine = runner.engine;
  // In secure mode a name with a folder part is refused before any folder is chosen.
  if (engine.settings.secure_mode && has_folder_part(file.file_name)) {
    return report_error(engine, kSecureExportTo + file.file_name, false);
  }
  if (engine.settings.secure_mode && file.export_kind == kToExportFolder) {
    return report_error(engine, kSecureExportFolder, false);
  }
  std::optional<fs::path> written;
  switch (file.export_kind) {
    case kToTempFolder:
      written = export_to(runner, file, runner.temp_folder.path(), file.file_name);
      break;
    case kToWorkingFolder:
      written = export_to(runner, file, {}, file.file_name);
      break;
    case kToExportFolder:
      // An export folder name with an embedded NUL writes nothing, but the file can still be
      // released below.
      if (!has_nul(file.export_folder)) {
        written = export_to(runner, file, system_path(file.export_folder), file.file_name);
      }
      break;
    default:
      return;
  }
  // Only paths that were actually written are queued for removal at the end.
  if (written && file.remove_at_end) runner.exported_files.push_back(*written);
  // The release happens even when nothing was written, so a later export by name also finds
  // nothing.
  if (file.free_after_export) runner.released_included_files.insert(index);
}

std::optional<std::size_t> find_included_file(const Runner& runner, std::string_view name) {
  const auto& files = runner.game.included_files;
  for (std::size_t index = 0; index < files.size(); ++index) {
    // The name must match exactly, including case; the first match wins.
    if (files[index].file_name == name) return index;
  }
  return std::nullopt;
}

void export_included_file_to(Runner& runner, std::size_t index, const std::string& location) {
  // Writes relative to the working folder. Nothing is recorded for removal and nothing is
  // released.
  if (is_stored(runner, index)) export_to(runner, runner.game.included_files[index], {}, location);
}

void discard_included_file(Runner& runner, std::size_t index) {
  runner.released_included_files.insert(index);
}

void export_included_files(Runner& runner) {
  for (std::size_t index = 0; index < runner.game.included_files.size(); ++index) {
    export_included_file(runner, index);
  }
}

void remove_included_files(Runner& runner) {
  for (const fs::path& file : runner.exported_files) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  // Errors while removing are ignored, and the list is cleared, so a second call does nothing.
  runner.exported_files.clear();
}

}  // namespace kestrel
