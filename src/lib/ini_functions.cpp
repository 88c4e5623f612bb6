/*
 * Implements the script's INI functions over one open INI file per engine, kept in the OpenIni
 * family. ini_open only records a folder and a name. Every read then loads the whole file from
 * disk through IniFile, and every write or delete reads it, edits the IniText and writes all of it
 * back. A call made while no file is open reports an error through ini() and does nothing more.
 */
#include <filesystem>
#include <optional>

#include "lib/game_names.h"
#include "lib/ini_file.h"
#include "lib/library_functions.h"
#include "script/Code_Error.h"
#include "script/script_engine.h"

namespace kestrel {
namespace {

// Reported when a name holds a folder part or a NUL; only names inside the folder recorded at open
// are taken.
constexpr const char* kFolderRefused =
    "INI files must be located in the same directory as the program";
constexpr const char* kNoIniToRead = "Trying to read from undefined INI file";
constexpr const char* kNoIniToWrite = "Trying to write to undefined INI file";
constexpr const char* kNoIniToChange = "Trying to change undefined INI file";

using Args = const RValue*;

struct OpenIni {
  // Empty until ini_open and after ini_close; opening again replaces it.
  std::optional<IniFile> file;
};

// The open INI file; none after the report.
const IniFile* ini(ScriptEngine& engine, const char* message) {
  const std::optional<IniFile>& file = engine.families.get<OpenIni>().file;
  if (!file) report_action_error(engine, message, false);
  return file ? &*file : nullptr;
}

void ini_open(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args args) {
  const std::string name = args[0].str();
  // A NUL would cut the name short to some other file.
  if (has_folder_part(name) || name.find('\0') != std::string::npos) {
    return report_action_error(engine, kFolderRefused, false);
  }
  // On failure current_path(error) yields an empty path, so the entry is then taken relative to
  // whatever working folder each later access finds.
  std::error_code error;
  // Opening reads no file; a missing file later reads as empty text.
  engine.families.get<OpenIni>().file.emplace(std::filesystem::current_path(error),
                                              system_path(name).string());
}

void ini_close(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args) {
  engine.families.get<OpenIni>().file.reset();
}

void ini_read_string(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                     Args args) {
  // Set first so the result is an empty string even when no file is open; ini_read_real leaves its
  // result untouched in that case.
  result.set_text("");
  const IniFile* file = ini(engine, kNoIniToRead);
  if (!file) return;
  // The default applies only when the key is missing; a key with an empty value gives "".
  result.set_text(file->read().value(args[0].text(), args[1].text()).value_or(args[2].str()));
}

// A real default reads as the text ini_write_real would store for it.
void ini_read_real(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                   Args args) {
  const IniFile* file = ini(engine, kNoIniToRead);
  if (!file) return;
  const auto text = file->read().value(args[0].text(), args[1].text());
  // Example: a default of 0.1 becomes "0.1" and reads back as 0.1, the same as a stored "0.1".
  result.set_real(ini_text_to_real(text ? *text : ini_real_text(args[2].real())));
}

void write_value(ScriptEngine& engine, Args args, const std::string& text) {
  const IniFile* file = ini(engine, kNoIniToWrite);
  if (!file) return;
  IniText ini_text = file->read();
  ini_text.set_value(args[0].text(), args[1].text(), text);
  // The outcome of write is ignored, so a refused or failed write is silent to the script; when
  // the file is missing, the text written holds just the new section and key.
  file->write(ini_text, engine.settings.secure_mode);
}

void ini_write_string(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                      Args args) {
  write_value(engine, args, args[2].str());
}

void ini_write_real(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                    Args args) {
  write_value(engine, args, ini_real_text(args[2].real()));
}

void ini_key_exists(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                    Args args) {
  const IniFile* file = ini(engine, kNoIniToRead);
  // The presence of the value decides, not its content: "a=" counts as existing.
  if (file) result.set_real(file->read().value(args[0].text(), args[1].text()) ? 1 : 0);
}

void ini_section_exists(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                        Args args) {
  const IniFile* file = ini(engine, kNoIniToRead);
  if (file) result.set_real(file->read().section_exists(args[0].text()) ? 1 : 0);
}

void ini_key_delete(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                    Args args) {
  const IniFile* file = ini(engine, kNoIniToChange);
  if (!file) return;
  IniText text = file->read();
  text.delete_key(args[0].text(), args[1].text());
  // The file is rewritten even when nothing was deleted.
  file->write(text, engine.settings.secure_mode);
}

void ini_section_delete(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                        Args args) {
  const IniFile* file = ini(engine, kNoIniToChange);
  if (!file) return;
  IniText text = file->read();
  text.delete_section(args[0].text());
  file->write(text, engine.settings.secure_mode);
}

}  // namespace

void register_ini_functions(FunctionRegistry& functions) {
  FunctionRegistry& f = functions;
  // The last number matches how many args each function reads.
  f.add("ini_open", &ini_open, 1);
  f.add("ini_close", &ini_close, 0);
  f.add("ini_read_string", &ini_read_string, 3);
  f.add("ini_read_real", &ini_read_real, 3);
  f.add("ini_write_string", &ini_write_string, 3);
  f.add("ini_write_real", &ini_write_real, 3);
  f.add("ini_key_exists", &ini_key_exists, 2);
  f.add("ini_section_exists", &ini_section_exists, 1);
  f.add("ini_key_delete", &ini_key_delete, 2);
  f.add("ini_section_delete", &ini_section_delete, 1);
}

}  // namespace kestrel
