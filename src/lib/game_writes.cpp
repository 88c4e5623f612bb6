/*
 * Turns a name that game code writes to into a WritePlace, which is an opened folder plus the
 * entry names to act on, and then opens or replaces the file through that folder. Secure mode
 * accepts only a plain entry of the base folder and follows its symbolic links by hand, staying
 * inside that folder. Otherwise the name may hold folders and the system follows links itself.
 */
#include "lib/game_writes.h"

#include "lib/game_names.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;
using platform::OpenFolder;

// As many links as the system itself follows before it gives up.
constexpr int kMostLinksFollowed = 40;

bool is_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The entry of `folder` that opening `entry` ends at when links are followed
// only from one entry of the folder to another; none when one leads elsewhere.
std::optional<std::string> entry_reached(const OpenFolder& folder, std::string entry) {
  // At most kMostLinksFollowed links are followed; one more link after that refuses the name.
  for (int followed = 0; folder.kind(entry) == EntryKind::kLink; ++followed) {
    const std::optional<std::string> target = folder.link_target(entry);
    if (!target || followed == kMostLinksFollowed) return std::nullopt;
    const std::size_t slash = target->rfind('/');
    if (slash != std::string::npos) {
      // A target "/x" has the folder "/". Any folder part must name this same open folder, so a
      // link whose folder part is another folder is refused.
      const std::string where = slash == 0 ? "/" : target->substr(0, slash);
      if (!folder.is_this_folder(where)) return std::nullopt;
    }
    entry = target->substr(slash == std::string::npos ? 0 : slash + 1);
    if (!is_entry_name(entry)) return std::nullopt;
  }
  return entry;
}

WritePlace secure_place(std::string_view name, const fs::path& base) {
  WritePlace place;
  // Starts as kRefused so each early return below is a refusal.
  place.outcome = WriteOutcome::kRefused;
  if (has_folder_part(name)) return place;
  // Only the working folder's names are matched ignoring case.
  const std::string entry = base.empty() ? system_path(name).string() : std::string(name);
  if (!is_entry_name(entry)) return place;
  std::optional<OpenFolder> folder = OpenFolder::open(base);
  if (!folder) return place;
  std::optional<std::string> opened = entry_reached(*folder, entry);
  if (!opened) return place;
  return {WriteOutcome::kDone, std::move(folder),           entry,
          std::move(*opened),  platform::LastLink::kRefuse, base / entry};
}

WritePlace open_place(std::string_view name, const fs::path& base) {
  const fs::path path = base / system_path(name);
  const std::string entry = path.filename().string();
  WritePlace place;
  // A name ending in a separator or in ".." has no plain file name here and fails with the default
  // outcome, kFailed.
  if (!is_entry_name(entry)) return place;
  std::optional<OpenFolder> folder = OpenFolder::open(path.parent_path());
  if (!folder) return place;
  return {WriteOutcome::kDone, std::move(folder), entry, entry, platform::LastLink::kFollow, path};
}

}  // namespace

WritePlace place_for_writing(bool secure, std::string_view name, const fs::path& base) {
  if (name.find('\0') != std::string_view::npos) {
    WritePlace place;
    // Secure mode reports this as a refusal, open mode as an ordinary failure.
    place.outcome = secure ? WriteOutcome::kRefused : WriteOutcome::kFailed;
    return place;
  }
  return secure ? secure_place(name, base) : open_place(name, base);
}

std::FILE* open_for_writing(bool secure, std::string_view name, platform::WriteAccess access,
                            WriteOutcome& outcome) {
  const WritePlace place = place_for_writing(secure, name);
  outcome = place.outcome;
  if (outcome != WriteOutcome::kDone) return nullptr;
  std::FILE* file = place.folder->open_for_writing(place.opened, access, place.last_link);
  // An open that fails after the place was found is a failure, not a refusal.
  if (file == nullptr) outcome = WriteOutcome::kFailed;
  return file;
}

WriteOutcome replace_file(bool secure, std::string_view name, std::string_view bytes,
                          const fs::path& base) {
  const WritePlace place = place_for_writing(secure, name, base);
  if (place.outcome != WriteOutcome::kDone) return place.outcome;
  // Replaces place.entry, the name's own entry, so a link is replaced rather than written through.
  return place.folder->replace(place.entry, bytes) ? WriteOutcome::kDone : WriteOutcome::kFailed;
}

}  // namespace kestrel
