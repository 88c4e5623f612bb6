/*
 * Registers the screen builtins: switching synchronization and automatic drawing on the runner,
 * redrawing and presenting the room, waiting one display refresh, and saving all or part of the
 * drawn region to a picture file. Both save builtins go through save_screen. It rejects an empty
 * name, captures the rectangle from the graphics, forces each pixel opaque and hands the ARGB data
 * to save_picture with the secure-mode message prefix.
 */
#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "run/Runner.h"
#include "run/functions/families.h"
#include "run/resource_images.h"
#include "run/room_draw.h"
#include "script/Code_Error.h"
#include "script/Code_Function.h"

namespace kestrel {
namespace {

using Args = const RValue*;

constexpr char kSaveNoName[] = "Trying to save screen to empty image file name.";
constexpr char kSecureSave[] = "In secure mode you cannot save screen to file ";

// Script arguments arrive as reals; coordinates and sizes are turned into ints through
// round_to_int32 before use.
int whole(const RValue& value) {
  return round_to_int32(value.real());
}

void set_synchronization(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                         Args args) {
  runner_of(engine).graphics.set_synchronization(is_true(args[0]));
}

void set_automatic_draw(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                        Args args) {
  runner_of(engine).automatic_draw = is_true(args[0]);
}

void screen_redraw(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args) {
  Runner& runner = runner_of(engine);
  // The room is redrawn first so the present that follows shows a fresh frame; screen_refresh
  // presents without redrawing.
  redraw_room(runner);
  present_room(runner);
}

void screen_refresh(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args) {
  present_room(runner_of(engine));
}

// A present cannot be waited for without showing a frame, so the wait is one
// refresh of the screen.
void screen_wait_vsync(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args) {
  const int refresh = runner_of(engine).layout.display_mode().refresh_rate;
  // The wait is 1'000'000 divided by the refresh rate, for example 16666 for a 60 Hz mode. A rate
  // of 0 or less is raised to 1, so the division never divides by zero.
  platform::Clock::sleep(1'000'000 / std::max(refresh, 1));
}

// The screen's picture is opaque, whatever alpha the drawing left behind.
// Writing problems are not the game's to handle, so they are passed over.
void save_screen(ScriptEngine& engine, const std::string& name, int x, int y, int width,
                 int height) {
  if (name.empty()) {
    report_action_error(engine, kSaveNoName, false);
    return;
  }
  Capture capture;
  // A failed capture ends the save silently, with no error reported to the script.
  if (!runner_of(engine).graphics.capture(x, y, width, height, capture)) return;
  // Each pixel is one 32-bit ARGB word, so OR-ing in the top byte sets alpha alone and leaves the
  // colour bits as captured.
  for (std::uint32_t& pixel : capture.argb) pixel |= 0xFF000000u;
  save_picture(engine, capture.width, capture.height, capture.argb, name, kSecureSave);
}

void screen_save(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&, Args args) {
  const Graphics& graphics = runner_of(engine).graphics;
  // screen_save covers the whole region from 0,0; screen_save_part passes the script's own
  // rectangle unchanged.
  save_screen(engine, args[0].str(), 0, 0, graphics.region_width(), graphics.region_height());
}

void screen_save_part(ScriptEngine& engine, ScriptInstance&, ScriptInstance&, int, RValue&,
                      Args args) {
  save_screen(engine, args[0].str(), whole(args[1]), whole(args[2]), whole(args[3]),
              whole(args[4]));
}

}  // namespace

void register_screen_functions(FunctionRegistry& functions) {
  functions.add("set_synchronization", &set_synchronization, 1);
  functions.add("set_automatic_draw", &set_automatic_draw, 1);
  functions.add("screen_redraw", &screen_redraw, 0);
  functions.add("screen_refresh", &screen_refresh, 0);
  functions.add("screen_wait_vsync", &screen_wait_vsync, 0);
  functions.add("screen_save", &screen_save, 1);
  functions.add("screen_save_part", &screen_save_part, 5);
}

}  // namespace kestrel
