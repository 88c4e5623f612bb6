/*
 * Builds the Markdown reference pages and single-name lookups for the script language's built-in
 * names. It reads the registries the runner fills, the standard action table and the event-kind
 * names. A single lazily built Registered value constructs a game and its runner and sorts the
 * runner's function registry into titled families, and every page and lookup reads that one shared
 * value. ReferencePages renders six pages keyed by file name. ReferenceEntry prints a plain-text
 * block for each category in which a name is found, and ReferenceNames lists function, variable,
 * constant and event-kind names in that order.
 */
#include "reference.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "event_numbers.h"
#include "project_format.h"
#include "run/Runner.h"
#include "run/functions/families.h"
#include "script/Function_Math.h"
#include "script/Script_Main.h"
#include "standard_actions.h"

namespace kestrel::tools {
namespace {

// One heading of the functions page: its family title and the entries under it. The entries are
// pointers into the registry of the static Registered runner, which lives for the rest of the
// program.
struct FunctionGroup {
  std::string title;
  std::vector<const FunctionEntry*> functions;
};

// A count equal to kAnyArgumentCount renders as a phrase; any other count prints as its digits, so
// 2 becomes "2".
std::string argument_count_text(int count) {
  return count == kAnyArgumentCount ? "any number up to 16" : std::to_string(count);
}

// An empty HTML anchor whose id is the raw name, so a page can link to an entry as #name; the name
// is inserted as it stands.
std::string anchor(std::string_view name) {
  return "<a id=\"" + std::string(name) + "\"></a>";
}

// Everything one game can use, registered as the runner does it.
struct Registered {
  // Declared before runner so that it is constructed first. The runner is built from it by
  // reference, and reordering these two members would hand the runner a game that is not yet
  // constructed.
  GameData game;
  Runner runner{game};
  // Families in page order. Once the constructor finishes, each group is nonempty and every
  // registered function sits in exactly one group.
  std::vector<FunctionGroup> groups;

