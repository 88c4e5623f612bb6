#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::tools {

// The names that a project may give the numbers of events, kind by kind:
// keys by their vk_ constants (and letters and digits as themselves), steps,
// mouse and other events by their ev_ constants with or without the prefix
// ("begin", "left_press", "outside_room", "user0").

// The number that `name` stands for in events of this kind; -1 for none.
int EventNumberOfName(int kind, std::string_view name);

// The name a project writes for the number; empty where it has none.
std::string EventNumberName(int kind, int number);

// Every name of the kind's numbers, for suggestions.
std::vector<std::string> EventNumberNames(int kind);

// Why no event of this kind has the number ("alarms are 0 to 11"); empty
// when one has.
std::string EventNumberFault(int kind, int number);

}  // namespace kestrel::tools
