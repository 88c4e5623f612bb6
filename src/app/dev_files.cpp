#include "app/dev_files.h"

#include <filesystem>
#include <fstream>

namespace kestrel::app {

bool read_named_file(const std::string& path, std::string& text, std::string& reason) {
  // A folder opens like a file here and only fails when read.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    reason = "it is a folder, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  text.clear();
  // Unlike reading through stream iterators, a failed read here sets the
  // stream's state instead of throwing.
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (!in.eof() || in.bad()) {
    reason = "cannot read the file";
    return false;
  }
  return true;
}

}  // namespace kestrel::app