  Registered() {
    // The engine's own functions come first, in the order it adds them;
    // each family's names are found by adding it to an empty registry.
    const auto names_of = [](void (*add)(FunctionRegistry&)) {
      // Each family is added to its own fresh registry, so size and at yield only that family's
      // names, in the order its add function registers them.
      FunctionRegistry alone;
      add(alone);
      std::vector<std::string> names;
      for (std::int32_t i = 0; i < alone.size(); ++i) names.push_back(alone.at(i).name);
      return names;
    };
    // Math and variable functions lead, followed by the families function_families returns, in its
    // order; this list fixes the order of the headings.
    std::vector<std::pair<std::string, std::vector<std::string>>> families = {
        {"Math and strings", names_of(&register_math_functions)},
        {"Variables", names_of(&register_variable_functions)}};
    for (const FunctionFamily& family : function_families())
      families.emplace_back(family.title, names_of(family.add));
    const FunctionRegistry& all = runner.engine.functions;
    // One flag per entry of the full registry, indexed like find and at, so a name listed by two
    // families is shown only under the first. For example, a function added by both the math
    // family and a later family appears only under "Math and strings".
    std::vector<bool> placed(static_cast<std::size_t>(all.size()));
    for (const auto& [title, names] : families) {
      FunctionGroup& group = groups.emplace_back();
      group.title = title;
      for (const std::string& name : names) {
        const std::int32_t index = all.find(name);
        // A family name that the full registry cannot find (find returns a negative index) is left
        // out, and so is an entry that is already placed.
        if (index < 0 || placed[static_cast<std::size_t>(index)]) continue;
        placed[static_cast<std::size_t>(index)] = true;
        group.functions.push_back(&all.at(index));
      }
    }
    // Whatever no family claims (scripts and code) still has its place.
    FunctionGroup& rest = groups.emplace_back();
    rest.title = "Scripts and code";
    for (std::int32_t i = 0; i < all.size(); ++i) {
      if (!placed[static_cast<std::size_t>(i)]) rest.functions.push_back(&all.at(i));
    }
    // Drops families that ended with no functions, so neither the contents list nor the index
    // counts show an empty heading.
    std::erase_if(groups, [](const FunctionGroup& g) { return g.functions.empty(); });
  }
};

// Built once, on the first call, as a function-local static whose initialization C++ runs exactly
// once, even across threads; every page and lookup shares it.
const Registered& registered() {
  static const Registered tables;
  return tables;
}

// Makes the link target for a heading. Letters and digits are kept in lower case, spaces and
// hyphens become hyphens, and anything else is dropped, so "Math and strings" gives
// "math-and-strings".
std::string title_anchor(std::string_view title) {
  std::string id;
  for (char c : title) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (c == ' ' || c == '-') {
      id += '-';
    }
  }
  return id;
}

std::string functions_page() {
  std::ostringstream out;
  out << "# Built-in functions\n\n"
      << "Every function a game's code can call, by family, with the number of arguments it "
         "takes. A call with another number of arguments is an error when the code is "
         "compiled.\n\n";
  // The contents list comes first, one link per family with its function count, then one table per
  // family in the same order.
  for (const FunctionGroup& group : registered().groups)
    out << "- [" << group.title << "](#" << title_anchor(group.title) << ") ("
        << group.functions.size() << ")\n";
  for (const FunctionGroup& group : registered().groups) {
    out << "\n## " << group.title << "\n\n| Function | Arguments |\n|---|---|\n";
    for (const FunctionEntry* function : group.functions)
      out << "| " << anchor(function->name) << "`" << function->name << "` | "
          << argument_count_text(function->argument_count) << " |\n";
  }
  return out.str();
}

// Joins the flags the action accepts with ", " in a fixed order, or returns empty when it takes
// none. action_if_empty, which allows all three, gives "relative, question (`not`), `apply_to`".
std::string action_flags(const StandardAction& action) {
  std::string flags;
  const auto add = [&flags](const char* flag) {
    flags += (flags.empty() ? "" : ", ") + std::string(flag);
  };
  if (action.relative_allowed) add("relative");
  if (action.question) add("question (`not`)");
  if (action.has_apply_to) add("`apply_to`");
  return flags;
}

std::string actions_page() {
  std::ostringstream out;
  out << "# Standard actions\n\n"
         "An object's event lists actions. A standard action is written in `object.json` by "
         "its function and the texts of its form, in this order:\n\n"
         "```json\n{\"function\": \"action_create_object\", \"arguments\": [\"obj_bullet\", "
         "\"0\", \"-16\"], \"relative\": true}\n```\n\n"
         "Each argument is an expression, except those marked text, which are taken as they "
         "stand unless they start with a quote. An argument named after a kind of resource "
         "takes that resource's name. The last column says which of `relative`, `not` and "
         "`apply_to` the action takes.\n\n"
         "| Action | Arguments | Takes |\n|---|---|---|\n";
  for (const StandardAction* action : StandardActions()) {
    std::string arguments;
    // Names and kind letters are matched by position: an 'e' argument is listed plain and any
    // other letter is marked as text. So action_draw_score, with kinds "ees", shows "x, y, caption
    // (text)".
    const std::vector<std::string> names = ArgumentNames(*action);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const char kind = action->argument_kinds[i];
      arguments += (i == 0 ? "" : ", ") + names[i] + (kind == 'e' ? "" : " (text)");
    }
    // Rows with no kind string have no names either, so the loop above adds nothing and this
    // placeholder fills the column.
    if (action->argument_kinds == nullptr) arguments = "(kept for old games; does nothing)";
    out << "| " << anchor(action->function) << "`" << action->function << "` | " << arguments
        << " | " << action_flags(*action) << " |\n";
  }
  return out.str();
}

