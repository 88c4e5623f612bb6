/*
 * Implements the doc subcommand, which either prints the reference entry of one built-in name or
 * writes the whole reference as Markdown pages into a folder. When a folder is given it takes
 * precedence and any name is ignored. An unknown name is answered with the closest known names as
 * a suggestion.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/dev_options.h"
#include "closest_name.h"
#include "data/Support_File.h"
#include "reference.h"

namespace kestrel::app {

namespace {

// Either field may be empty; a non-empty folder wins over the name.
struct DocOptions {
  std::string name;
  std::string folder;
};

int run_doc(const DocOptions& options) {
  if (!options.folder.empty()) {
    // The folder also holds pages written by hand, which stay.
    std::error_code made;
    // A failure to create the folder is not checked here; it shows when the first page cannot be
    // written.
    std::filesystem::create_directories(options.folder, made);
    for (const auto& [file, text] : tools::ReferencePages()) {
      const std::filesystem::path path = std::filesystem::path(options.folder) / file;
      std::string error;
      // Each page is written atomically; the first failure stops the loop, and pages written
      // before it remain.
      if (!WriteFileAtomically(path, text, error)) {
        std::fprintf(stderr, "kestrel-dev doc: %s: %s\n", path.string().c_str(), error.c_str());
        return 1;
      }
    }
    return 0;
  }
  if (options.name.empty()) {
    std::fprintf(stderr,
                 "kestrel-dev doc: name a function, action, variable, constant or event "
                 "kind, or --write a folder\n");
    // Status 2 marks a wrong use of the command, as against 1 for a name that was looked up and
    // not found.
    return 2;
  }
  const std::string entry = tools::ReferenceEntry(options.name);
  // An empty entry means the name is not a built-in one.
  if (entry.empty()) {
    std::fprintf(stderr, "kestrel-dev doc: no built-in name is %s%s\n", options.name.c_str(),
                 tools::DidYouMean(options.name, tools::ReferenceNames()).c_str());
    return 1;
  }
  std::fputs(entry.c_str(), stdout);
  return 0;
}

}  // namespace

void add_doc_command(CLI::App& app, int& status) {
  auto options = std::make_shared<DocOptions>();
  auto* command = app.add_subcommand(
      "doc", "Print the reference entry of a built-in function, action, variable or constant");
  command->add_option("NAME", options->name, "The name to look up");
  command->add_option("--write", options->folder,
                      "FOLDER: write the whole reference there as Markdown pages");
  add_example(*command, "kestrel-dev doc instance_create");
  add_example(*command, "kestrel-dev doc --write docs/reference");
  command->callback([options, &status] { status = run_doc(*options); });
}

}  // namespace kestrel::app
