/*
 * Backs the script functions that register_file_functions lists: binary and text files by handle,
 * the handleless legacy text file, file and directory operations, a wildcard search, file name
 * parts, starting programs, the command line, environment variables and disk space. Open files and
 * the search results live in one FileTables kept in engine.families, so opens, reads, writes and
 * closes made by separate calls meet in the same slots. Handles are slot indices from 1 to 32;
 * text slot 0 holds the legacy file. Writes go through the secure-mode checks of place_for_writing
 * or open_for_writing, and failures are reported through report_action_error while the result
 * keeps its default.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/file_text.h"
#include "lib/game_names.h"
#include "lib/game_writes.h"
#include "lib/library_functions.h"
#include "platform/clock.h"
#include "platform/folder_entries.h"
#include "platform/process.h"
#include "script/Code_Error.h"
#include "script/script_engine.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Games see these texts as they are; similar pairs such as kNotOpenForReading and
// kLegacyNotOpenForReading belong to different function groups and must stay distinct.
constexpr const char* kNoFreeSlot = "Cannot open another file (maximum exceeded).";
constexpr const char* kErrorOpeningBinary = "Error opening binary file.";
constexpr const char* kErrorOpeningRead = "Error opening file for reading.";
constexpr const char* kErrorOpeningWrite = "Error opening file for writing.";
constexpr const char* kErrorOpeningAppend = "Error opening file for appending.";
constexpr const char* kRewriteUnopened = "Trying to rewrite unopened file.";
constexpr const char* kCloseUnopened = "Trying to close unopened file.";
constexpr const char* kBinaryNotOpen = "File is not opened.";
constexpr const char* kErrorRewriting = "Error rewriting file.";
constexpr const char* kErrorClosing = "Error closing file.";
constexpr const char* kErrorSeeking = "Error seeking.";
constexpr const char* kErrorSize = "Error retrieving file size.";
constexpr const char* kErrorReadingByte = "Error reading byte.";
constexpr const char* kErrorWritingByte = "Error writing byte.";
constexpr const char* kCloseUnexisting = "Trying to close unexisting text file.";
constexpr const char* kNotOpenForReading = "File is not opened for reading.";
constexpr const char* kLegacyNotOpenForReading = "File not opened for reading.";
constexpr const char* kNotOpenForWriting = "File not opened for writing.";
constexpr const char* kSecureWrite = "In secure mode you cannot write file ";
constexpr const char* kSecureAppend = "In secure mode you cannot append to file ";
constexpr const char* kSecureDelete = "In Secure mode you cannot delete file ";
constexpr const char* kSecureRename = "In Secure mode you cannot rename file ";
constexpr const char* kSecureCopy = "In Secure mode you cannot copy file ";
constexpr const char* kSecureCreateDirectory = "In Secure mode you cannot create directory ";
constexpr const char* kSecureExecute = "In Secure mode you cannot execute program ";
constexpr const char* kCannotExecute = "Cannot execute ";

using Args = const RValue*;

// Handles run from 1 to 32; the tables hold kMaxHandle + 1 slots so that index 0 exists, unused
// for binary files and kept for the legacy text file.
constexpr int kMaxHandle = 32;
// The text table's slot of the file without a handle.
constexpr int kLegacySlot = 0;
// How often a wait for a started program looks whether it has ended.
constexpr std::int64_t kProgramPollMicroseconds = 50'000;

// File attribute bits as games test them.
enum Attribute : int {
  // Single bits, so file_attributes can test several at once: asking with 16 | 2 gives 1 for a
  // directory or a hidden entry.
  kReadOnly = 1,
  kHidden = 2,
  kSystem = 4,
  kVolume = 8,
  kDirectory = 16,
  kArchive = 32,
};
// Entries with these attributes are found only when the search asks for them.
constexpr int kSearchedOnRequest = kHidden | kSystem | kVolume | kDirectory;

// Lets FilePointer close its file when it is destroyed; code that needs fclose's result releases
// the pointer first and calls fclose itself.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Set from file_bin_open's mode: 0 read, 1 write, any other value read and write.
enum class Access { kRead, kWrite, kReadWrite };

struct BinaryFile {
  FilePointer file;
  Access access = Access::kRead;
};

// Each text slot is in exactly one of these states; kClosed (0) marks a slot free_text_slot may
// hand out.
enum TextState { kClosed = 0, kReading = 1, kWriting = 2 };

struct TextFile {
  TextState state = kClosed;
  TextReader reader;
  FilePointer writer;
};

// The tables of open files and the search; they live for the whole run.
struct FileTables {
  // Slot 0 is never used: file_bin_open searches from 1 and open_binary rejects 0.
  std::array<BinaryFile, kMaxHandle + 1> binary;
  std::array<TextFile, kMaxHandle + 1> text;
  // The names of the last file_find_first; next_found is the index of the next one to hand out.
  std::vector<std::string> found;
  std::size_t next_found = 0;
};

// Every file function reaches its tables through this, so all share one FileTables per engine.
FileTables& tables(ScriptEngine& engine) {
  return engine.families.get<FileTables>();
}

// Handles, modes and masks arrive as reals and are rounded to int here: 2.6 becomes 3.
int whole(const RValue& value) {
  return round_to_int32(value.real());
}

void report(ScriptEngine& engine, std::string_view message) {
  report_action_error(engine, message, false);
}

bool has_nul(std::string_view name) {
  return name.find('\0') != std::string_view::npos;
}

// The file a reader looks at. A NUL would cut the name short to another
// file, so such a name names none (the empty path exists nowhere).
fs::path read_path(std::string_view name) {
  // Used for reading only; writing goes through place_for_writing or open_for_writing, which take
  // the name as given.
  return has_nul(name) ? fs::path() : system_path(name);
}

// Where game code writes to `name`; a refusal of secure mode is reported
// with the operation's message.
WritePlace checked_place(ScriptEngine& engine, const std::string& name, std::string_view refused) {
  // Only a refusal is reported here; the other outcomes that are not kDone are left for the caller
  // to act on, and the callers here then do nothing.
  WritePlace place = place_for_writing(engine.settings.secure_mode, name);
  if (place.outcome == WriteOutcome::kRefused) report(engine, refused);
  return place;
}

// Opens a file that game code writes to; null after the report of secure
// mode's refusal (`refused`) or of a failure (`failed`).
FilePointer open_written(ScriptEngine& engine, const std::string& name,
                         platform::WriteAccess access, std::string_view refused,
                         const char* failed) {
  WriteOutcome outcome = WriteOutcome::kDone;
  // open_for_writing sets outcome; a refusal gives the secure-mode message, any other null file
  // gives `failed`, so a null result is reported once.
  FilePointer file(open_for_writing(engine.settings.secure_mode, name, access, outcome));
  if (outcome == WriteOutcome::kRefused) {
    report(engine, refused);
  } else if (!file) {
    report(engine, failed);
  }
  return file;
}

// --- Binary files ---

BinaryFile* open_binary(ScriptEngine& engine, const RValue& handle, const char* message) {
  // The handle must be 1 to 32 and its slot must hold an open file; handle 0 and closed slots give
  // `message`.
  const int index = whole(handle);
  if (index >= 1 && index <= kMaxHandle && tables(engine).binary[index].file) {
    return &tables(engine).binary[index];
  }
  report(engine, message);
  return nullptr;
}

void file_bin_open(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                   Args args) {
  // Stays -1 on every failure path below.
  result.set_real(-1);
  auto& binary = tables(engine).binary;
  // Searching from slot 1 hands out the lowest free handle, never 0.
  const auto free_slot = std::find_if(binary.begin() + 1, binary.end(),
                                      [](const BinaryFile& slot) { return !slot.file; });
  if (free_slot == binary.end()) return report(engine, kNoFreeSlot);
  const std::string name = args[0].str();
  const int mode = whole(args[1]);
  const fs::path path = read_path(name);
  std::error_code error;
  FilePointer file;
  // Reading a missing file creates it, so only reading an existing one is not a write.
  if (mode == 0 && fs::exists(path, error)) {
    file.reset(std::fopen(path.c_str(), "rb"));
    // fopen can succeed on a directory, so it is checked afterwards; returning here lets
    // FilePointer close what was opened.
    if (!file || fs::is_directory(path, error)) return report(engine, kErrorOpeningBinary);
  } else {
    file = open_written(engine, name, platform::WriteAccess::kUpdate, kSecureWrite + name,
                        kErrorOpeningBinary);
    if (!file) return;
  }
  // Mode 0 keeps kRead even when the file was missing and was opened for update above.
  const Access access = mode == 0 ? Access::kRead : mode == 1 ? Access::kWrite : Access::kReadWrite;
  *free_slot = {std::move(file), access};
  // The handle is the slot's index in the table.
  result.set_real(static_cast<double>(free_slot - binary.begin()));
}

void file_bin_rewrite(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                      Args args) {
  BinaryFile* file = open_binary(engine, args[0], kRewriteUnopened);
  if (!file) return;
  // Both the platform::empty_open_file call and the seek back to offset 0 must succeed; a failure
  // of either gives the single kErrorRewriting report.
  if (!platform::empty_open_file(file->file.get()) ||
      std::fseek(file->file.get(), 0, SEEK_SET) != 0) {
    report(engine, kErrorRewriting);
  }
}

void file_bin_close(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                    Args args) {
  BinaryFile* file = open_binary(engine, args[0], kCloseUnopened);
  if (!file) return;
  // Releasing before fclose keeps the deleter from closing the stream again; the slot is cleared
  // even when fclose fails, so the handle is free either way.
  const bool closed = std::fclose(file->file.release()) == 0;
  *file = {};
  if (!closed) report(engine, kErrorClosing);
}

void file_bin_size(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                   Args args) {
  BinaryFile* file = open_binary(engine, args[0], kBinaryNotOpen);
  if (!file) return;
  std::FILE* stream = file->file.get();
  // The size is found by seeking to the end and back to the saved position: at position 10 of a
  // 100-byte file the result is 100 and the position is still 10.
  const long position = std::ftell(stream);
  const bool measured = position >= 0 && std::fseek(stream, 0, SEEK_END) == 0;
  const long size = measured ? std::ftell(stream) : -1;
  if (!measured || size < 0 || std::fseek(stream, position, SEEK_SET) != 0) {
    return report(engine, kErrorSize);
  }
  result.set_real(static_cast<double>(size));
}

void file_bin_position(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                       Args args) {
  BinaryFile* file = open_binary(engine, args[0], kBinaryNotOpen);
  if (!file) return;
  const long position = std::ftell(file->file.get());
  if (position < 0) return report(engine, kErrorSize);
  result.set_real(static_cast<double>(position));
}

void file_bin_seek(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                   Args args) {
  BinaryFile* file = open_binary(engine, args[0], kBinaryNotOpen);
  if (!file) return;
  const int position = whole(args[1]);
  // Negative positions are refused before fseek; a position past the end is left to fseek.
  if (position < 0 || std::fseek(file->file.get(), position, SEEK_SET) != 0) {
    report(engine, kErrorSeeking);
  }
}

void file_bin_read_byte(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                        Args args) {
  BinaryFile* file = open_binary(engine, args[0], kBinaryNotOpen);
  if (!file) return;
  // Switching from writing to reading needs a seek in between.
  std::fseek(file->file.get(), 0, SEEK_CUR);
  // A write-only handle fails the read without touching the stream.
  const int byte = file->access == Access::kWrite ? EOF : std::fgetc(file->file.get());
  if (byte == EOF) return report(engine, kErrorReadingByte);
  result.set_real(byte);
}

void file_bin_write_byte(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                         Args args) {
  BinaryFile* file = open_binary(engine, args[0], kBinaryNotOpen);
  if (!file) return;
  std::fseek(file->file.get(), 0, SEEK_CUR);
  // Rounded, then only the low 8 bits are kept: 257 writes 1 and -1 writes 255.
  const auto byte = static_cast<unsigned char>(round_to_int64(args[1].real()) & 0xFF);
  // A read-only handle fails without writing.
  if (file->access == Access::kRead || std::fputc(byte, file->file.get()) == EOF) {
    report(engine, kErrorWritingByte);
  }
}

// --- Text files and the legacy file ---

// The lowest free handle, or 0 after the report.
int free_text_slot(ScriptEngine& engine) {
  // Slot 0 is skipped so a handle never lands on the legacy file.
  auto& text = tables(engine).text;
  for (int index = 1; index <= kMaxHandle; ++index) {
    if (text[index].state == kClosed) return index;
  }
  report(engine, kNoFreeSlot);
  return 0;
}

// Opens `slot` for reading: false for a missing file, without a report.
bool open_text_read(ScriptEngine& engine, TextFile& slot, const std::string& name) {
  const fs::path path = read_path(name);
  std::error_code error;
  // A missing file returns false without a report, so file_text_open_read gives -1 silently and
  // the legacy open leaves slot 0 closed.
  if (!fs::exists(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file || fs::is_directory(path, error)) {
    report(engine, kErrorOpeningRead);
    return false;
  }
  // The whole file is read into memory at open; the TextReader is built from this copy and no
  // stream stays open for reading.
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  slot = {kReading, TextReader(bytes), nullptr};
  return true;
}

bool open_text_write(ScriptEngine& engine, TextFile& slot, const std::string& name, bool append) {
  FilePointer file = open_written(
      engine, name,
      append ? platform::WriteAccess::kAppend : platform::WriteAccess::kReplaceContents,
      (append ? kSecureAppend : kSecureWrite) + name,
      append ? kErrorOpeningAppend : kErrorOpeningWrite);
  if (!file) return false;
  slot = {kWriting, {}, std::move(file)};
  return true;
}

// The text slot of a handle that is open for reading (`state` kReading) or
// writing; null after the report.
TextFile* text_slot(ScriptEngine& engine, int index, TextState state, const char* message) {
  // The range includes kLegacySlot so the legacy functions get through; handle_of's -1 falls below
  // it and is reported.
  if (index >= kLegacySlot && index <= kMaxHandle && tables(engine).text[index].state == state) {
    return &tables(engine).text[index];
  }
  report(engine, message);
  return nullptr;
}

bool close_text(TextFile& slot) {
  // A reading or closed slot has no writer and counts as closed; the slot is reset in every case.
  const bool closed = !slot.writer || std::fclose(slot.writer.release()) == 0;
  slot = {};
  return closed;
}

// Each write reaches the file at once.
void write_text(ScriptEngine& engine, int index, std::string_view text) {
  TextFile* slot = text_slot(engine, index, kWriting, kNotOpenForWriting);
  if (!slot) return;
  std::fwrite(text.data(), 1, text.size(), slot->writer.get());
  std::fflush(slot->writer.get());
}

// The handle of the first argument; -1 for one outside the table.
int handle_of(Args args) {
  const int handle = whole(args[0]);
  // Mapping 0 to -1 keeps the handle functions away from the legacy file in slot 0.
  return handle >= 1 && handle <= kMaxHandle ? handle : -1;
}

void file_text_open_read(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int,
                         RValue& result, Args args) {
  result.set_real(-1);
  const int index = free_text_slot(engine);
  // On a missing file the chosen slot stays closed, so the same handle is offered again next time.
  if (index != 0 && open_text_read(engine, tables(engine).text[index], args[0].str())) {
    result.set_real(index);
  }
}

template <bool append>
void file_text_open_write(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int,
                          RValue& result, Args args) {
  result.set_real(-1);
  const int index = free_text_slot(engine);
  if (index != 0 && open_text_write(engine, tables(engine).text[index], args[0].str(), append)) {
    result.set_real(index);
  }
}

void file_text_close(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                     Args args) {
  const int index = whole(args[0]);
  // Handle 0 and handles past 32 are reported; closing a valid handle that is already closed does
  // nothing.
  if (index < 1 || index > kMaxHandle) return report(engine, kCloseUnexisting);
  TextFile& slot = tables(engine).text[index];
  if (slot.state != kClosed && !close_text(slot)) report(engine, kErrorClosing);
}

// The reading functions for a handle (slot from the first argument) and for
// the legacy file (slot 0), with the messages each reports.
template <bool legacy>
TextFile* reading_slot(ScriptEngine& engine, Args args, bool test) {
  // Only the legacy read functions use the shorter message; the legacy eof and eoln tests (test
  // true) report kNotOpenForReading like the handle ones.
  const char* message = legacy && !test ? kLegacyNotOpenForReading : kNotOpenForReading;
  return text_slot(engine, legacy ? kLegacySlot : handle_of(args), kReading, message);
}

template <bool legacy>
void text_read_string(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                      Args args) {
  // A failed read still gives the empty string.
  result.set_text("");
  if (TextFile* slot = reading_slot<legacy>(engine, args, false)) {
    result.set_text(slot->reader.read_string());
  }
}

template <bool legacy>
void text_read_real(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                    Args args) {
  // Unlike text_read_string, a failed read leaves the result as the caller set it.
  if (TextFile* slot = reading_slot<legacy>(engine, args, false)) {
    result.set_real(slot->reader.read_real());
  }
}

template <bool legacy>
void text_readln(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args args) {
  if (TextFile* slot = reading_slot<legacy>(engine, args, false)) slot->reader.readln();
}

template <bool legacy>
void text_eof(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
              Args args) {
  if (TextFile* slot = reading_slot<legacy>(engine, args, true)) {
    // The reader's answer becomes 1 or 0.
    result.set_real(slot->reader.eof() ? 1 : 0);
  }
}

template <bool legacy>
void text_eoln(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
               Args args) {
  if (TextFile* slot = reading_slot<legacy>(engine, args, true)) {
    result.set_real(slot->reader.eoln() ? 1 : 0);
  }
}

void file_text_write_string(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                            Args args) {
  // The handle comes from the first argument and the text from the second.
  write_text(engine, handle_of(args), args[1].text());
}

void file_text_write_real(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                          Args args) {
  // The number is turned into text by real_file_text before it is written.
  write_text(engine, handle_of(args), real_file_text(args[1].real()));
}

void file_text_writeln(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                       Args args) {
  // Lines end in "\r\n" on every system.
  write_text(engine, handle_of(args), "\r\n");
}

void file_open_read(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                    Args args) {
  TextFile& slot = tables(engine).text[kLegacySlot];
  // Whatever slot 0 held is closed first and a failed close is not reported; a failed open then
  // leaves the slot closed.
  close_text(slot);
  open_text_read(engine, slot, args[0].str());
}

template <bool append>
void file_open_write(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                     Args args) {
  TextFile& slot = tables(engine).text[kLegacySlot];
  // As in file_open_read, the previous legacy file is closed without a report before the new one
  // is opened.
  close_text(slot);
  open_text_write(engine, slot, args[0].str(), append);
}

void file_close(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args) {
  TextFile& slot = tables(engine).text[kLegacySlot];
  // A closed legacy file is no error; only a failed fclose is reported.
  if (slot.state != kClosed && !close_text(slot)) report(engine, kErrorClosing);
}

void file_write_string(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                       Args args) {
  // Writes to slot 0, which must be open for writing through file_open_write or file_open_append.
  write_text(engine, kLegacySlot, args[0].text());
}

void file_write_real(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                     Args args) {
  write_text(engine, kLegacySlot, real_file_text(args[0].real()));
}

void file_writeln(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args) {
  write_text(engine, kLegacySlot, "\r\n");
}

// --- Files and directories ---

// The attribute bits of an entry as games know them; -1 when it is missing.
int attributes_of(const fs::path& path) {
  std::error_code error;
  // symlink_status counts a link whose target is gone as existing; the bits below come from the
  // target's status.
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() == fs::file_type::not_found) return -1;
  const fs::file_status target = fs::status(path, error);
  int attributes = 0;
  // Read-only means the owner lacks the write permission.
  if ((target.permissions() & fs::perms::owner_write) == fs::perms::none) attributes |= kReadOnly;
  const std::string name = path.filename().string();
  // Names starting with a dot are hidden, except "." (too short) and "..": ".config" is hidden.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kHidden;
  // Regular files carry kArchive; anything neither directory nor regular file, a device or a link
  // to nothing for example, carries kSystem.
  if (fs::is_directory(target)) {
    attributes |= kDirectory;
  } else if (fs::is_regular_file(target)) {
    attributes |= kArchive;
  } else {
    attributes |= kSystem;
  }
  return attributes;
}

bool is_file(const fs::path& path) {
  const int attributes = attributes_of(path);
  // Anything that exists and is not a directory counts as a file.
  return attributes >= 0 && (attributes & kDirectory) == 0;
}

void file_exists(ScriptEngine&, ScriptInstance&, ScriptInstance&, int, RValue& result, Args args) {
  // A name holding a NUL reaches the empty path and gives 0.
  result.set_real(is_file(read_path(args[0].text())) ? 1 : 0);
}

void file_delete(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args args) {
  const std::string name = args[0].str();
  const WritePlace place = checked_place(engine, name, kSecureDelete + name);
  // Only kDone deletes; outcomes other than refusal do nothing and are not reported.
  if (place.outcome == WriteOutcome::kDone) place.folder->remove(place.entry);
}

// The places of both names of a move or copy; none after the report when
// secure mode refuses either (`refused`), or when either names no file.
std::optional<std::pair<WritePlace, WritePlace>> both_places(ScriptEngine& engine,
                                                             const std::string& from,
                                                             const std::string& to,
                                                             const std::string& refused) {
  // Both places are worked out before either is judged, so one message is reported even when both
  // names are refused.
  const bool secure = engine.settings.secure_mode;
  std::pair<WritePlace, WritePlace> places{place_for_writing(secure, from),
                                           place_for_writing(secure, to)};
  if (places.first.outcome == WriteOutcome::kRefused ||
      places.second.outcome == WriteOutcome::kRefused) {
    report(engine, refused);
    return std::nullopt;
  }
  // A name without a usable place stops the operation without a report.
  if (places.first.outcome != WriteOutcome::kDone || places.second.outcome != WriteOutcome::kDone) {
    return std::nullopt;
  }
  return places;
}

void file_rename(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args args) {
  const std::string from = args[0].str();
  const std::string to = args[1].str();
  // A move never replaces what is already there.
  if (const auto places = both_places(engine, from, to, kSecureRename + from + " into " + to)) {
    // The folder of the first place removes its entry and the second folder receives it under the
    // target entry.
    places->first.folder->move(places->first.entry, *places->second.folder, places->second.entry);
  }
}

void file_copy(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args args) {
  const std::string from = args[0].str();
  const std::string to = args[1].str();
  if (const auto places = both_places(engine, from, to, kSecureCopy + from + " to " + to)) {
    const WritePlace& target = places->second;
    // The copy reads from system_path(from); the first place only serves the secure-mode check.
    target.folder->copy_into(system_path(from), target.opened, target.last_link);
  }
}

void directory_exists(ScriptEngine&, ScriptInstance&, ScriptInstance&, int, RValue& result,
                      Args args) {
  std::error_code error;
  // A NUL in the name gives the empty path and so 0.
  result.set_real(fs::is_directory(read_path(args[0].text()), error) ? 1 : 0);
}

void directory_create(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                      Args args) {
  const std::string name = args[0].str();
  // Outside secure mode the path is created directly and its errors are ignored; a name with a NUL
  // creates nothing.
  if (!engine.settings.secure_mode) {
    // The missing folders on the way are made too.
    std::error_code ignored;
    if (!has_nul(name)) fs::create_directories(system_path(name), ignored);
    return;
  }
  // In secure mode the name goes through checked_place like the other writes, and a refusal is
  // reported.
  const WritePlace place = checked_place(engine, name, kSecureCreateDirectory + name);
  if (place.outcome == WriteOutcome::kDone) place.folder->make_directory(place.entry);
}

// "*" and "?" wildcards, ignoring case; one pass that returns to the last
// star, so no mask takes more than length × length steps.
bool wildcard_match(std::string_view name, std::string_view mask) {
  // n and m walk the name and the mask; star is the last '*' met and resume the name position it
  // matched up to. "abc.txt" against "*.t?t": the star first takes nothing, each mismatch at '.'
  // grows it by one character, and the rest matches from the name's dot.
  std::size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() &&
        (mask[m] == '?' || same_ignoring_case(mask.substr(m, 1), name.substr(n, 1)))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // Backtracking: the star takes one more character of the name and matching resumes just
      // after it.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// A mask ending in ".*" also finds names without an extension.
bool matches_mask(std::string_view name, std::string_view mask) {
  if (wildcard_match(name, mask)) return true;
  // The second try drops ".*": mask "*.*" finds "Makefile" as "*".
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
         wildcard_match(name, mask.substr(0, mask.size() - 2));
}

// The names a search finds, sorted as the game's own system lists them.
std::vector<std::string> search(const std::string& mask_text, int wanted) {
  const std::size_t cut = mask_text.find_last_of("\\/");
  const std::string folder_name = cut == std::string::npos ? "" : mask_text.substr(0, cut + 1);
  const std::string mask = mask_text.substr(cut == std::string::npos ? 0 : cut + 1);
  const fs::path folder = folder_name.empty() ? fs::path(".") : system_path(folder_name);
  // "." and ".." head the list and are filtered like the rest; as directories they survive only
  // when `wanted` includes kDirectory and the mask fits.
  std::vector<std::string> names = {".", ".."};
  std::error_code error;
  // Any error ends the listing quietly; in a missing folder even "." and ".." have no attributes
  // and are removed, so the result is empty.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // Only the entries after "." and ".." are sorted, in plain byte order, so "B" comes before "a".
  std::sort(names.begin() + 2, names.end());
  std::erase_if(names, [&](const std::string& name) {
    const int attributes = attributes_of(folder / name);
    // An entry is dropped when it is missing, when it has a hidden, system, volume or directory
    // bit that `wanted` lacks, or when the mask fails: with `wanted` 16 a ".git" directory is
    // still dropped for being hidden.
    return attributes < 0 || (attributes & kSearchedOnRequest & ~wanted) != 0 ||
           !matches_mask(name, mask);
  });
  return names;
}

void file_find_first(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                     Args args) {
  FileTables& state = tables(engine);
  // Each file_find_first replaces the previous list and restarts the cursor.
  state.found = search(args[0].str(), whole(args[1]));
  state.next_found = 0;
  // The first name is returned and the cursor moves to the second; an empty search gives "".
  result.set_text(state.found.empty() ? "" : state.found[state.next_found++]);
}

void file_find_next(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                    Args) {
  FileTables& state = tables(engine);
  // Past the last name every call gives "".
  if (state.next_found < state.found.size())
    result.set_text(state.found[state.next_found++]);
  else
    result.set_text("");
}

void file_find_close(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args) {
  // After this, file_find_next gives "" until the next file_find_first.
  tables(engine).found.clear();
  tables(engine).next_found = 0;
}

void file_attributes(ScriptEngine&, ScriptInstance&, ScriptInstance&, int, RValue& result,
                     Args args) {
  const int attributes = attributes_of(read_path(args[0].text()));
  // 1 when any of the asked bits is set, 0 when none, -1 for a missing entry: a directory asked
  // with 16 gives 1, with 1 gives 0 unless it is read-only.
  result.set_real(attributes < 0 ? -1 : (attributes & whole(args[1])) != 0 ? 1 : 0);
}

// --- File names ---

template <std::string (*split)(std::string_view)>
void name_part(ScriptEngine&, ScriptInstance&, ScriptInstance&, int, RValue& result, Args args) {
  // The template argument picks the name function; each filename_* registration below is a
  // separate instance.
  result.set_text(split(args[0].text()));
}

void filename_change_ext_function(ScriptEngine&, ScriptInstance&, ScriptInstance&, int,
                                  RValue& result, Args args) {
  // Both the name and the new extension come from the arguments as text.
  result.set_text(filename_change_ext(args[0].text(), args[1].text()));
}

// --- Programs and the system ---

// The arguments of a command line as the game's own system splits them:
// spaces between, double quotes around an argument with spaces.
std::vector<std::string> split_arguments(std::string_view text) {
  // Quotes toggle `quoted` and are dropped, so x"y z" gives one argument "xy z"; a pair of quotes
  // sets `any` and so yields an empty argument.
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false;
  bool any = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) arguments.push_back(std::move(current));
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) arguments.push_back(std::move(current));
  return arguments;
}

// A program in the working directory is run from there, anything else is
// looked up on the search path.
std::string program_path(const std::string& program) {
  const fs::path path = system_path(program);
  std::error_code error;
  // A name that is no regular file here is passed unchanged for the search path to resolve.
  if (!fs::is_regular_file(path, error)) return program;
  // A bare name gets "./" so the file in the working directory is started instead of a search-path
  // one: "tool" becomes "./tool".
  return path.has_parent_path() ? path.string() : "./" + path.string();
}

bool is_executable_file(const fs::path& path) {
  std::error_code error;
  // Only the owner's execute permission is tested.
  return fs::is_regular_file(path, error) &&
         (fs::status(path, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

void execute_program(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                     Args args) {
  const std::string program = args[0].str();
  // Secure mode refuses before anything is looked up or started.
  if (engine.settings.secure_mode) return report(engine, kSecureExecute + program);
  const auto started =
      platform::start_program(program_path(program), split_arguments(args[1].text()));
  if (!started) return report(engine, kCannotExecute + program);
  // A third argument of 0 or less returns at once; otherwise the program is polled every 50 ms
  // while the host processes its messages, and the call returns only when the program has ended.
  if (whole(args[2]) <= 0) return;
  while (!started->finished()) {
    engine.host().process_messages();
    platform::Clock::sleep(kProgramPollMicroseconds);
  }
}

// Programs are started, anything else (documents, folders, addresses) goes
// to the desktop's opener; neither is waited for.
void execute_shell(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                   Args args) {
  const std::string target = args[0].str();
  if (engine.settings.secure_mode) return report(engine, kSecureExecute + target);
  // An executable regular file is started with the split arguments; anything else goes to
  // open_with_desktop under the name as given, without the arguments.
  const bool started = is_executable_file(system_path(target))
                           ? platform::start_program(program_path(target),
                                                     split_arguments(args[1].text())) != nullptr
                           : platform::open_with_desktop(target);
  if (!started) report(engine, kCannotExecute + target);
}

void parameter_count(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                     Args) {
  const std::size_t count = engine.settings.command_line.size();
  // The first command-line entry is not counted, though parameter_string(0) still returns it: {
  // "game", "-x" } gives 1.
  result.set_real(count > 0 ? static_cast<double>(count - 1) : 0);
}

void parameter_string(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue& result,
                      Args args) {
  const std::vector<std::string>& line = engine.settings.command_line;
  const int index = whole(args[0]);
  // Indices outside the line give "".
  result.set_text(index >= 0 && static_cast<std::size_t>(index) < line.size() ? line[index] : "");
}

void environment_get_variable(ScriptEngine&, ScriptInstance&, ScriptInstance&, int, RValue& result,
                              Args args) {
  // An unset variable gives "".
  const char* value = std::getenv(args[0].str().c_str());
  result.set_text(value ? value : "");
}

// The one tree of this system stands in for the working directory's drive,
// which games know as C; every other drive letter names no drive.
template <bool free>
void disk_space(ScriptEngine&, ScriptInstance&, ScriptInstance&, int argument_count, RValue& result,
                Args args) {
  result.set_real(-1);
  // No argument, or an empty one, means the working directory's drive.
  const std::string_view drive = argument_count > 0 ? args[0].text() : std::string_view();
  // Only the first character counts: "c", "C:" and "Cat" all pass, "D:" gives -1.
  if (!drive.empty() && std::toupper(static_cast<unsigned char>(drive[0])) != 'C') return;
  std::error_code error;
  // The filesystem holding the working directory; disk_free reports space available to this
  // process, disk_size its whole capacity, and an error leaves -1.
  const fs::space_info space = fs::space(fs::current_path(error), error);
  if (!error) result.set_real(static_cast<double>(free ? space.available : space.capacity));
}

}  // namespace

void register_file_functions(FunctionRegistry& functions) {
  FunctionRegistry& f = functions;
  // The number after each function matches how many arguments it reads from args; the disk pair,
  // which check argument_count themselves, take kAnyArgumentCount.
  f.add("file_bin_open", &file_bin_open, 2);
  f.add("file_bin_rewrite", &file_bin_rewrite, 1);
  f.add("file_bin_close", &file_bin_close, 1);
  f.add("file_bin_size", &file_bin_size, 1);
  f.add("file_bin_position", &file_bin_position, 1);
  f.add("file_bin_seek", &file_bin_seek, 2);
  f.add("file_bin_read_byte", &file_bin_read_byte, 1);
  f.add("file_bin_write_byte", &file_bin_write_byte, 2);
  f.add("file_text_open_read", &file_text_open_read, 1);
  // file_open_write and file_text_open_write instantiate with false to replace the contents and
  // with true to append.
  f.add("file_text_open_write", &file_text_open_write<false>, 1);
  f.add("file_text_open_append", &file_text_open_write<true>, 1);
  f.add("file_text_close", &file_text_close, 1);
  // The handle versions instantiate legacy false and read slot from their argument; the
  // file_read_* ones below use true and slot 0.
  f.add("file_text_read_string", &text_read_string<false>, 1);
  f.add("file_text_read_real", &text_read_real<false>, 1);
  f.add("file_text_readln", &text_readln<false>, 1);
  f.add("file_text_eof", &text_eof<false>, 1);
  f.add("file_text_eoln", &text_eoln<false>, 1);
  f.add("file_text_write_string", &file_text_write_string, 2);
  f.add("file_text_write_real", &file_text_write_real, 2);
  f.add("file_text_writeln", &file_text_writeln, 1);
  f.add("file_open_read", &file_open_read, 1);
  f.add("file_open_write", &file_open_write<false>, 1);
  f.add("file_open_append", &file_open_write<true>, 1);
  f.add("file_close", &file_close, 0);
  f.add("file_read_string", &text_read_string<true>, 0);
  f.add("file_read_real", &text_read_real<true>, 0);
  f.add("file_readln", &text_readln<true>, 0);
  f.add("file_eof", &text_eof<true>, 0);
  f.add("file_eoln", &text_eoln<true>, 0);
  f.add("file_write_string", &file_write_string, 1);
  f.add("file_write_real", &file_write_real, 1);
  f.add("file_writeln", &file_writeln, 0);
  f.add("file_exists", &file_exists, 1);
  f.add("file_delete", &file_delete, 1);
  f.add("file_rename", &file_rename, 2);
  f.add("file_copy", &file_copy, 2);
  f.add("directory_exists", &directory_exists, 1);
  f.add("directory_create", &directory_create, 1);
  f.add("file_find_first", &file_find_first, 2);
  f.add("file_find_next", &file_find_next, 0);
  f.add("file_find_close", &file_find_close, 0);
  f.add("file_attributes", &file_attributes, 2);
  f.add("filename_name", &name_part<&filename_name>, 1);
  f.add("filename_path", &name_part<&filename_path>, 1);
  f.add("filename_dir", &name_part<&filename_dir>, 1);
  f.add("filename_drive", &name_part<&filename_drive>, 1);
  f.add("filename_ext", &name_part<&filename_ext>, 1);
  f.add("filename_change_ext", &filename_change_ext_function, 2);
  f.add("execute_program", &execute_program, 3);
  f.add("execute_shell", &execute_shell, 2);
  f.add("parameter_count", &parameter_count, 0);
  f.add("parameter_string", &parameter_string, 1);
  f.add("environment_get_variable", &environment_get_variable, 1);
  f.add("disk_free", &disk_space<true>, kAnyArgumentCount);
  f.add("disk_size", &disk_space<false>, kAnyArgumentCount);
}

}  // namespace kestrel
