#pragma once

#include <initializer_list>
#include <string_view>

namespace kestrel::platform {

// A function of an optional library and where its address goes.
struct OptionalFunction {
  const char* name;
  void** address;
};

// Loads a library that a player's desktop may lack (system dialogs, web
// pages, videos, network play) and finds every function the backend calls.
// On failure, whether the library is missing, of another version or cannot
// be loaded, one line on standard error names it and what the game goes
// without ("kestrel: cannot load LIBRARY (why): CONSEQUENCE"), and the
// addresses are left as they were. The library stays loaded for the run.
bool load_optional_library(std::string_view library, std::string_view consequence,
                           std::initializer_list<OptionalFunction> functions);

// The line of a feature that is missing for another reason than a library
// (a sound font that is not installed), in the same form.
void report_missing(std::string_view what, std::string_view why, std::string_view consequence);

}  // namespace kestrel::platform
