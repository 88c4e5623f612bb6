#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder_entries.h"

namespace kestrel {

// How a write that game code asked for went. kRefused is secure mode's
// refusal, which the caller reports with its own message; kFailed is any
// other failure, a name that cannot name a file included.
enum class WriteOutcome { kDone, kRefused, kFailed };

// Where a name that game code writes to lands: an entry of an open folder.
//
// Secure mode keeps these writes among the working folder's own entries: the
// name has no folder part, and a symbolic link counts only when it leads to
// another entry of the same folder (one that leads out, or to a missing file
// out, is refused). The names are checked as they are opened, after the
// mapping that ignores case. A NUL inside a name would cut short the name the
// system sees, so such a name is refused in every mode.
struct WritePlace {
  WriteOutcome outcome = WriteOutcome::kFailed;  // kDone when the fields below are set
  std::optional<platform::OpenFolder> folder;
  // The name's own entry: what replacing, moving or removing acts on (a link
  // itself, never what it points to).
  std::string entry;
  // The entry that opening the name reaches, and whether the open may follow
  // a link from there (never in secure mode: the links were followed here).
  std::string opened;
  platform::LastLink last_link = platform::LastLink::kFollow;
  // The entry's path, as it is named from the working folder.
  std::filesystem::path path;
};

// `name` is relative to `base`; the working folder when base is empty.
WritePlace place_for_writing(bool secure, std::string_view name,
                             const std::filesystem::path& base = {});

// Opens the named file for writing; null with the outcome otherwise.
std::FILE* open_for_writing(bool secure, std::string_view name, platform::WriteAccess access,
                            WriteOutcome& outcome);

// Replaces the named file with the bytes through a temporary file, so a crash
// leaves the old file or the new one.
WriteOutcome replace_file(bool secure, std::string_view name, std::string_view bytes,
                          const std::filesystem::path& base = {});

}  // namespace kestrel
