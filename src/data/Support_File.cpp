/*
 * Creates a per-process temporary folder with a random name, and provides small file-reading and
 * atomic-writing helpers. ProcessPlaces gathers this process's real sources into a
 * TempDirectoryPlaces, and Create consumes that value, so other sources can be passed in instead.
 * Create picks a base from tempdir.txt or the environment, then the system temporary folder, then
 * the current folder. TempDirectory owns the folder: a move transfers the path and empties the
 * source, and Remove or destruction deletes the whole tree. WriteFileAtomically hands the
 * replacement itself to platform::OpenFolder.
 */
#include "data/Support_File.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "platform/folder_entries.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

int RandomNumberUpTo99999() {
  // Seeded once per process, and shared by both folder names and file names.
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 99999)(generator);
}

fs::path TryCreateUnder(const fs::path& base) {
  if (base.empty()) return {};
  std::error_code error;
  // A name that is taken is skipped. A failure to create a free name gives up on this base, so
  // Create moves on to the next base.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = base / ("qz_ttt_" + std::to_string(RandomNumberUpTo99999()));
    if (fs::exists(candidate, error)) continue;
    if (fs::create_directories(candidate, error)) return fs::absolute(candidate, error);
    return {};
  }
  return {};
}

}  // namespace

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  // Strips a trailing carriage return, so a file with CRLF line endings yields the same path.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // Reaching the end sets eof and fail, which is normal here; only a read error makes the result
  // empty.
  if (in.bad()) return std::nullopt;
  return bytes;
}

TempDirectoryPlaces TempDirectory::ProcessPlaces(const fs::path& executable_folder) {
  TempDirectoryPlaces places;
  places.executable_folder = executable_folder;
  places.environment = [](const char* name) { return std::getenv(name); };
  // On error these calls leave the path empty, and TryCreateUnder treats an empty path as no base.
  std::error_code error;
  places.system_temp = fs::temp_directory_path(error);
  places.current_folder = fs::current_path(error);
  return places;
}

TempDirectory TempDirectory::Create(const TempDirectoryPlaces& places) {
  fs::path first_base;
  std::error_code error;
  const fs::path tempdir_file = places.executable_folder / "tempdir.txt";
  // When tempdir.txt exists it wins over the environment, even if its first line is empty; in that
  // case the first base is skipped.
  if (!places.executable_folder.empty() && fs::exists(tempdir_file, error)) {
    first_base = ReadFirstLine(tempdir_file);
  } else {
    // The first variable that is set and non-empty is used.
    for (const char* variable : {"TMPDIR", "temp", "tmp"}) {
      const char* value = places.environment(variable);
      if (value != nullptr && *value != '\0') {
        first_base = value;
        break;
      }
    }
  }
  TempDirectory directory;
  for (const fs::path& base : {first_base, places.system_temp, places.current_folder}) {
    directory.path_ = TryCreateUnder(base);
    if (directory.created()) break;
  }
  return directory;
}

TempDirectory& TempDirectory::operator=(TempDirectory&& other) noexcept {
  if (this != &other) {
    // The current folder is deleted before the other's path is taken. The self-check above keeps a
    // self-move from deleting its own folder.
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

fs::path TempDirectory::UniqueTempFileName(std::string_view extension) const {
  std::error_code error;
  while (true) {
    // When no folder was created, `path_` is empty and this gives a bare relative file name.
    fs::path candidate =
        path_ / ("a" + std::to_string(RandomNumberUpTo99999()) + std::string(extension));
    if (!fs::exists(candidate, error)) return candidate;
  }
}

void TempDirectory::Remove() {
  if (path_.empty()) return;
  // remove_all does not follow links, so nothing outside the folder is touched.
  std::error_code error;
  fs::remove_all(path_, error);
  // Clearing the path makes a second Remove, and the destructor after it, do nothing.
  path_.clear();
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string& error) {
  const std::string entry = target.filename().string();
  // A NUL would cut the name the system sees short, to some other file.
  if (entry.empty() || target.native().find('\0') != std::string::npos) {
    error = "cannot write " + target.string() + ": not a file name";
    return false;
  }
  const std::optional<platform::OpenFolder> folder =
      platform::OpenFolder::open(target.parent_path());
  if (folder && folder->replace(entry, bytes)) return true;
  // The reason comes from errno as the failed open or replace left it.
  error = "cannot write " + target.string() + ": " + std::generic_category().message(errno);
  return false;
}

}  // namespace kestrel
