#include "platform/folder_entries.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kestrel::platform {
namespace {

// More writers of one file at the same moment than this is not a game's doing.
constexpr int kTemporarySlots = 64;

std::string temporary_name(const std::string& entry, int slot) {
  return entry + ".kestrel-tmp" + std::to_string(slot);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Opens the first temporary of `entry` that no live writer holds, locked
// for as long as it stays open; -1 when there is none. The lock ends with
// the writer's process, so a temporary whose writer was killed is free again.
int take_temporary(int folder, const std::string& entry, std::string& name) {
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    name = temporary_name(entry, slot);
    const int descriptor = ::openat(folder, name.c_str(),
                                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      // Something that is not ours is in the way; the next name may be free.
      if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == EACCES) continue;
      return -1;
    }
    struct stat opened {};
    struct stat named {};
    // Between opening and locking, another writer may have renamed this
    // temporary over its file; only the one still under the name is ours. A
    // file with other names too is someone else's, wherever they are.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &opened) == 0 &&
        S_ISREG(opened.st_mode) && opened.st_nlink == 1 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(opened, named) && ::ftruncate(descriptor, 0) == 0) {
      return descriptor;
    }
    ::close(descriptor);
  }
  return -1;
}

int open_flags(WriteAccess access) {
  switch (access) {
    case WriteAccess::kReplaceContents:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case WriteAccess::kAppend:
      return O_WRONLY | O_CREAT | O_APPEND;
    case WriteAccess::kUpdate:
      break;
  }
  return O_RDWR | O_CREAT;
}

const char* stream_mode(WriteAccess access) {
  switch (access) {
    case WriteAccess::kReplaceContents:
      return "wb";
    case WriteAccess::kAppend:
      return "ab";
    case WriteAccess::kUpdate:
      break;
  }
  return "r+b";
}

}  // namespace

std::optional<OpenFolder> OpenFolder::open(const std::filesystem::path& path) {
  const char* name = path.empty() ? "." : path.c_str();
  const int descriptor = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  return OpenFolder(descriptor);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

OpenFolder::~OpenFolder() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

EntryKind OpenFolder::kind(const std::string& entry) const {
  struct stat status {};
  if (::fstatat(descriptor_, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::kMissing;
  }
  if (S_ISLNK(status.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(status.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(status.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

std::optional<std::string> OpenFolder::link_target(const std::string& entry) const {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlinkat(descriptor_, entry.c_str(), buffer, sizeof buffer);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool OpenFolder::is_this_folder(const std::filesystem::path& path) const {
  struct stat folder {};
  struct stat named {};
  return ::fstat(descriptor_, &folder) == 0 &&
         ::fstatat(descriptor_, path.c_str(), &named, 0) == 0 && same_file(folder, named);
}

std::FILE* OpenFolder::open_for_writing(const std::string& entry, WriteAccess access,
                                        LastLink link) const {
  int flags = open_flags(access) | O_CLOEXEC;
  if (link == LastLink::kRefuse) flags |= O_NOFOLLOW;
  // A pipe without a reader would block the game for good; it fails instead.
  const int descriptor = ::openat(descriptor_, entry.c_str(), flags | O_NONBLOCK, 0666);
  if (descriptor < 0) return nullptr;
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(descriptor, stream_mode(access));
  if (file == nullptr) ::close(descriptor);
  return file;
}

bool OpenFolder::replace(const std::string& entry, std::string_view bytes) const {
  std::string name;
  const int descriptor = take_temporary(descriptor_, entry, name);
  if (descriptor < 0) return false;
  const bool replaced = write_all(descriptor, bytes) &&
                        ::renameat(descriptor_, name.c_str(), descriptor_, entry.c_str()) == 0;
  if (!replaced) ::unlinkat(descriptor_, name.c_str(), 0);
  ::close(descriptor);
  return replaced;
}

bool OpenFolder::copy_into(const std::filesystem::path& source, const std::string& entry,
                           LastLink link) const {
  const int from = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return false;
  int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC;
  if (link == LastLink::kRefuse) flags |= O_NOFOLLOW;
  struct stat read_from {};
  struct stat written {};
  // Only a file is copied, and the entry is left alone otherwise.
  const int to = ::fstat(from, &read_from) == 0 && S_ISREG(read_from.st_mode)
                     ? ::openat(descriptor_, entry.c_str(), flags, read_from.st_mode & 07777)
                     : -1;
  // Emptying the entry before the copy would lose a file copied onto itself.
  bool copied = to >= 0 && ::fstat(to, &written) == 0 && !same_file(read_from, written) &&
                ::ftruncate(to, 0) == 0;
  char buffer[65536];
  while (copied) {
    const ssize_t count = ::read(from, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      copied = count == 0;
      break;
    }
    copied = write_all(to, {buffer, static_cast<std::size_t>(count)});
  }
  if (copied) ::fchmod(to, read_from.st_mode & 07777);
  if (to >= 0) ::close(to);
  ::close(from);
  return copied;
}

bool OpenFolder::make_directory(const std::string& entry) const {
  return ::mkdirat(descriptor_, entry.c_str(), 0777) == 0;
}

bool OpenFolder::move(const std::string& entry, const OpenFolder& to_folder,
                      const std::string& to) const {
  if (::renameat2(descriptor_, entry.c_str(), to_folder.descriptor_, to.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return true;
  }
  // Some file systems cannot promise not to replace; there a look first does.
  if (errno != EINVAL || to_folder.kind(to) != EntryKind::kMissing) return false;
  return ::renameat(descriptor_, entry.c_str(), to_folder.descriptor_, to.c_str()) == 0;
}

bool OpenFolder::remove(const std::string& entry) const {
  const EntryKind found = kind(entry);
  if (found == EntryKind::kMissing || found == EntryKind::kDirectory) return false;
  return ::unlinkat(descriptor_, entry.c_str(), 0) == 0;
}

bool empty_open_file(std::FILE* file) {
  return std::fflush(file) == 0 && ::ftruncate(::fileno(file), 0) == 0;
}

}  // namespace kestrel::platform
