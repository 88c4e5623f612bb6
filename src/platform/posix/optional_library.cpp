/*
 * Opens an optional shared library with dlopen and looks up each listed function with dlsym.
 * Addresses are written to their targets only after every lookup has succeeded, so a failure
 * partway leaves all targets as they were. Each failure prints one line on standard error through
 * report_missing.
 */
#include "platform/optional_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kestrel::platform {

bool load_optional_library(std::string_view library, std::string_view consequence,
                           std::initializer_list<OptionalFunction> functions) {
  const std::string name(library);
  // Never closed: toolkits keep threads and registered types of their own.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    // dlerror may give null, so a fixed reason stands in for the missing text.
    report_missing(name, why != nullptr ? why : "not found", consequence);
    return false;
  }
  std::vector<void*> found;
  found.reserve(functions.size());
  for (const OptionalFunction& function : functions) {
    void* address = dlsym(handle, function.name);
    if (address == nullptr) {
      report_missing(name, std::string("it has no function ") + function.name, consequence);
      return false;
    }
    found.push_back(address);
  }
  auto address = found.begin();
  // The found addresses are in the same order as the list, so each target gets its own function's
  // address.
  for (const OptionalFunction& function : functions) *function.address = *address++;
  return true;
}

void report_missing(std::string_view what, std::string_view why, std::string_view consequence) {
  std::fprintf(stderr, "kestrel: cannot load %.*s (%.*s): %.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(why.size()), why.data(),
               static_cast<int>(consequence.size()), consequence.data());
}

}  // namespace kestrel::platform
