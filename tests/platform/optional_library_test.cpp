#include "platform/optional_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrel::platform {
namespace {

struct OptionalLibraryCase {
  const char* what;
  std::string library;
  const char* function;
  bool loads;
  // What the one line on standard error says between the library's name and
  // the consequence; empty when nothing is said.
  std::string said;
};

std::string not_a_library() {
  const auto path = std::filesystem::temp_directory_path() / "kestrel-not-a-library.so.1";
  // Longer than a library's header, so that it is read as one.
  std::ofstream(path) << std::string(256, 'x');
  return path.string();
}

TEST(OptionalLibrary, LoadsAllOrNothingAndSaysOnceWhatIsMissing) {
  const OptionalLibraryCase cases[] = {
      {"present", "libz.so.1", "zlibVersion", true, ""},
      {"missing", "libkestrel-no-such-library.so.1", "zlibVersion", false,
       "libkestrel-no-such-library.so.1: cannot open shared object file"},
      {"another version", "libz.so.1", "zlib_function_of_another_version", false,
       "it has no function zlib_function_of_another_version"},
      {"not a library", not_a_library(), "zlibVersion", false, "invalid ELF header"},
  };
  for (const OptionalLibraryCase& test : cases) {
    SCOPED_TRACE(test.what);
    void* version = nullptr;
    void* function = nullptr;
    testing::internal::CaptureStderr();
    const bool loaded =
        load_optional_library(test.library, "the game goes without it",
                              {{"zlibVersion", &version}, {test.function, &function}});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, test.loads);
    if (test.loads) {
      EXPECT_NE(version, nullptr);
      EXPECT_NE(function, nullptr);
      EXPECT_EQ(said, "");
      continue;
    }
    // A half-loaded table would call into a library of another version.
    EXPECT_EQ(version, nullptr);
    EXPECT_EQ(function, nullptr);
    const std::string start = "kestrel: cannot load " + test.library + " (";
    const std::string end = "): the game goes without it\n";
    ASSERT_GE(said.size(), start.size() + end.size()) << said;
    EXPECT_EQ(said.substr(0, start.size()), start);
    EXPECT_EQ(said.substr(said.size() - end.size()), end);
    EXPECT_NE(said.find(test.said), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line only: " << said;
  }
}

}  // namespace
}  // namespace kestrel::platform
