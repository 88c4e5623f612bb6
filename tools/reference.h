#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::tools {

// The reference of the script language's built-in names, made from the
// tables the runner registers them in, so that it lists exactly what a game
// can use: file name (in docs/reference/) → Markdown text. The page on the
// language itself is written by hand and only linked.
std::map<std::string, std::string> ReferencePages();

// The entry of one built-in function, standard action, variable, constant or
// event kind, as plain text; empty when nothing has that name.
std::string ReferenceEntry(std::string_view name);

// Every name that has an entry.
std::vector<std::string> ReferenceNames();

}  // namespace kestrel::tools
