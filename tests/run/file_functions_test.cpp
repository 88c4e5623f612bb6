/*
 * Exercises the file, INI, registry, program, included-file and date functions of game code
 * through a Runner, each test inside a temporary game folder of its own. The FileFunctions fixture
 * moves the working directory into that folder and points KESTREL_DATA_HOME at a data folder of
 * the test. It then builds a runner from game_, so a test that changes game_ or the stored
 * preferences must call make_runner again before the change shows. Tests drive game code through
 * eval, run and reported, pass results between calls in global variables, and check the disk with
 * std::filesystem. The secure-mode tests plant symlinks and names that lead out, then confirm the
 * folder beside the game is unchanged.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "data/Runner_Load.h"
#include "game_code.h"
#include "lib/game_registry.h"
#include "lib/ini_file.h"
#include "platform/registry_store.h"
#include "platform/window.h"
#include "run/Runner.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// SIGKILL cannot be caught, so the child stops mid-write with no cleanup; waitpid then reaps it,
// so the parent inspects files only after the child is gone and no zombie is left.
void kill_and_wait(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Binary mode keeps "\r\n" pairs as they are, which the exact comparisons of written text and INI
// files rely on.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test plays in a game folder of its own, with a folder beside it that
// secure mode must never reach, and a registry store of its own.
class FileFunctions : public ::testing::Test {
 protected:
  // The order matters: the folders must exist before current_path moves into "game", and the
  // environment variable must be set before make_runner builds the runner that reads it.
  void SetUp() override {
    previous_ = fs::current_path();
    work_ = fs::temp_directory_path() /
            ("kestrel-files-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears whatever an earlier, aborted run of the same test left under this name, because the
    // folder is named after the test and create_directories would otherwise reuse it.
    fs::remove_all(work_);
    fs::create_directories(work_ / "game");
    fs::create_directories(work_ / "outside");
    fs::current_path(work_ / "game");
    // Points the data home, which holds the registry store here, at a folder inside work_, so
    // registry writes from one test never reach another test.
    setenv("KESTREL_DATA_HOME", (work_ / "data").c_str(), 1);
    // The registry test finds values written without an explicit key under a key ending in this
    // id.
    game_.game_id = 4242;
    make_runner();
  }
  void TearDown() override {
    // The runner is destroyed first, while the working directory is still the game folder and the
    // folders still exist, so any file it closes on destruction lands before the folder is
    // removed.
    runner_.reset();
    fs::current_path(previous_);
    fs::remove_all(work_);
  }

  // Errors are switched off on each new runner, since a fresh runner starts from its own settings;
  // a test that sets secure_mode must do so after the last make_runner call.
  void make_runner() {
    runner_ = std::make_unique<Runner>(game_);
    runner_->engine.settings.errors.show_errors = false;
  }
  // A runner whose game carries the included file "inc.txt".
  void make_runner_with_included_file() {
    // The file is marked stored and given one byte, so export_include_file_location has data to
    // write when a secure-mode test checks its refusal.
    CDataFile file;
    file.file_name = "inc.txt";
    file.stored = true;
    file.data = Bytes{'i'};
    game_.included_files.push_back(std::move(file));
    make_runner();
  }
  // The boolean passed to run_game_code separates an expression whose value is returned (eval)
  // from statements run for their effect (run).
  RValue eval(std::string_view expression) { return run_game_code(*runner_, expression, true); }
  double real(std::string_view expression) { return eval(expression).real(); }
  std::string text(std::string_view expression) { return eval(expression).str(); }
  void run(std::string_view statements) { run_game_code(*runner_, statements, false); }
  // Runs the statements and returns what they reported; "" for nothing.
  std::string reported(std::string_view statements) {
    // Because the last report is returned, a case that expects "" also proves the call raised no
    // message at all.
    return last_report_line(*runner_, statements);
  }

  fs::path previous_, work_;
  GameData game_;
  // Before the runner, so the runner's drawing goes first.
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<Runner> runner_;
};

TEST_F(FileFunctions, HandlesThatAreNotOpenReportTheirMessages) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"file_bin_close(5)", "Trying to close unopened file."},
      {"file_bin_rewrite(0)", "Trying to rewrite unopened file."},
      {"file_bin_read_byte(33)", "File is not opened."},
      {"file_bin_seek(-1, 0)", "File is not opened."},
      {"file_text_close(40)", "Trying to close unexisting text file."},
      {"file_text_close(3)", ""},
      {"file_text_read_string(3)", "File is not opened for reading."},
      {"file_text_eof(0)", "File is not opened for reading."},
      {"file_text_write_string(3, 'x')", "File not opened for writing."},
      {"file_eof()", "File is not opened for reading."},
      {"file_read_real()", "File not opened for reading."},
      {"file_write_real(1)", "File not opened for writing."},
      {"ini_read_string('a', 'b', 'c')", "Trying to read from undefined INI file"},
      {"ini_write_real('a', 'b', 1)", "Trying to write to undefined INI file"},
      {"ini_section_delete('a')", "Trying to change undefined INI file"},
      {"ini_open('sub\\x.ini')", "INI files must be located in the same directory as the program"},
      {"export_include_file('none.txt')", "Trying to export non-existing file."},
      {"discard_include_file('none.txt')", "Trying to discard non-existing file."},
      {"execute_program('kestrel-no-such-program', '', 0)",
       "Cannot execute kestrel-no-such-program"},
  };
  // Each case runs on a fresh expectation; the streamed code names the failing call.
  // "file_text_close(3)" expects "", so closing a text handle in range that was never opened is
  // silent, unlike handle 40.
  for (const auto& c : cases) EXPECT_EQ(reported(c.code), c.message) << c.code;
  // A binary handle open for writing only cannot be read, and the other way round.
  run("global.w = file_bin_open('w.bin', 1); global.r = file_bin_open('w.bin', 0);");
  EXPECT_EQ(reported("file_bin_read_byte(global.w)"), "Error reading byte.");
  EXPECT_EQ(reported("file_bin_write_byte(global.r, 1)"), "Error writing byte.");
  EXPECT_EQ(reported("file_bin_read_byte(global.r)"), "Error reading byte.") << "at the end";
  // A missing file opened for text reading raises no message; the next line shows that the failure
  // comes back only as the handle -1.
  EXPECT_EQ(reported("file_text_open_read('missing.txt')"), "");
  EXPECT_EQ(real("file_text_open_read('missing.txt')"), -1);
}

// A string reader that fails gives "", so text made with it stays text.
TEST_F(FileFunctions, FailedStringReadsGiveTheEmptyString) {
  for (const std::string code :
       {"file_text_read_string(3)", "file_read_string()", "ini_read_string('a', 'b', 'c')"}) {
    // Brackets around the read show that the failed reader gave an empty string, not a real; a
    // real would not join the text as "[]".
    EXPECT_EQ(text("'[' + " + code + " + ']'"), "[]") << code;
  }
}

// The system would see only the part before a NUL, another file.
TEST_F(FileFunctions, ANameWithANulNamesNoFileToReaders) {
  std::ofstream("ok.txt") << "ok";
  fs::create_directory("dir");
  const struct {
    const char* code;
    double result;
  } cases[] = {
      {"file_exists('ok.txt' + chr(0))", 0},
      {"file_text_open_read('ok.txt' + chr(0))", -1},
      {"directory_exists('dir' + chr(0) + 'x')", 0},
      {"file_attributes('ok.txt' + chr(0), 255)", -1},
  };
  // Each reader must treat the name as a whole: cutting it at the NUL would find ok.txt or dir,
  // which do exist, and so give 1 or a handle instead.
  for (const auto& c : cases) EXPECT_EQ(real(c.code), c.result) << c.code;
  // The same name without the NUL is found, so the zeros above come from the NUL alone.
  EXPECT_EQ(real("file_exists('ok.txt')"), 1);
}

TEST_F(FileFunctions, ThirtyTwoHandlesAtMostAndAClosedOneIsTheNextGiven) {
  // Mode 2 opens each of the 32 files, which fills handles 1 to 32 in order; the 32nd handle is
  // 32.
  run("for (i = 1; i <= 32; i += 1) global.h[i] = file_bin_open('f' + string(i), 2);");
  EXPECT_EQ(real("global.h[32]"), 32);
  EXPECT_EQ(reported("global.extra = file_bin_open('f33', 2)"),
            "Cannot open another file (maximum exceeded).");
  EXPECT_EQ(real("global.extra"), -1);
  // Freeing handle 7 leaves one slot open, so the next open must reuse 7 rather than fail with the
  // maximum-exceeded message.
  run("file_bin_close(7)");
  EXPECT_EQ(real("file_bin_open('again', 0)"), 7);
  EXPECT_TRUE(fs::exists("again")) << "reading a missing file creates it";
  // The first close frees handle 7; the second then finds it unopened and reports.
  EXPECT_EQ(reported("file_bin_close(7); file_bin_close(7)"), "Trying to close unopened file.");
}

TEST_F(FileFunctions, BinaryBytesAndTextLinesGoToDiskAndBack) {
  // Bytes are written as 300, -1 and 7; after a seek to 1, the byte read back from -1 is 255, and
  // the position moves past it to 2. Rewrite then empties the still-open file to size 0.
  run(R"(
    var b; b = file_bin_open('data.bin', 2);
    file_bin_write_byte(b, 300); file_bin_write_byte(b, -1); file_bin_write_byte(b, 7);
    global.size = file_bin_size(b); file_bin_seek(b, 1);
    global.byte = file_bin_read_byte(b); global.position = file_bin_position(b);
    file_bin_rewrite(b); global.rewritten = file_bin_size(b); file_bin_close(b);
    var t; t = file_text_open_write('notes.txt');
    file_text_write_string(t, 'score'); file_text_write_real(t, -2.5); file_text_writeln(t);
    file_text_write_real(t, 100); file_text_close(t);
    t = file_text_open_append('notes.txt'); file_text_write_string(t, 'x'); file_text_close(t);
    t = file_text_open_read('NOTES.TXT');
    global.first = file_text_read_string(t); file_text_readln(t);
    global.number = file_text_read_real(t); global.rest = file_text_read_string(t);
    global.at_end = file_text_eof(t); file_text_close(t); file_text_close(t);
  )");
  EXPECT_EQ(real("global.size"), 3);
  EXPECT_EQ(real("global.byte"), 255);
  EXPECT_EQ(real("global.position"), 2);
  EXPECT_EQ(real("global.rewritten"), 0);
  // A real is written with a leading space and six decimals (" -2.500000"), writeln adds "\r\n",
  // and append mode puts "x" right after " 100".
  EXPECT_EQ(contents("notes.txt"), "score -2.500000\r\n 100x");
  // read_string returns the rest of the line, including the written real, and stops before the
  // "\r\n" that readln then skips.
  EXPECT_EQ(text("global.first"), "score -2.500000");
  EXPECT_EQ(real("global.number"), 100);
  EXPECT_EQ(text("global.rest"), "") << "the x ended the number";
  EXPECT_EQ(real("global.at_end"), 1);

  // The handle-free functions keep one implicit file: opening it for reading ends the writing, and
  // after one real the reader stands at the end of the line.
  run("file_open_write('legacy.txt'); file_write_real(0.25); file_writeln(); file_close();");
  run("file_open_read('legacy.txt'); global.value = file_read_real(); global.eoln = file_eoln();");
  EXPECT_EQ(real("global.value"), 0.25);
  EXPECT_EQ(real("global.eoln"), 1);
}

TEST_F(FileFunctions, FilesFoldersAndSearchesWithTheAttributeFilter) {
  std::ofstream("a.txt") << "a";
  std::ofstream("B.TXT") << "b";
  std::ofstream(".hidden.txt") << "h";
  fs::create_directory("folder.txt");
  // d.txt is renamed onto the existing a.txt, which must fail and leave both files;
  // "saves\deep\er" shows that backslashes separate folders and that missing parents are created.
  run(R"(file_copy('a.txt', 'c.txt'); file_rename('c.txt', 'd.txt');
         file_rename('d.txt', 'a.txt'); file_delete('B.txt');
         directory_create('saves\deep\er');)");
  EXPECT_TRUE(fs::exists("d.txt")) << "a rename never replaces a file";
  EXPECT_FALSE(fs::exists("B.TXT")) << "deleted through the name in another case";
  EXPECT_TRUE(fs::is_directory("saves/deep/er"));
  // Lookups ignore case: A.TXT finds a.txt and Saves\Deep finds saves/deep, while a folder never
  // counts as a file.
  EXPECT_EQ(real("file_exists('A.TXT')"), 1);
  EXPECT_EQ(real("file_exists('folder.txt')"), 0);
  EXPECT_EQ(real("directory_exists('Saves\\Deep')"), 1);
  EXPECT_EQ(real("file_attributes('folder.txt', fa_directory)"), 1);
  EXPECT_EQ(real("file_attributes('a.txt', fa_directory | fa_readonly)"), 0);
  // A missing file gives -1, apart from the 0 of an existing file that lacks the asked attributes.
  EXPECT_EQ(real("file_attributes('nothing', fa_archive)"), -1);

  // Collects one whole search: the first name from file_find_first, then file_find_next until it
  // returns "", joined with commas in the order given.
  const auto found = [&](std::string_view mask, int attributes) {
    std::string names =
        text("file_find_first('" + std::string(mask) + "', " + std::to_string(attributes) + ")");
    for (std::string next; !(next = text("file_find_next()")).empty();) names += "," + next;
    return names;
  };
  // The expectations show sorted names, masks matched without regard to case, the dot name
  // .hidden.txt only with one attribute value, folders plus "." and ".." only with another, and
  // "?" matching one character.
  EXPECT_EQ(found("*.txt", 0), "a.txt,d.txt");
  EXPECT_EQ(found("*.TXT", 16), "a.txt,d.txt,folder.txt");
  EXPECT_EQ(found("*.txt", 2), ".hidden.txt,a.txt,d.txt");
  EXPECT_EQ(found("*", 16), ".,..,a.txt,d.txt,folder.txt,saves");
  EXPECT_EQ(found("saves\\*.*", 16), ".,..,deep");
  EXPECT_EQ(found("?.txt", 0), "a.txt,d.txt");
  EXPECT_EQ(found("*.none", 0), "");
  run("file_find_close()");
  // After file_find_close the search is over, so file_find_next gives "" rather than a name.
  EXPECT_EQ(text("file_find_next()"), "");
}

TEST_F(FileFunctions, SecureModeRefusesEveryWriteOutsideTheFolder) {
  std::ofstream(work_ / "outside" / "target.txt") << "kept";
  std::ofstream("ok.txt") << "ok";
  // link.txt and away are symlinks inside the game folder that lead to the file and folder
  // outside; secure mode must not follow them when writing.
  fs::create_symlink(work_ / "outside" / "target.txt", "link.txt");
  fs::create_symlink(work_ / "outside", "away");
  // The runner is rebuilt to carry the included file, so secure_mode is set afterwards on the new
  // runner.
  make_runner_with_included_file();
  runner_->engine.settings.secure_mode = true;
  const std::string absolute = (work_ / "outside" / "abs.txt").string();
  // Among the names, "sub\x.txt" shows that a write into a subfolder is refused too, and the
  // drive-letter forms must be refused as well as the paths that lead up.
  const std::string names[] = {absolute,   "..\\outside\\x.txt", "../outside/x.txt", "C:\\x.txt",
                               "C:/x.txt", "sub\\x.txt",         "link.txt",         "away",
                               "..",       "away\\x.txt"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string q = "'" + name + "'";
    const struct {
      std::string code;
      std::string message;
    } cases[] = {
        {"file_text_open_write(" + q + ")", "In secure mode you cannot write file " + name},
        {"file_text_open_append(" + q + ")", "In secure mode you cannot append to file " + name},
        {"file_open_write(" + q + ")", "In secure mode you cannot write file " + name},
        {"file_open_append(" + q + ")", "In secure mode you cannot append to file " + name},
        {"file_bin_open(" + q + ", 1)", "In secure mode you cannot write file " + name},
        {"file_delete(" + q + ")", "In Secure mode you cannot delete file " + name},
        {"file_rename('ok.txt', " + q + ")",
         "In Secure mode you cannot rename file ok.txt into " + name},
        {"file_rename(" + q + ", 'ok2.txt')",
         "In Secure mode you cannot rename file " + name + " into ok2.txt"},
        {"file_copy('ok.txt', " + q + ")", "In Secure mode you cannot copy file ok.txt to " + name},
        {"directory_create(" + q + ")", "In Secure mode you cannot create directory " + name},
        {"execute_program(" + q + ", '', 0)", "In Secure mode you cannot execute program " + name},
        {"execute_shell(" + q + ", '')", "In Secure mode you cannot execute program " + name},
        {"registry_write_string_ext(" + q + ", 'n', 'v')",
         "In Secure mode you cannot write registry entries in " + name},
        {"export_include_file_location('inc.txt', " + q + ")",
         "In secure mode you cannot export a file to a location."},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.code), c.message) << c.code;
    // link.txt, away and ".." name entries that exist, so a mode-0 open of them reads and is
    // allowed; every other name is missing, and opening it would create it, so it is refused like
    // a write.
    if (name != "link.txt" && name != "away" && name != "..") {
      EXPECT_EQ(reported("file_bin_open(" + q + ", 0)"),
                "In secure mode you cannot write file " + name)
          << "reading would create the missing file";
    }
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(work_ / "outside")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"target.txt"});
  EXPECT_EQ(contents(work_ / "outside" / "target.txt"), "kept");
  EXPECT_TRUE(fs::is_symlink("link.txt"));
  EXPECT_FALSE(fs::exists(work_ / "x.txt"));
  // Only ok.txt and the two symlinks remain in the game folder, so no refused write created
  // anything there either.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_ / "game"), fs::directory_iterator()), 3);

  // What stays in the folder works, and reading works everywhere.
  EXPECT_EQ(reported("file_text_close(file_text_open_write('plain.txt'))"), "");
  EXPECT_TRUE(fs::exists("plain.txt"));
  // Reading through link.txt is allowed even though it leads outside; as the first open of this
  // runner, it gets handle 1.
  EXPECT_EQ(real("file_bin_open('link.txt', 0)"), 1);
  // A plain registry write returns 0 in secure mode and its value reads back, so only the _ext
  // form, which names a key, is refused.
  EXPECT_EQ(real("registry_write_real('allowed', 3) == 0 && registry_read_real('allowed')"), 1);
}

// The hostile names of the writer table, as game code writes them.
enum class NameKind {
  kLeadsOut,      // a link out of the folder, existing or dangling
  kNamesOutside,  // a folder part that leads out
  kNul,           // a NUL inside, behind which a link out waits
  kInsideLink,    // a link to another entry of the folder
};
struct HostileName {
  std::string code;
  std::string text;
  NameKind kind;
  // Empty for every kind but kNamesOutside, whose entries name the file that a write outside
  // secure mode is expected to create in "outside".
  const char* lands = "";  // where a write lands outside secure mode, in "outside"
};

// A function of game code that writes to a file, with its report when
// secure mode refuses the name ("" where the refusal is silent).
struct Writer {
  std::string code;  // N stands for the name
  // Builds the expected report from the name as written, so the message carries that name; silent
  // gives "" where no report is checked.
  std::function<std::string(const std::string&)> refusal;
  // False for ini_open, which refuses names with folder parts even outside secure mode, so no file
  // is expected outside for those names.
  bool takes_folder_names = true;
  // True only for export_include_file_location, which in secure mode refuses even a link that
  // stays inside the folder.
  bool refuses_every_name = false;  // in secure mode
  // Marks the mode-0 open, which reads an existing file and so is allowed for a link to one.
  bool reads_an_existing_file = false;
};

std::string with_name(std::string code, const std::string& name) {
  // Only the first 'N' is replaced, so each writer's code must have no capital N before its
  // placeholder.
  return code.replace(code.find('N'), 1, name);
}

std::function<std::string(const std::string&)> named(std::string before) {
  return [before](const std::string& name) { return before + name; };
}

std::string silent(const std::string&) {
  return "";
}

// Every writer of game code against links out of the folder (dangling or
// not), folder parts that lead out and names with a NUL, in and out of
// secure mode. In secure mode nothing outside changes and each refusal is
// reported; outside it the ordinary writes still land, and a NUL is refused.
TEST_F(FileFunctions, EveryWriterKeepsToTheFolderInSecureModeAndNoneTakesANul) {
  make_runner_with_included_file();
  std::string error;
  // A real window and device are attached so that screen_save, surface_save and the other graphics
  // writers have something to draw and save.
  window_ = platform::open_sdl_window({"files", 32, 32}, error);
  ASSERT_NE(window_, nullptr) << error;
  runner_->graphics.attach(&window_->device(), 32, 32);
  // The background is saved to pic.bmp and loaded back as a sprite, so that sprite_save and
  // sprite_save_strip have a sprite loaded from a file; reset_folders later deletes pic.bmp, after
  // the sprite is loaded.
  run(R"(global.b = background_create_color(8, 8, c_red); background_save(global.b, 'pic.bmp');
         global.s = sprite_add('pic.bmp', 1, false, false, 0, 0);
         global.sf = surface_create(8, 8); global.model = d3d_model_create();
         d3d_model_block(global.model, 0, 0, 0, 1, 1, 1, 1, 1);)");
  ASSERT_EQ(real("sprite_exists(global.s) && surface_exists(global.sf)"), 1);

  const std::string outside = (work_ / "outside").string();
  const HostileName names[] = {
      {"'dang'", "dang", NameKind::kLeadsOut},
      {"'DANG'", "DANG", NameKind::kLeadsOut},
      {"'lnk'", "lnk", NameKind::kLeadsOut},
      {"'" + outside + "/abs.txt'", outside + "/abs.txt", NameKind::kNamesOutside, "abs.txt"},
      {"'../outside/up.txt'", "../outside/up.txt", NameKind::kNamesOutside, "up.txt"},
      {"'/proc/self/cwd/../outside/proc.txt'", "/proc/self/cwd/../outside/proc.txt",
       NameKind::kNamesOutside, "proc.txt"},
      {"'lnk' + chr(0)", std::string("lnk\0", 4), NameKind::kNul},
      {"'inlnk'", "inlnk", NameKind::kInsideLink},
  };
  const Writer writers[] = {
      {"var h; h = file_text_open_write(N); if (h > 0) file_text_close(h)",
       named("In secure mode you cannot write file ")},
      {"var h; h = file_text_open_append(N); if (h > 0) file_text_close(h)",
       named("In secure mode you cannot append to file ")},
      {"file_open_write(N); file_close()", named("In secure mode you cannot write file ")},
      {"file_open_append(N); file_close()", named("In secure mode you cannot append to file ")},
      {"var h; h = file_bin_open(N, 0); if (h > 0) file_bin_close(h)",
       named("In secure mode you cannot write file "), true, false, true},
      {"var h; h = file_bin_open(N, 1); if (h > 0) file_bin_close(h)",
       named("In secure mode you cannot write file ")},
      {"var h; h = file_bin_open(N, 2); if (h > 0) file_bin_close(h)",
       named("In secure mode you cannot write file ")},
      {"file_copy('ok.txt', N)", named("In Secure mode you cannot copy file ok.txt to ")},
      {"file_rename('ren.txt', N)", named("In Secure mode you cannot rename file ren.txt into ")},
      {"directory_create(N)", named("In Secure mode you cannot create directory ")},
      {"game_save(N)", named("In secure mode you cannot save game to file ")},
      {"ini_open(N); ini_write_string('s', 'k', 'v'); ini_close()", silent, false},
      {"d3d_model_save(global.model, N)", silent},
      {"export_include_file_location('inc.txt', N)",
       [](const std::string&) { return "In secure mode you cannot export a file to a location."; },
       true, true},
      {"sprite_save(global.s, 0, N)",
       named("In secure mode you cannot save sprite bitmap to file ")},
      {"sprite_save_strip(global.s, N)",
       named("In secure mode you cannot save sprite bitmap to file ")},
      {"background_save(global.b, N)",
       named("In secure mode you cannot save background bitmap to file ")},
      {"screen_save(N)", named("In secure mode you cannot save screen to file ")},
      {"screen_save_part(N, 0, 0, 4, 4)", named("In secure mode you cannot save screen to file ")},
      {"surface_save(global.sf, N)", named("In secure mode you cannot save surface to file ")},
      {"surface_save_part(global.sf, N, 0, 0, 4, 4)",
       named("In secure mode you cannot save surface to file ")},
  };
  // Runs before each writer and name pair, so a file or link left by one case never changes the
  // next.
  const auto reset_folders = [&] {
    for (const fs::path& folder : {work_ / "game", work_ / "outside"}) {
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    }
    std::ofstream(work_ / "outside" / "existing.txt") << "kept";
    std::ofstream("ok.txt") << "ok";
    std::ofstream("ren.txt") << "ren";
    // The relative symlink targets resolve from the game folder: dang leads to new.txt outside,
    // which does not exist, lnk to the existing.txt outside, and inlnk to inside.txt in the same
    // folder.
    fs::create_symlink("../outside/new.txt", "dang");
    fs::create_symlink("../outside/existing.txt", "lnk");
    fs::create_symlink("inside.txt", "inlnk");
  };
  const auto outside_is_untouched = [&] {
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(work_ / "outside")) {
      left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::set<std::string>{"existing.txt"});
    EXPECT_EQ(contents(work_ / "outside" / "existing.txt"), "kept");
    // The links themselves must still be links, so a write may neither follow them nor replace
    // them with a plain file.
    EXPECT_TRUE(fs::is_symlink("dang") && fs::is_symlink("lnk"));
  };
  for (const bool secure : {true, false}) {
    runner_->engine.settings.secure_mode = secure;
    for (const Writer& writer : writers) {
      for (const HostileName& name : names) {
        SCOPED_TRACE((secure ? "secure: " : "not secure: ") + with_name(writer.code, name.code));
        reset_folders();
        const std::string report = reported(with_name(writer.code, name.code));
        // Reading is allowed everywhere; the link "lnk" leads to a file that exists.
        const std::string refusal =
            writer.reads_an_existing_file && name.text == "lnk" ? "" : writer.refusal(name.text);
        // In secure mode every name but a link inside the folder must be refused, and so must
        // every name for a writer that refuses them all. The report is compared only where a
        // message is expected, but "outside" must stay untouched in every such case.
        if (secure && (name.kind != NameKind::kInsideLink || writer.refuses_every_name)) {
          if (!refusal.empty()) {
            EXPECT_EQ(report, refusal);
          }
          outside_is_untouched();
        } else if (secure) {
          EXPECT_EQ(report, "") << "a link to an entry of the folder is written";
          outside_is_untouched();
        } else if (name.kind == NameKind::kNul) {
          outside_is_untouched();
        } else if (name.kind == NameKind::kNamesOutside && writer.takes_folder_names) {
          EXPECT_TRUE(fs::exists(work_ / "outside" / name.lands));
        }
      }
    }
  }
}

TEST_F(FileFunctions, RegistryValuesByKindRootAndSecurePreference) {
  // The second write uses root 7 and a key with leading and trailing backslashes, and the fourth
  // uses root 1; the reads below find each under the trimmed key.
  run(R"(registry_write_string('name', 'Ada'); registry_write_real('best', 12.5);
         registry_set_root(7); registry_write_string_ext('\Software\Other\', 'x', 'y');
         registry_set_root(1); registry_write_real_ext('Software\Other', 'x', 2);)");
  // Value names are matched without regard to case, so NAME finds the value written as name.
  EXPECT_EQ(text("registry_read_string('NAME')"), "Ada");
  EXPECT_EQ(real("registry_read_real('best')"), 12.5);
  EXPECT_EQ(real("registry_read_real('name')"), 0) << "a string read as a real";
  EXPECT_EQ(text("registry_read_string('best')"), "") << "a real read as a string";
  EXPECT_EQ(real("registry_exists('best')"), 1);
  EXPECT_EQ(real("registry_exists('worst')"), 0);
  EXPECT_EQ(real("registry_read_real_ext('Software\\Other', 'x')"), 2);
  run("registry_set_root(0)");
  EXPECT_EQ(text("registry_read_string_ext('Software\\Other', 'x')"), "y")
      << "root 7 is the current user";
  // Plain writes go under a key that ends in game_.game_id (4242).
  EXPECT_EQ(text("registry_read_string_ext('Software\\Brimwold\\4242', 'name')"), "Ada");

  // Opens the same store that the runner writes, by its database path, to plant preferences that
  // only a new runner reads.
  const auto store = platform::open_registry_store(registry_database_path(), false);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->key_exists("HKEY_CURRENT_USER", "Software\\Brimwold"));
  EXPECT_FALSE(runner_->engine.settings.secure_mode);
  const std::string preferences = "Software\\Brimwold\\Version 8\\Preferences";
  // With Warning set to "1" in the preferences key, the next runner starts in secure mode; a
  // runner already built keeps its setting, which is why make_runner is called again.
  store->write_value("HKEY_CURRENT_USER", preferences, "Warning",
                     {platform::StoredValue::kText, "1"});
  make_runner();
  EXPECT_TRUE(runner_->engine.settings.secure_mode);
  // Once this second value is also present in the same key, the next runner is no longer secure.
  store->write_value("HKEY_CURRENT_USER", preferences, "BrimwoldRunning",
                     {platform::StoredValue::kBinary, std::string(4, '\0')});
  make_runner();
  EXPECT_FALSE(runner_->engine.settings.secure_mode);
}

TEST_F(FileFunctions, IniFilesReadWriteAndDeleteOnDisk) {
  std::ofstream("game.ini") << "[Sound]\r\nvolume=2,5\r\nname=letters\r\n";
  // GAME.INI opens the existing game.ini; deleting volume and adding a new section makes the whole
  // file be written back in the order shown.
  run(R"(ini_open('GAME.INI'); ini_write_real('Scores', 'best', 1500.25);
         ini_write_string('Sound', 'name', 'Ada'); ini_key_delete('Sound', 'volume');)");
  EXPECT_EQ(contents("game.ini"), "[Sound]\r\nname=Ada\r\n[Scores]\r\nbest=1500.25\r\n");
  // The section is appended behind the open INI file's back, and the reads below still find it.
  std::ofstream("game.ini", std::ios::app) << "[More]\r\nhalf=2,5\r\nword=abc\r\n";
  // "2,5" reads as 2.5; a value that is not a number gives 0, not the default 9, and only a
  // missing key gives the default.
  EXPECT_EQ(real("ini_read_real('more', 'half', 0)"), 2.5);
  EXPECT_EQ(real("ini_read_real('more', 'word', 9)"), 0);
  EXPECT_EQ(real("ini_read_real('more', 'missing', 4)"), 4);
  EXPECT_EQ(text("ini_read_string('scores', 'best', '')"), "1500.25");
  EXPECT_EQ(real("ini_key_exists('Sound', 'volume')"), 0);
  EXPECT_EQ(real("ini_section_exists('more')"), 1);
  // Closing twice is accepted, and the section deleted just before closing must not cost game.ini
  // its existence.
  run("ini_section_delete('More'); ini_close(); ini_close();");
  EXPECT_EQ(real("file_exists('game.ini')"), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST_F(FileFunctions, ProgramsTheCommandLineTheEnvironmentAndDisks) {
  // The script writes its argument count and first two arguments, so "2:one|two words" shows the
  // quoted part passed as one argument.
  std::ofstream("record.sh") << "#!/bin/sh\necho \"$#:$1|$2\" > ran.txt\n";
  fs::permissions("record.sh", fs::perms::owner_all);
  run("execute_program('record.sh', 'one \"two words\"', 1)");
  // ran.txt is read right after the call returns, with no waiting.
  EXPECT_EQ(contents("ran.txt"), "2:one|two words\n");

  // Documents go to the desktop's opener, here a stand-in on the search path.
  fs::create_directory("bin");
  // The opener writes to "opening" and then renames it, so opened.txt only appears once its whole
  // content is written and the polling below never reads half a line.
  std::ofstream("bin/xdg-open") << "#!/bin/sh\necho \"$1\" > opening\nmv opening opened.txt\n";
  fs::permissions("bin/xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  // The bin folder goes first on PATH so its opener is found before any system one; PATH is
  // restored right after the call.
  setenv("PATH", ((fs::current_path() / "bin").string() + ":" + path).c_str(), 1);
  EXPECT_EQ(reported("execute_shell('readme.txt', '')"), "");
  setenv("PATH", path.c_str(), 1);
  // The opener may run after execute_shell returns, so the test polls for up to 100 times 20 ms,
  // two seconds, before reading the result.
  for (int i = 0; i < 100 && !fs::exists("opened.txt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(contents("opened.txt"), "readme.txt\n");

  runner_->engine.settings.command_line = {"/games/kestrel", "-level", "3"};
  // The count leaves out entry 0, the program path, so three entries give 2; an index past the end
  // gives "".
  EXPECT_EQ(real("parameter_count()"), 2);
  EXPECT_EQ(text("parameter_string(0)"), "/games/kestrel");
  EXPECT_EQ(text("parameter_string(2)"), "3");
  EXPECT_EQ(text("parameter_string(3)"), "");
  setenv("KESTREL_TEST_VALUE", "set", 1);
  EXPECT_EQ(text("environment_get_variable('KESTREL_TEST_VALUE')"), "set");
  EXPECT_EQ(text("environment_get_variable('KESTREL_TEST_UNSET')"), "");
  EXPECT_GT(real("disk_size()"), 0);
  // An empty drive letter and "c" give the same size as no argument, while "Q" gives -1.
  EXPECT_EQ(real("disk_size('')"), real("disk_size()"));
  EXPECT_EQ(real("disk_size('c')"), real("disk_size()"));
  EXPECT_EQ(real("disk_free('Q')"), -1);
}

TEST_F(FileFunctions, IncludedFilesExportedDiscardedAndFreedAfterExport) {
  // Every file is stored with four bytes of data and overwrite set; only free_after_export differs
  // between them.
  const auto included = [](std::string name, bool free_after) {
    CDataFile file;
    file.file_name = std::move(name);
    file.stored = true;
    file.data = Bytes{'d', 'a', 't', 'a'};
    file.free_after_export = free_after;
    file.overwrite = true;
    return file;
  };
  game_.included_files = {included("kept.txt", false), included("freed.txt", true),
                          included("dropped.txt", false)};
  make_runner();
  // freed.txt is exported, deleted and exported again; since its data was freed by the first
  // export, the second must create nothing. dropped.txt is discarded before its export, and
  // kept.txt goes to copy\x.txt, which needs the copy folder.
  run(R"(export_include_file('freed.txt'); file_delete('freed.txt');
         export_include_file('freed.txt'); discard_include_file('dropped.txt');
         export_include_file('dropped.txt'); export_include_file_location('kept.txt', 'copy\x.txt');)");
  EXPECT_FALSE(fs::exists("freed.txt")) << "its data was freed by the first export";
  EXPECT_FALSE(fs::exists("dropped.txt"));
  EXPECT_EQ(contents("copy/x.txt"), "data");
}

TEST_F(FileFunctions, DatesThroughGameCode) {
  // 2023 is not a leap year, so February 29 is invalid and gives 0; 2024 is, so the same date is
  // valid.
  EXPECT_EQ(real("date_create_date(2023, 2, 29)"), 0);
  EXPECT_EQ(real("date_valid_date(2024, 2, 29)"), 1);
  EXPECT_EQ(real("date_create_date(65537, 1, 1)"), real("date_create_date(1, 1, 1)"));
  EXPECT_EQ(real("date_valid_date(2024, -1, 1)"), 0);
  // Hour 24 of January 1 carries over into the next day, the same value as January 2 at midnight.
  EXPECT_EQ(real("date_create_datetime(2024, 1, 1, 24, 0, 0)"),
            real("date_create_date(2024, 1, 2)"));
  // Six hours are a quarter of a day, so the fraction of the expected value is .25.
  EXPECT_EQ(real("date_create_datetime(1899, 12, 29, 6, 0, 0)"), -1.25);
  EXPECT_EQ(real("date_get_weekday(0)"), 7);
  // 86400000 is the number of milliseconds in a day: two values half a millisecond apart compare
  // as equal, while two milliseconds apart they differ.
  EXPECT_EQ(real("date_compare_datetime(1, 1 + 0.5 / 86400000)"), 0);
  EXPECT_EQ(real("date_compare_datetime(1, 1 + 2 / 86400000)"), -1);
  // Comparing dates drops the time of day, so 5.9 and 5.1, on the same day 5, are equal; comparing
  // times compares only the fraction, so .75 is later than .25.
  EXPECT_EQ(real("date_compare_date(5.9, 5.1)"), 0);
  EXPECT_EQ(real("date_compare_time(5.75, 2.25)"), 1);
  // Adding a month to January 31, 2023 cannot give February 31, so the day is limited to the 28th.
  EXPECT_EQ(real("date_get_day(date_inc_month(date_create_date(2023, 1, 31), 1))"), 28);
  // January 2 at 03:00 lies 24 + 3 = 27 hours into the year, and 00:01:05 is 60 + 5 = 65 seconds.
  EXPECT_EQ(real("date_get_hour_of_year(date_create_datetime(2024, 1, 2, 3, 0, 0))"), 27);
  EXPECT_EQ(real("date_get_second_of_year(date_create_datetime(2024, 1, 1, 0, 1, 5))"), 65);
  EXPECT_DOUBLE_EQ(real("date_inc_hour(1, 6)"), 1.25);
  // 30.4375 days is 365.25 / 12, which counts as exactly one month.
  EXPECT_DOUBLE_EQ(real("date_month_span(0, 30.4375)"), 1);
  // 1900 is divisible by 100 but not by 400, so it is not a leap year and has 365 days.
  EXPECT_EQ(real("date_days_in_year(date_create_date(1900, 5, 5))"), 365);
  EXPECT_EQ(real("date_is_today(date_current_datetime())"), 1);
  EXPECT_EQ(real("date_is_today(date_current_date() + 1)"), 0);
  // At midnight the date-time string equals the date string, so the time part is left out; at
  // 13:05 it is included and the strings differ.
  EXPECT_EQ(text("date_datetime_string(date_create_date(2024, 3, 1))"),
            text("date_date_string(date_create_date(2024, 3, 1))"));
  EXPECT_NE(text("date_datetime_string(date_create_datetime(2024, 3, 1, 13, 5, 0))"),
            text("date_date_string(date_create_date(2024, 3, 1))"));
}

// A game killed at any moment of its saving leaves every registry value and
// its INI file either as they were or as they were going to be, and the
// temporary files of the killed writes do not pile up.
TEST_F(FileFunctions, AKilledGameLeavesWholeValuesAndAWholeIniFile) {
  constexpr int kKills = 20;
  double most_written = 0;
  // Counts the entries in the folder that begin with "save.ini."; the expectations below take
  // those as the temporaries of INI writes.
  const auto temporaries = [] {
    return std::count_if(fs::directory_iterator("."), fs::directory_iterator(),
                         [](const fs::directory_entry& entry) {
                           return entry.path().filename().string().starts_with("save.ini.");
                         });
  };
  for (int kill = 0; kill < kKills; ++kill) {
    fs::remove("save.ini");
    // The child builds a Runner of its own from game_ and writes in an endless loop until the
    // parent kills it; _exit ends it without running exit handlers, should the run ever return.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Runner runner(game_);
      run_game_code(runner, R"(ini_open('save.ini');
        for (i = 0; true; i += 1) {
          registry_write_real('a', i); registry_write_real('b', i);
          registry_write_string('text', string(i) + '|' + string(i));
          ini_write_real('Save', 'a', i); ini_write_string('Save', 'filler', string_repeat('x', 1000));
          ini_write_real('Save', 'b', i);
        })",
                    false);
      _exit(0);
    }
    // Once the game is saving, at a different moment each time.
    for (int wait = 0; wait < 1000 && !fs::exists("save.ini"); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // 7 * kill % 50 gives 0, 7, 14, ..., 49, then 6, 13 and so on, so each of the 20 rounds kills
    // the child at a different moment after save.ini appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * kill % 50));
    kill_and_wait(child);
    EXPECT_LE(temporaries(), 1) << "a killed write's temporary is taken over by the next";
    run("global.a = registry_read_real('a'); global.b = registry_read_real('b');"
        "global.t = registry_read_string('text');");
    const double a = real("global.a");
    const double b = real("global.b");
    // 'a' is written before 'b' in each round, so a kill between the two writes leaves 'a' one
    // ahead, while any other moment leaves them equal.
    EXPECT_TRUE(a == b || a == b + 1) << a << " " << b;
    most_written = std::max(most_written, a);
    const std::string t = text("global.t");
    // Both halves of "i|i" are equal in every write, so unequal halves would mean a value cut off
    // mid-write; an empty result means no text was written yet.
    EXPECT_TRUE(t.empty() || t.substr(0, t.find('|')) == t.substr(t.find('|') + 1)) << t;
    if (fs::exists("save.ini")) {
      const IniText ini(contents("save.ini"));
      // 'a' is written first in every round, so any save.ini that exists must hold it, and a
      // filler, when present, must have all 1000 characters.
      ASSERT_TRUE(ini.value("Save", "a")) << contents("save.ini");
      const auto filler = ini.value("Save", "filler");
      if (filler) {
        EXPECT_EQ(*filler, std::string(1000, 'x'));
      }
    }
  }
  // If no round saw a write, the checks above proved nothing about partial writes.
  EXPECT_GT(most_written, 0) << "the game was killed before it wrote anything";
  // One whole INI write after the kills must take over and remove any temporary a killed write
  // left, leaving none at all.
  run("ini_open('save.ini'); ini_write_real('Save', 'a', -1); ini_close();");
  EXPECT_EQ(temporaries(), 0);
}

}  // namespace
}  // namespace kestrel