std::string events_page() {
  // event_name is called on a non-const Runner, so the shared runner is reached through
  // const_cast.
  Runner& runner = const_cast<Runner&>(registered().runner);
  std::ostringstream out;
  out << "# Events\n\n"
         "An event in `object.json` is `{\"event\": KIND, \"number\": NUMBER, \"actions\": "
         "[...]}` or, shorter, `{KIND: NUMBER, \"actions\": [...]}`. The number may be written "
         "as the name below (or the `ev_` constant of the same name) or as the number. In code "
         "the kind is the constant `ev_KIND`.\n\n";
  // Kinds are listed in the order of kEventKindNames, and the N printed as "kind N" is the
  // position in that list.
  for (std::size_t kind = 0; kind < kEventKindNames.size(); ++kind) {
    const std::string name(kEventKindNames[kind]);
    out << "## " << anchor(name) << name << " (kind " << kind << ")\n\n";
    const std::vector<std::string> names = EventNumberNames(int(kind));
    // Collision and trigger numbers depend on each game's objects or trigger order, so these kinds
    // get a sentence instead of a table.
    if (name == "collision") {
      out << "The number is the other object, by name.\n\n";
      continue;
    }
    if (name == "trigger") {
      out << "The number is the trigger's index in `triggers/order.json`.\n\n";
      continue;
    }
    // A kind with no named numbers shows its range instead, printed as the names of its first and
    // last numbers. Alarm runs from 0 to 11, and any other such kind has only number 0.
    if (names.empty()) {
      const int last = name == "alarm" ? 11 : 0;
      out << "Numbers 0" << (last > 0 ? " to " + std::to_string(last) : std::string(" only"))
          << ": " << runner.event_name(int(kind), 0)
          << (last > 0 ? " … " + runner.event_name(int(kind), last) : "") << ".\n\n";
      continue;
    }
    out << "| Name | Number | Event |\n|---|---|---|\n";
    for (const std::string& number_name : names) {
      const int number = EventNumberOfName(int(kind), number_name);
      // A number with several names is listed once, under the name EventNumberName gives back for
      // it; other names that map to the same number are skipped.
      if (EventNumberName(int(kind), number) != number_name) continue;  // another name for it
      out << "| `" << number_name << "` | " << number << " | "
          << runner.event_name(int(kind), number) << " |\n";
    }
    out << "\n";
  }
  return out.str();
}

std::string variables_page() {
  const BuiltinVariables& variables = registered().runner.engine.builtin_variables;
  std::ostringstream out;
  out << "# Built-in variables\n\n"
         "Names that code reads and writes like variables, backed by the runner: those of an "
         "instance (`x`, `speed`, `alarm[0]`) and those of the game (`room`, `score`, "
         "`mouse_x`). Writing a read-only one is an error.\n\n"
         "| Variable | |\n|---|---|\n";
  // A variable with no setter is marked read-only; for the others the second cell is left empty.
  for (std::int32_t i = 0; i < variables.size(); ++i) {
    const BuiltinVariable& variable = variables.at(i);
    out << "| " << anchor(variable.name) << "`" << variable.name << "` | "
        << (variable.setter == nullptr ? "read-only" : "") << " |\n";
  }
  return out.str();
}

// Strings are quoted as they stand, without escaping. Numbers use 16 significant digits, so
// 16777215 prints in full instead of the default six-digit 1.67772e+07.
std::string constant_value(const RValue& value) {
  if (value.is_string()) return "\"" + std::string(value.text()) + "\"";
  std::ostringstream number;
  number.precision(16);
  number << value.real();
  return number.str();
}

std::string constants_page() {
  std::ostringstream out;
  out << "# Built-in constants\n\n"
         "Names that the compiler replaces by their values. A game's own constants (in "
         "`game.json`) and its resources' names work the same way.\n\n"
         "| Constant | Value |\n|---|---|\n";
  // Constants appear in the order entries() returns them.
  for (const auto& entry : registered().runner.engine.constants.entries())
    out << "| " << anchor(entry.name) << "`" << entry.name << "` | " << constant_value(entry.value)
        << " |\n";
  return out.str();
}

