/*
 * Checks how script errors become text and how reports reach the engine, the host and the log.
 * format_code_error is tested on its own. The Reports fixture runs each test inside a fresh
 * temporary folder set as the working directory, so the game_errors.log that reporting writes is
 * read back and removed with that folder. The report tests set the engine's action context first,
 * because that context chooses the heading a report gets. They then check the log, the last error
 * kept, and when the engine turns to aborting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "script/Code_Error.h"
#include "script_fixture.h"

namespace kestrel {
namespace {

TEST(CodeErrorText, ProgramErrorsShowTheLineAndACaret) {
  EXPECT_EQ(format_code_error("x = #", true, 1, "Unexpected symbol."),
            "Error in code at line 1:\r   x = #\r  ^\rat position 1: Unexpected symbol.");
  // With CR LF line ends the LF counts as a column of the next line.
  EXPECT_EQ(format_code_error("a = 1\r\nb", true, 8, "M"),
            "Error in code at line 2:\r   \nb\r   ^\rat position 2: M");
  // A lone LF ends a line too; positions beyond the text are clamped.
  EXPECT_EQ(format_code_error("a\nbc", true, 99, "M"),
            "Error in code at line 2:\r   bc\r   ^\rat position 2: M");
  EXPECT_EQ(format_code_error("", true, 0, "M"),
            "Error in code at line 1:\r   \r ^\rat position 0: M");
}

// An expression error shows the whole text with no line or caret, and its position is the raw one
// that was passed in.
TEST(CodeErrorText, ExpressionErrorsShowTheWholeText) {
  EXPECT_EQ(format_code_error("1 / 0", false, 5, "Division by 0."),
            "Error in expression:1 / 0\r position 5: Division by 0.");
}

class Reports : public ScriptFixture {
 protected:
  // Each test gets its own folder, named by the run's random seed and the test name. The working
  // directory moves into it because the log is written by a relative name. Error logging is turned
  // on so that every report also reaches the file.
  Reports() {
    original_ = std::filesystem::current_path();
    folder_ =
        std::filesystem::temp_directory_path() /
        ("kestrel_reports_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    engine.settings.errors.log_errors = true;
    // With these values the heading reads "action number 2 of <Unknown Event> for object obj_a",
    // as the tests below expect.
    engine.action = ActionContext{0, 3, 0, 1};
  }
  // The working directory must be restored before the folder is removed, or the later remove_all
  // would delete the directory the process stands in.
  ~Reports() override {
    std::filesystem::current_path(original_);
    std::filesystem::remove_all(folder_);
  }
  // The log is read in binary mode so that its CR LF pairs come back unchanged for the exact
  // comparisons.
  std::string log() const {
    std::ifstream file(folder_ / "game_errors.log", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::filesystem::path original_;
  std::filesystem::path folder_;
};

// A log left behind by an earlier run is replaced by the first report, and later reports add to
// the file. Each entry is followed by three CR LF pairs. A non-fatal report records the error but
// does not set aborting.
TEST_F(Reports, TheFirstReportStartsTheLogAndLaterOnesAppend) {
  {
    // The stream is scoped so that the file is closed and flushed before the engine opens it.
    std::ofstream stale(folder_ / "game_errors.log");
    stale << "from the previous run";
  }
  report_error(engine, "one", false);
  report_error(engine, "two", false);
  EXPECT_EQ(log(), "one\r\n\r\n\r\ntwo\r\n\r\n\r\n");
  EXPECT_TRUE(engine.errors.error_occurred);
  EXPECT_EQ(engine.errors.error_last, "two");
  EXPECT_FALSE(engine.errors.aborting);
}

// The heading depends on the action context. Fatal reports begin "FATAL ERROR", and once aborting
// is set, later reports change neither the last error nor the log.
TEST_F(Reports, ActionErrorsCarryTheEventContext) {
  report_action_error(engine, "boom", false);
  EXPECT_EQ(engine.errors.error_last,
            "ERROR in\r\naction number 2\r\nof <Unknown Event>\r\nfor object obj_a:\r\n\r\nboom");
  engine.action = ActionContext{0, 0, 0, 0};
  report_action_error(engine, "again", true);
  EXPECT_EQ(
      engine.errors.error_last,
      "FATAL ERROR in\r\naction number 1\r\nof Create Event\r\nfor object obj_a:\r\n\r\nagain");
  EXPECT_TRUE(engine.errors.aborting);
  report_error(engine, "after the end", false);  // dropped once the game is ending
  EXPECT_EQ(engine.errors.error_last.find("after"), std::string::npos);
  EXPECT_EQ(log().find("after"), std::string::npos);
}

// For a time line, the heading names the step from the context's third value (30 here) in place of
// the event, and an unnamed time line shows as <undefined>.
TEST_F(Reports, TimeLineMomentsNameTheStep) {
  engine.action = ActionContext{4, kTimeLineEvent, 30, 0};
  report_action_error(engine, "late", false);
  EXPECT_EQ(
      engine.errors.error_last,
      "ERROR in\r\naction number 1\r\nat time step 30\r\nof time line <undefined>:\r\n\r\nlate");
}

// With abort_on_all_errors set, even a report passed as non-fatal leaves the engine aborting.
TEST_F(Reports, AbortOnAllErrorsMakesEveryReportFatal) {
  engine.settings.errors.abort_on_all_errors = true;
  report_error(engine, "minor", false);
  EXPECT_TRUE(engine.errors.aborting);
}

// A host whose player presses Abort, or Ignore.
class AnsweringHost : public StandInWorld {
 public:
  explicit AnsweringHost(bool ignore) : ignore_(ignore) {}
  // Returning true continues the game. It does so only when the host ignores and the error is not
  // fatal, so a fatal error always ends the game.
  bool show_error(std::string_view, bool fatal) override {
    ++shown;
    return ignore_ && !fatal;
  }
  void end_game() override { ended = true; }
  int shown = 0;
  bool ended = false;

 private:
  bool ignore_;
};

// Each answer runs on a fresh engine so that the aborting state from the first pass cannot reach
// the second. Showing happens once in both passes, but only the Abort answer ends the game and
// sets aborting.
TEST_F(Reports, AShownErrorEndsTheGameUnlessIgnored) {
  for (const bool ignore : {true, false}) {
    ScriptEngine fresh;
    AnsweringHost host(ignore);
    fresh.set_host(&host);
    report_error(fresh, "shown", false);
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(host.ended, !ignore);
    EXPECT_EQ(fresh.errors.aborting, !ignore);
  }
}

// A name the game gave that runs to megabytes is echoed by its start and
// end; every other line of the report stays whole.
TEST_F(Reports, LongLinesAreShortenedToTheirStartAndEnd) {
  // This line runs to ten million characters, far beyond kLongestReportLine.
  const std::string name = "start" + std::string(10'000'000, 'x') + "end.sav";
  report_error(engine, "Failed to save game to file " + name + "\r\nsecond line", false);
  const std::string& shown = engine.errors.error_last;
  // The 20 characters of slack leave room for the " ... " marker and the short second line.
  EXPECT_LE(shown.size(), kLongestReportLine + 20);
  EXPECT_EQ(shown.rfind("Failed to save game to file startxxx", 0), 0u);
  EXPECT_NE(shown.find("xxx ... xxx"), std::string::npos);
  EXPECT_TRUE(shown.ends_with("xxxend.sav\r\nsecond line")) << shown.substr(shown.size() - 40);
  // The log holds the shortened text too, not the original megabytes.
  EXPECT_EQ(log(), shown + "\r\n\r\n\r\n");

  // A line exactly kLongestReportLine long is kept whole, and a lone CR also separates lines.
  const std::string longest(kLongestReportLine, 'y');
  report_error(engine, "a\r" + longest + "\rb", false);
  EXPECT_EQ(engine.errors.error_last, "a\r" + longest + "\rb") << "a line that fits is kept";
}

// Memory that runs out while code runs, in a built-in function or in the
// executor's own work (a variable that cannot be read), ends the game with
// one fatal report, and the engine is left as the code found it.
TEST_F(Reports, RunningOutOfMemoryEndsTheGameWithOneFatalReport) {
  // Both callbacks throw std::bad_alloc. One does so as a built-in function reached through a
  // script, the other as the reader of a built-in variable.
  const BuiltinFunction exhausting_function = [](ScriptEngine&, ScriptInstance&, ScriptInstance&,
                                                 int, RValue&,
                                                 const RValue*) { throw std::bad_alloc(); };
  const BuiltinGetter exhausting_read = [](ScriptEngine&, ScriptInstance&, std::int32_t,
                                           RValue&) -> bool { throw std::bad_alloc(); };
  // Each code runs on its own host and engine so that the count of shown errors and the end of the
  // game can be checked per path.
  for (const char* code : {"x = scr_deep(1)", "x = memory_left"}) {
    AnsweringHost host(false);
    host.add_object("obj_a");
    ScriptInstance& me = host.add_instance(0);
    ScriptEngine fresh(&host);
    fresh.settings.errors.log_errors = true;
    fresh.action = ActionContext{0, 3, 0, 1};
    fresh.functions.add("exhaust_memory", exhausting_function, 0);
    fresh.builtin_variables.add("memory_left", exhausting_read, nullptr);
    // The script holds a local variable and a call depth when the throw happens, which is why
    // nesting, call_depth and the calling code are checked to be back at their start.
    fresh.scripts.add("scr_deep", "var kept; kept = argument0; return kept + exhaust_memory()");
    ASSERT_TRUE(fresh.scripts.compile_all(fresh));
    CCode program(code, false);
    ASSERT_TRUE(program.compile(fresh)) << code;

    // Both paths must produce exactly one fatal report carrying kOutOfMemoryMessage under the
    // action heading.
    EXPECT_FALSE(execute_and_report(fresh, program, &me, &me, result));
    const std::string expected =
        "FATAL ERROR in\r\naction number 2\r\nof <Unknown Event>\r\nfor object obj_a:\r\n\r\n" +
        std::string(kOutOfMemoryMessage);
    EXPECT_EQ(fresh.errors.error_last, expected) << code;
    EXPECT_EQ(log(), expected + "\r\n\r\n\r\n") << code;
    EXPECT_EQ(host.shown, 1) << code;
    EXPECT_TRUE(host.ended) << code;
    EXPECT_EQ(fresh.nesting, 0) << code;
    EXPECT_EQ(fresh.call_depth, 0) << code;
    EXPECT_EQ(fresh.errors.calling.code, nullptr) << code;
  }
}

// A run-time error in the second line is reported once, with its line shown and with no error left
// pending. With CR LF line ends, the shown line begins with the LF.
TEST_F(Reports, ARunTimeErrorIsReportedOnceWithTheCodeLine) {
  CCode code("a = 1;\r\nb = c", false);
  ASSERT_TRUE(code.compile(engine));
  EXPECT_FALSE(execute_and_report(engine, code, self, self, result));
  EXPECT_FALSE(engine.errors.pending);
  EXPECT_EQ(log(),
            "ERROR in\r\naction number 2\r\nof <Unknown Event>\r\nfor object obj_a:\r\n\r\n"
            "Error in code at line 2:\r   \nb = c\r       ^\rat position 6: Unknown variable c"
            "\r\n\r\n\r\n");
}

// The second unexpected symbol does not overwrite the first. Both the message and the position in
// last_text belong to the first error.
TEST_F(ScriptFixture, OnlyTheFirstErrorOfACompileIsRecorded) {
  EXPECT_FALSE(run("x = #; y = @"));
  EXPECT_EQ(error(), "Unexpected symbol.");
  EXPECT_NE(engine.errors.last_text.find("position 5:"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
