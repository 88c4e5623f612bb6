#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::tools {

// The name a misspelling most likely meant: the one fewest letters away
// (added, removed, changed or two swapped), when it is close enough to be
// the same word; empty otherwise.
std::string ClosestName(std::string_view wrong, const std::vector<std::string>& names);

// "; did you mean \"NAME\"?" for the closest name, or nothing.
std::string DidYouMean(std::string_view wrong, const std::vector<std::string>& names);

}  // namespace kestrel::tools
