#pragma once

#include <string>

namespace kestrel::app {

// The whole of a file named on the command line. False, with the reason,
// when there is none to read: a folder, a missing file, a read that failed.
bool read_named_file(const std::string& path, std::string& text, std::string& reason);

}  // namespace kestrel::app
