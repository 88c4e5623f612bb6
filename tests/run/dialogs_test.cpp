/*
 * Tests the runner's dialog-related game functions: highscore storage and its text encoding,
 * file-filter parsing, message look setters, splash screens of pictures, text, video and web
 * pages, and where splash pictures and windows are placed. Most tests use the Dialogs fixture,
 * which points KESTREL_DATA_HOME at a folder of their own and builds a Runner that takes each
 * dialog's answer from a queue; with the queue empty the dialog falls back to a default and writes
 * a note on standard error, which the tests capture and compare. Game code runs as text through
 * run_game_code, and reported gives the report a statement leaves, empty when it leaves none.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/Runner_Load.h"
#include "game_code.h"
#include "graphics/image/BM32_PNG.h"
#include "lib/highscore_table.h"
#include "platform/web_page.h"
#include "run/Runner.h"
#include "run/run_dialogs.h"
#include "video_fixture.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

TEST(HighscoreEntry, EncodesTheScoreBytesThenTheNameAsLetterPairs) {
  const std::string text = encode_highscore_entry({"abc", 1000}, 0);
  // The encoded text is fixed, so any change to the encoding breaks this check.
  EXPECT_EQ(text, "OJAFADAEAFAGAHAIAJAKALAMANAOAPBAHCHEHG");
  const std::optional<HighscoreEntry> back = decode_highscore_entry(text, 0);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->name, "abc");
  EXPECT_EQ(back->score, 1000);

  // The second argument changes the text, and decoding needs the same value to recover the entry.
  const std::string other_game = encode_highscore_entry({"abc", 1000}, 77);
  EXPECT_NE(other_game, text);
  EXPECT_EQ(decode_highscore_entry(other_game, 77)->score, 1000);
  // The largest int score and a byte above ASCII both survive the round trip.
  EXPECT_EQ(decode_highscore_entry(encode_highscore_entry({"x\xe9", 2147483647}, 5), 5)->name,
            "x\xe9");
  // Text this short holds no entry, so decoding gives no value.
  EXPECT_FALSE(decode_highscore_entry("ABCD", 0).has_value());
}

TEST(FileFilter, PairsNamesWithTheirPatterns) {
  // Parts alternate name and patterns, split at '|', and patterns split at ';'; the trailing name
  // Odd has no patterns and is dropped, so three names give two filters.
  const std::vector<platform::FileFilter> filters =
      parse_file_filter("Text files|*.txt;*.log|All files|*.*|Odd");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "Text files");
  EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.txt", "*.log"}));
  EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.*"}));
  EXPECT_TRUE(parse_file_filter("").empty());
  // A name followed by an empty pattern part gives no filter either.
  EXPECT_TRUE(parse_file_filter("Nothing|").empty());
}

// Each test plays with a registry store of its own and answers its dialogs
// from a list, as an input file would.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the test so that tests run side by side never share a store.
    data_ = fs::temp_directory_path() /
            ("kestrel-dialogs-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(data_);
    // Makes the runner keep its registry store in that folder.
    setenv("KESTREL_DATA_HOME", data_.c_str(), 1);
    // The game id selects which highscore table the store holds.
    game_.game_id = 3100;
    make_runner();
  }
  void TearDown() override {
    // Released first so the runner lets go of its store before the folder goes.
    runner_.reset();
    fs::remove_all(data_);
  }
  void make_runner() {
    // Called again by tests to read the store afresh, as a new run of the game would.
    runner_ = std::make_unique<Runner>(game_);
    // With errors not shown, a failing statement leaves a report for reported to return.
    runner_->engine.settings.errors.show_errors = false;
    // Answers are used in the order queued; an empty queue returns no answer, so the dialog falls
    // back to its default.
    runner_->next_dialog_answer = [this]() -> std::optional<DialogAnswer> {
      if (answers_.empty()) return std::nullopt;
      DialogAnswer answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
  }
  void answer_text(std::string text) {
    answers_.push_back({DialogAnswer::Kind::Text, 0, std::move(text), "answer text"});
  }
  // The flag selects an expression that returns a value rather than statements.
  RValue eval(std::string_view expression) { return run_game_code(*runner_, expression, true); }
  void run(std::string_view statements) { run_game_code(*runner_, statements, false); }
  std::string reported(std::string_view statements) {
    return last_report_line(*runner_, statements);
  }
  // Builds "name score" for ranks 1 to 10, joined by commas, from the game's own getters.
  std::string table() {
    std::string lines;
    for (int rank = 1; rank <= 10; ++rank) {
      lines += eval("highscore_name(" + std::to_string(rank) + ")").str() + " " +
               std::to_string(
                   static_cast<int>(eval("highscore_value(" + std::to_string(rank) + ")").real())) +
               (rank < 10 ? "," : "");
    }
    return lines;
  }

  fs::path data_;
  GameData game_;
  std::unique_ptr<Runner> runner_;
  std::deque<DialogAnswer> answers_;
};

TEST_F(Dialogs, HighscoresInsertBelowEqualScoresAndStayWithTheirGame) {
  EXPECT_EQ(eval("highscore_name(1)").str(), "<nobody>");
  run("highscore_clear(); highscore_add('ann', 50); highscore_add('bob', 80);"
      "highscore_add('cat', 50); highscore_add('dan', -3)");
  // cat ties with ann but, added later, ranks below her, and dan's -3 never appears.
  EXPECT_EQ(table(),
            "bob 80,ann 50,cat 50,<nobody> 0,<nobody> 0,<nobody> 0,<nobody> 0,<nobody> 0,"
            "<nobody> 0,<nobody> 0");
  // A fresh runner reads the stored table back, so entries outlast the runner that added them.
  make_runner();
  EXPECT_EQ(eval("highscore_name(3)").str(), "cat");
  // Another game id sees a table of its own, still empty.
  game_.game_id = 3101;
  make_runner();
  EXPECT_EQ(eval("highscore_value(1)").real(), 0);

  run("highscore_clear(); for (i = 0; i < 10; i += 1) highscore_add('same', 7);"
      "highscore_add('late', 7)");
  EXPECT_EQ(eval("highscore_name(10)").str(), "same");
  // Rank 0 is outside the table and reads as the empty row.
  EXPECT_EQ(eval("highscore_name(0)").str(), "<nobody>");
}

// A game killed at any moment of adding scores leaves a whole table. Each add
// beats the best score, so the table read back holds ten consecutive scores
// under their own names: an entry at two ranks or a lost add breaks the run.
TEST_F(Dialogs, AGameKilledWhileAddingScoresLeavesAWholeTable) {
  constexpr int kKills = 12;
  run("highscore_clear()");
  int best = 0;
  for (int round = 0; round < kKills; ++round) {
    // The child opens the store afresh rather than sharing this one's handle.
    runner_.reset();
    // Each round the child adds scores that beat the best, and the parent kills it at some moment.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Runner runner(game_);
      // Starts one above the best score read, so every add becomes rank 1 with its score as its
      // name.
      run_game_code(runner,
                    "for (i = highscore_value(1) + 1; true; i += 1) highscore_add(string(i), i)",
                    false);
      _exit(0);
    }
    // The parent's own runner watches the store for the child's first add.
    make_runner();
    // Once the child is adding, at a different moment each round.
    for (int wait = 0; wait < 2000 && eval("highscore_value(1)").real() <= best; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // 7 × round % 40 ms varies the moment: 0, 7 and 14 ms in the first rounds, 2 ms in round 6.
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * round % 40));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    // A fresh runner reads what the killed child last left in the store.
    make_runner();
    const int top = static_cast<int>(eval("highscore_value(1)").real());
    EXPECT_GT(top, best) << "the child added nothing before it was killed";
    best = top;
    std::string expected;
    for (int rank = 1; rank <= 10; ++rank) {
      // With top 3 the rows read 3 3, 2 2, 1 1, then <nobody> 0 for the rest.
      const int score = std::max(top - rank + 1, 0);
      expected += (score > 0 ? std::to_string(score) : "<nobody>") + " " + std::to_string(score) +
                  (rank < 10 ? "," : "");
    }
    // Stops at the first broken round, as later rounds build on its best.
    ASSERT_EQ(table(), expected) << "round " << round;
  }
}

TEST_F(Dialogs, HighscoreShowTakesTheTypedNameAndAddCurrentPrompts) {
  run("highscore_clear(); highscore_add('ann', 50)");
  // The typed name answers the prompt that highscore_show opens for a score good enough to enter.
  answer_text("Zoe");
  run("highscore_show(60)");
  EXPECT_EQ(eval("highscore_name(1)").str(), "Zoe");
  EXPECT_EQ(eval("highscore_value(1)").real(), 60);

  answer_text("Max");
  // The score variable supplies 55, which ranks between Zoe's 60 and ann's 50.
  run("score = 55; highscore_add_current()");
  EXPECT_EQ(eval("highscore_name(2)").str(), "Max");
  EXPECT_EQ(eval("highscore_name(3)").str(), "ann");

  // No answer: the prompt's preset name.
  testing::internal::CaptureStderr();
  run("score = 1; highscore_add_current()");
  const std::string note = testing::internal::GetCapturedStderr();
  EXPECT_EQ(eval("highscore_name(4)").str(), "player");
  // With no answer the prompt takes its default button and preset text, and the note quotes only
  // the start of the message.
  EXPECT_EQ(note,
            "No answer for the dialog \"You reached a place in the highscore table....\": it "
            "takes button 2 (\"OK\") with the text \"player\".\n");
}

TEST_F(Dialogs, LookSettersReportMissingResourcesAndRoundAlpha) {
  EXPECT_EQ(reported("message_background(3)"), "Trying to set a non-existing message background");
  EXPECT_EQ(reported("message_button(-1)"), "Trying to set a non-existing message button");
  // Half of 255 is 127.5, stored as 128.
  run("message_alpha(0.5)");
  EXPECT_EQ(runner_->message_look.alpha, 128);
  // Values above 1 give full opacity, 255.
  run("message_alpha(7)");
  EXPECT_EQ(runner_->message_look.alpha, 255);
  // An empty font name falls back to Arial, while colour and style are kept as given.
  run("message_text_font('', -1, 255, 3)");
  EXPECT_EQ(runner_->message_look.text_font.name, "Arial");
  EXPECT_EQ(runner_->message_look.text_font.colour, 255);
  EXPECT_EQ(runner_->message_look.text_font.style, 3);
}

TEST_F(Dialogs, MessageTextsFollowTheirValue) {
  // The single Cancel is used by the first message, so only the next two leave notes.
  answers_.push_back({DialogAnswer::Kind::Cancel, 0, "", "answer cancel"});
  testing::internal::CaptureStderr();
  run("show_message(3); show_message(2.5); show_message('a#b\\\\#c')");
  const std::string notes = testing::internal::GetCapturedStderr();
  // The real 2.5 shows as 2.50, and the note quotes only the start of the third message.
  EXPECT_EQ(notes,
            "No answer for the dialog \"2.50\": it takes button 2 (\"OK\").\n"
            "No answer for the dialog \"a...\": it takes button 2 (\"OK\").\n");
}

TEST(SplashPicture, FitsTheAreaOrTakesTheFactorAndIsCentred) {
  const struct {
    int picture_width, picture_height;
    double scale;
    DialogRectangle expected;
  } cases[] = {{320, 240, -1, {0, 0, 640, 480}},
               {320, 240, 0.5, {240, 180, 160, 120}},
               {100, 400, 0, {260, 0, 120, 480}},
               {0, 10, -1, {0, 0, 0, 0}}};
  // In 640 × 480: scale -1 stretches 320 × 240 to fill it; 0.5 gives 160 × 120 at ((640 − 160) /
  // 2, (480 − 120) / 2) = (240, 180); scale 0 fits 100 × 400 to height 480 as 120 wide at x 260; a
  // zero width gives an empty place.
  for (const auto& c : cases) {
    const DialogRectangle place =
        splash_picture_place(640, 480, c.picture_width, c.picture_height, c.scale);
    EXPECT_EQ(place.x, c.expected.x);
    EXPECT_EQ(place.y, c.expected.y);
    EXPECT_EQ(place.width, c.expected.width);
    EXPECT_EQ(place.height, c.expected.height);
  }
}

// One run's splash windows in turn on a 1024 x 768 screen: each negative
// position coordinate keeps where the window last was.
TEST(SplashWindow, KeepsEachCoordinateThePositionLeavesNegative) {
  const struct {
    const char* name;
    int x, y;
    bool full_screen;
    int width, height;
    DialogRectangle expected;
  } shows[] = {
      {"the first is centred", -1, -1, false, 640, 480, {192, 144, 640, 480}},
      {"y alone moves only the top", -1, 100, false, 640, 480, {192, 100, 640, 480}},
      {"a new size keeps the place", -1, -1, false, 320, 200, {192, 100, 320, 200}},
      {"x alone moves only the left", 10, -1, false, 320, 200, {10, 100, 320, 200}},
      {"full screen covers the screen", 50, 60, true, 320, 200, {0, 0, 1024, 768}},
      {"after full screen its corner stays", -1, 70, false, 320, 200, {0, 70, 320, 200}},
  };
  // Both carry over from show to show, so the cases depend on their order: the first is centred at
  // ((1024 − 640) / 2, (768 − 480) / 2) = (192, 144).
  SplashSettings settings;
  SplashWindowPlace kept;
  for (const auto& show : shows) {
    SCOPED_TRACE(show.name);
    settings.x = show.x;
    settings.y = show.y;
    settings.full_screen = show.full_screen;
    const DialogRectangle place =
        place_splash_window(settings, kept, show.width, show.height, 1024, 768);
    EXPECT_EQ(place.x, show.expected.x);
    EXPECT_EQ(place.y, show.expected.y);
    EXPECT_EQ(place.width, show.expected.width);
    EXPECT_EQ(place.height, show.expected.height);
  }
}

TEST_F(Dialogs, SplashScreensReportTheirFilesAndCloseWithoutAPlayer) {
  const fs::path picture = data_ / "picture.png";
  const fs::path damaged = data_ / "damaged.png";
  const fs::path text = data_ / "notes.txt";
  fs::create_directories(data_);
  // Twelve opaque red pixels fill the 4 × 3 picture.
  const std::vector<std::uint32_t> red(12, 0xFFFF0000);
  const std::vector<std::uint8_t> png = EncodePng(4, 3, red, false);
  std::ofstream(picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::ofstream(damaged) << "not a picture";
  std::ofstream(text) << "Plain text, not rich text.";

  // Missing files and unreadable pictures are reported, and the damaged case keeps the reader's
  // reason after the colon.
  EXPECT_EQ(reported("splash_show_image('missing.png', 0)"), "Image file not found.");
  EXPECT_EQ(reported("splash_show_text('missing.txt', 0)"), "Text file not found.");
  EXPECT_TRUE(reported("splash_show_image('" + damaged.string() + "', 0)")
                  .starts_with("Cannot read the image file " + damaged.string() + ": "));

  testing::internal::CaptureStderr();
  // With no answer queued, the picture shown for 100 closes by itself as if Escape were pressed,
  // leaving the one note.
  EXPECT_EQ(reported("splash_show_image('" + picture.string() + "', 100)"), "");
  // This Cancel is for the text splash, so the picture's note stays the only one.
  answers_.push_back({DialogAnswer::Kind::Cancel, 0, "", "answer cancel"});
  EXPECT_EQ(reported("show_text('" + text.string() + "', 0, c_white, 0)"), "");
  const std::string notes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(notes, "No answer for the dialog splash screen \"" + picture.string() +
                       "\": it takes Escape.\n");
  EXPECT_TRUE(answers_.empty());

  // show_image sets full screen and clears main in the shared splash settings.
  run("show_image('" + picture.string() + "', 1, 0)");
  EXPECT_TRUE(runner_->splash_settings.full_screen);
  EXPECT_FALSE(runner_->splash_settings.main);
  // Each checked field shows how the call set the settings.
  run("action_splash_settings('Cap', 0, 1, 0, 1)");
  const SplashSettings& settings = runner_->splash_settings;
  EXPECT_EQ(settings.caption, "Cap");
  EXPECT_FALSE(settings.full_screen);
  EXPECT_TRUE(settings.main);
  EXPECT_FALSE(settings.close_button);
  EXPECT_TRUE(settings.stop_key);
  EXPECT_FALSE(settings.stop_mouse);
}

TEST_F(Dialogs, SplashVideosReportWhatTheyCannotPlayAndTheGameGoesOn) {
  fs::create_directories(data_);
  const std::string video = (data_ / "clip.avi").string();
  const std::string damaged = (data_ / "damaged.avi").string();
  std::string error;
  ASSERT_TRUE(fixtures::write_test_video(video, {32, 24, 4, 10, true}, error)) << error;
  {
    std::ifstream in(video, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The header of the container and nothing of its pictures.
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, 300);
  }
  // A long file name in the data folder gets the same report as a missing file.
  const std::string long_name = (data_ / (std::string(127, 'v') + ".avi")).string();

  const struct {
    std::string code;
    std::string report;
  } failures[] = {
      {"splash_show_video('missing.avi', 0)", "Video file not found (or name too long)."},
      {"splash_show_video('" + long_name + "', 0)", "Video file not found (or name too long)."},
      {"action_splash_video('missing.avi', 0)", "Video file not found (or name too long)."},
      {"splash_show_video('" + damaged + "', 1)", "Cannot play the video file " + damaged + ": "},
  };
  // Only the start is compared, because the damaged case ends with the player's own reason.
  for (const auto& c : failures) {
    SCOPED_TRACE(c.code);
    EXPECT_TRUE(reported(c.code).starts_with(c.report));
  }

  testing::internal::CaptureStderr();
  // The video plays with no answer and closes as if Escape were pressed, leaving the note.
  EXPECT_EQ(reported("show_video('" + video + "', 1, 1)"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "No answer for the dialog splash screen \"" + video + "\": it takes Escape.\n");
  EXPECT_TRUE(runner_->splash_settings.full_screen);
  EXPECT_FALSE(runner_->splash_settings.main);
  answers_.push_back({DialogAnswer::Kind::Cancel, 0, "", "answer cancel"});
  // The queued Cancel closes this one, and its arguments clear full screen and set main.
  EXPECT_EQ(reported("action_show_video('" + video + "', 0, 0)"), "");
  EXPECT_TRUE(answers_.empty());
  EXPECT_FALSE(runner_->splash_settings.full_screen);
  EXPECT_TRUE(runner_->splash_settings.main);
}

TEST_F(Dialogs, WebPagesGoToTheBrowserOnlyWhereTheRunHasOne) {
  testing::internal::CaptureStderr();
  // No browser is set for this run, so the page is only noted, not reported as a failure.
  EXPECT_EQ(reported("action_webpage('http://127.0.0.1:9/')"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "No browser in this run: the web page \"http://127.0.0.1:9/\" is not opened.\n");

  std::vector<std::string> opened;
  bool opens = true;
  // Records every address handed to the browser and answers with opens.
  runner_->open_in_browser = [&](const std::string& address) {
    opened.push_back(address);
    return opens;
  };
  EXPECT_EQ(reported("action_webpage('file:///tmp/a.html')"), "");
  EXPECT_EQ(reported("action_splash_web('file:///tmp/b.html', 1)"), "");
  opens = false;
  // A browser that fails to open the page leaves a report.
  EXPECT_EQ(reported("action_webpage('file:///tmp/c.html')"), "Failed to open the webpage.");
  // Secure mode refuses before reaching the browser, so d.html never appears among the opened
  // addresses.
  runner_->engine.settings.secure_mode = true;
  EXPECT_EQ(reported("action_splash_web('file:///tmp/d.html', 1)"),
            "In secure mode you cannot open webpages.");
  EXPECT_EQ(opened, (std::vector<std::string>{"file:///tmp/a.html", "file:///tmp/b.html",
                                              "file:///tmp/c.html"}));
}

TEST_F(Dialogs, WebSplashesCloseWithoutAPlayer) {
  // Only builds with web page windows show pages in a splash of their own.
  if (!platform::web_page_windows_built()) GTEST_SKIP() << "pages go to the browser in this build";
  testing::internal::CaptureStderr();
  // With no answer this page closes as if Escape were pressed; the queued Cancel then closes the
  // second.
  EXPECT_EQ(reported("splash_show_web('file:///tmp/page.html', 100)"), "");
  answers_.push_back({DialogAnswer::Kind::Cancel, 0, "", "answer cancel"});
  EXPECT_EQ(reported("action_splash_web('file:///tmp/page.html', 0)"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "No answer for the dialog web page \"file:///tmp/page.html\": it takes Escape.\n");
  EXPECT_TRUE(answers_.empty());
}

}  // namespace
}  // namespace kestrel