std::string index_page() {
  const Registered& tables = registered();
  std::size_t functions = 0;
  // The total sums the groups, so it counts each registered function once, matching the functions
  // page.
  for (const FunctionGroup& group : tables.groups) functions += group.functions.size();
  std::ostringstream out;
  out << "# Kestrel reference\n\n"
         "Made by `kestrel-dev doc --write docs/reference` from the tables the runner "
         "registers its names in; `kestrel-dev doc NAME` prints one entry.\n\n"
      << "- [The code language](language.md): values, operators, statements, `with`, arrays, "
         "scripts and arguments, what is true\n"
      << "- [Built-in functions](functions.md): " << functions << ", in " << tables.groups.size()
      << " families\n"
      << "- [Standard actions](actions.md): " << StandardActions().size()
      << ", with their arguments\n"
      << "- [Events](events.md): the " << kEventKindNames.size()
      << " kinds and their numbers by name\n"
      << "- [Built-in variables](variables.md): " << tables.runner.engine.builtin_variables.size()
      << "\n"
      << "- [Built-in constants](constants.md): " << tables.runner.engine.constants.entries().size()
      << "\n"
      << "- [The project folder](../project-format.md) and [input files](../input-file.md)\n";
  return out.str();
}

}  // namespace

// Each page is rendered on every call; the map orders the pages by file name, not by the order
// written here.
std::map<std::string, std::string> ReferencePages() {
  return {{"README.md", index_page()},        {"functions.md", functions_page()},
          {"actions.md", actions_page()},     {"events.md", events_page()},
          {"variables.md", variables_page()}, {"constants.md", constants_page()}};
}

std::string ReferenceEntry(std::string_view name) {
  const Registered& tables = registered();
  std::ostringstream out;
  // Every category is checked and every match appended, so one name can produce several blocks; a
  // name found nowhere yields an empty string.
  for (const FunctionGroup& group : tables.groups) {
    for (const FunctionEntry* function : group.functions) {
      if (function->name != name) continue;
      out << name << ": built-in function, " << group.title
          << "\n  arguments: " << argument_count_text(function->argument_count) << "\n";
    }
  }
  if (const StandardAction* action = FindStandardAction(name); action != nullptr) {
    // A null name list marks an action kept for old games and an empty list an action with no
    // arguments; otherwise the comma-separated names are printed as stored.
    out << name << ": standard action " << action->action_id << "\n  arguments: "
        << (action->argument_names == nullptr
                ? "(kept for old games)"
                : (*action->argument_names == '\0' ? "none" : action->argument_names))
        << "\n";
    if (const std::string flags = action_flags(*action); !flags.empty())
      out << "  takes: " << flags << "\n";
  }
  const BuiltinVariables& variables = tables.runner.engine.builtin_variables;
  if (const std::int32_t index = variables.index_of(name); index >= 0) {
    out << name << ": built-in variable"
        << (variables.at(index).setter == nullptr ? ", read-only" : "") << "\n";
  }
  if (const RValue* value = tables.runner.engine.constants.find(name); value != nullptr)
    out << name << ": built-in constant = " << constant_value(*value) << "\n";
  // A name matches an event kind only if it equals the kind name itself, the same text that
  // follows ev_ in the constant.
  for (std::size_t kind = 0; kind < kEventKindNames.size(); ++kind) {
    if (kEventKindNames[kind] == name)
      out << name << ": event kind " << kind << " (ev_" << name
          << "); see docs/reference/events.md\n";
  }
  return out.str();
}

// Function names come group by group, followed by variables, constants and event kinds; a name
// present in two categories appears twice.
std::vector<std::string> ReferenceNames() {
  const Registered& tables = registered();
  std::vector<std::string> names;
  for (const FunctionGroup& group : tables.groups) {
    for (const FunctionEntry* function : group.functions) names.push_back(function->name);
  }
  const BuiltinVariables& variables = tables.runner.engine.builtin_variables;
  for (std::int32_t i = 0; i < variables.size(); ++i) names.push_back(variables.at(i).name);
  for (const auto& entry : tables.runner.engine.constants.entries()) names.push_back(entry.name);
  for (std::string_view kind : kEventKindNames) names.emplace_back(kind);
  return names;
}

}  // namespace kestrel::tools
