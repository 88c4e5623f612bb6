/*
 * Checks the reference pages against what the runner registers: each function, built-in variable,
 * constant and standard action, plus a sample of event names, must appear on its own page. The
 * pages kept in the reference folder must match the text the tables make now. Single entries must
 * say what a name is.
 */
#include "reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/Runner_Load.h"
#include "run/Runner.h"
#include "standard_actions.h"

namespace kestrel::tools {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which then
// fails the comparison with the made page.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name the runner registers has its entry, on the page of its kind.
TEST(ReferenceTest, EveryRegisteredNameHasAnEntry) {
  const auto pages = ReferencePages();
  // A name counts as listed when it appears between backticks on the page; pages.at throws if the
  // page itself is absent.
  const auto listed = [&pages](const std::string& page, const std::string& name) {
    return pages.at(page).find("`" + name + "`") != std::string::npos;
  };
  GameData game;
  Runner runner(game);
  const ScriptEngine& engine = runner.engine;
  for (std::int32_t i = 0; i < engine.functions.size(); ++i) {
    const std::string& name = engine.functions.at(i).name;
    EXPECT_TRUE(listed("functions.md", name)) << name;
    EXPECT_FALSE(ReferenceEntry(name).empty()) << name;
  }
  for (std::int32_t i = 0; i < engine.builtin_variables.size(); ++i)
    EXPECT_TRUE(listed("variables.md", engine.builtin_variables.at(i).name))
        << engine.builtin_variables.at(i).name;
  for (const auto& constant : engine.constants.entries())
    EXPECT_TRUE(listed("constants.md", constant.name)) << constant.name;
  for (const StandardAction* action : StandardActions())
    EXPECT_TRUE(listed("actions.md", action->function)) << action->function;
  for (const char* event : {"vk_left", "outside_room", "left_press", "begin", "user15"})
    EXPECT_TRUE(listed("events.md", event)) << event;
}

// The pages in docs/reference are the ones the tables make now; after a
// change of the tables, `kestrel-dev doc --write docs/reference` makes them
// again.
TEST(ReferenceTest, CheckedInPagesAreUpToDate) {
  for (const auto& [file, text] : ReferencePages())
    EXPECT_EQ(ReadText(std::filesystem::path(KESTREL_REFERENCE_FOLDER) / file), text) << file;
}

TEST(ReferenceTest, AnEntryTellsWhatANameIs) {
  // rfind starting at position 0 returns 0 only when the entry begins with the text, so this
  // checks how the entry opens.
  EXPECT_EQ(ReferenceEntry("instance_create").rfind("instance_create: built-in function", 0), 0u);
  EXPECT_NE(ReferenceEntry("action_create_object").find("arguments: object, x, y"),
            std::string::npos);
  EXPECT_NE(ReferenceEntry("c_red").find("= 255"), std::string::npos);
  EXPECT_TRUE(ReferenceEntry("no_such_name").empty());
}

}  // namespace
}  // namespace kestrel::tools
