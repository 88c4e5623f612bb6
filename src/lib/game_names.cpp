/*
 * Splits game-style names on backslashes and colons into file name, folder, drive and extension,
 * and maps a game's name onto the host file system. system_path walks the name part by part. It
 * keeps the parts that exist and replaces each missing one with the single entry of its folder
 * that matches it ignoring case, found through entry_ignoring_case and same_ignoring_case.
 */
#include "lib/game_names.h"

#include <algorithm>
#include <cctype>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

bool is_separator(char c) {
  return c == '\\' || c == ':';
}

std::size_t after_last_separator(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    // Returns the index just past the separator: "C:\a\b.txt" gives 5, and a name with no
    // separator gives 0.
    if (is_separator(name[i - 1])) return i;
  }
  return 0;
}

// The position of the extension's dot, or the name's length when it has none.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder, so "a.b\c" has no extension.
  if (dot == std::string_view::npos || dot < after_last_separator(name)) return name.size();
  return dot;
}

// The one entry of the folder whose name differs from `part` only in case;
// `part` itself when there is none or more than one.
fs::path entry_ignoring_case(const fs::path& folder, const fs::path& part) {
  std::error_code error;
  fs::path found;
  int matches = 0;
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  // The error code ends the loop on a failing folder read instead of throwing; the part then comes
  // back unchanged.
  for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    const fs::path entry = it->path().filename();
    if (same_ignoring_case(entry.native(), part.native())) {
      found = entry;
      ++matches;
    }
  }
  // Two entries differing only in case are ambiguous, so neither is chosen.
  return matches == 1 ? found : part;
}

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string filename_name(std::string_view name) {
  return std::string(name.substr(after_last_separator(name)));
}

std::string filename_path(std::string_view name) {
  return std::string(name.substr(0, after_last_separator(name)));
}

std::string filename_dir(std::string_view name) {
  std::string path = filename_path(name);
  // A root ("C:\", "\\") keeps its backslash.
  if (path.size() >= 2 && path.back() == '\\' && !is_separator(path[path.size() - 2])) {
    path.pop_back();
  }
  return path;
}

std::string filename_drive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return std::string(name.substr(0, 2));
  }
  if (name.substr(0, 2) == "\\\\") {
    // A UNC name "\\server\share\x" gives "\\server\share"; with no backslash after the server or
    // after the share, the whole name is returned.
    const std::size_t server_end = name.find('\\', 2);
    if (server_end == std::string_view::npos) return std::string(name);
    const std::size_t share_end = name.find('\\', server_end + 1);
    return std::string(name.substr(0, share_end));
  }
  return "";
}

std::string filename_ext(std::string_view name) {
  return std::string(name.substr(extension_start(name)));
}

std::string filename_change_ext(std::string_view name, std::string_view new_ext) {
  return std::string(name.substr(0, extension_start(name))) + std::string(new_ext);
}

bool has_folder_part(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos;
}

fs::path system_path(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  const fs::path exact(text);
  std::error_code error;
  // symlink_status does not follow the last link, so a dangling link counts as existing and is
  // returned as written.
  if (text.empty() || fs::symlink_status(exact, error).type() != fs::file_type::not_found) {
    return exact;
  }
  fs::path resolved;
  for (const fs::path& part : exact) {
    const fs::path next = resolved / part;
    if (part == "/" || part == "." || part == ".." ||
        fs::symlink_status(next, error).type() != fs::file_type::not_found) {
      resolved = next;
    } else {
      // Once a part is neither found nor matched, later parts are looked up under a folder that
      // does not exist, so they keep the game's case.
      resolved /= entry_ignoring_case(resolved, part);
    }
  }
  return resolved;
}

}  // namespace kestrel
