#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel::platform {

// How a file is opened for writing. Every way creates a missing file.
enum class WriteAccess {
  kReplaceContents,  // write only, emptied first
  kAppend,           // write only, at the end
  kUpdate,           // read and write, contents kept, at the start
};

// Whether an entry that is a symbolic link is followed when it is opened.
enum class LastLink { kFollow, kRefuse };

enum class EntryKind { kMissing, kFile, kDirectory, kLink, kOther };

// A folder held open, so that its entries are reached through the folder
// itself and not through a path that could change under the caller. Entry
// names are single names of the folder (no "/" inside).
class OpenFolder {
 public:
  // Follows links on the way; none when it is not a folder that can be opened.
  static std::optional<OpenFolder> open(const std::filesystem::path& path);

  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  // The entry itself, a link not followed.
  EntryKind kind(const std::string& entry) const;
  // What a link entry points to, as written in the link; none for other entries.
  std::optional<std::string> link_target(const std::string& entry) const;
  // Whether `path` (relative to this folder, or absolute) is this very folder.
  bool is_this_folder(const std::filesystem::path& path) const;

  // Null when the entry cannot be opened; with kRefuse also when it is a
  // link, whether or not the link leads anywhere.
  std::FILE* open_for_writing(const std::string& entry, WriteAccess access, LastLink link) const;
  // Writes the bytes under a temporary name in this folder and renames that
  // over the entry, so a reader sees the old file or the new one and never
  // half of one; a link entry is replaced, not followed. A temporary left by a
  // writer that was killed is taken over by the next write of the same entry,
  // so they cannot pile up.
  bool replace(const std::string& entry, std::string_view bytes) const;
  // Copies the file at `source` (links followed, as reading does) into the
  // entry, with the source's permissions; false for a source that is the
  // entry's own file.
  bool copy_into(const std::filesystem::path& source, const std::string& entry,
                 LastLink link) const;
  bool make_directory(const std::string& entry) const;
  // Moves the entry (a link itself, not what it points to) into `to_folder`
  // under the name `to`; never replaces an entry that is there.
  bool move(const std::string& entry, const OpenFolder& to_folder, const std::string& to) const;
  // Removes a non-folder entry (a link itself, not what it points to).
  bool remove(const std::string& entry) const;

 private:
  explicit OpenFolder(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

// Cuts an open file to length 0; it stays open.
bool empty_open_file(std::FILE* file);

}  // namespace kestrel::platform
