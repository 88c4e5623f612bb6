/*
 * Maps the numbers of events to the names a project may write for them, kind by kind, and checks
 * that a number exists for its kind. The tables are built once, at first use, from the built-in
 * constants. Each lookup walks its kind's table in order, so the first entry for a number is the
 * name written back, and later entries are only accepted when read. Kinds with no names, such as
 * create or alarm, have empty tables and are checked by ranges alone.
 */
#include "event_numbers.h"

#include <algorithm>
#include <utility>

#include "data/Runner_Load.h"
#include "script/Code_Constant.h"

namespace kestrel::tools {
namespace {

// Kind numbers as the functions below receive them; only the position of each name gives its
// value.
enum Kind : int {
  kCreate = 0,
  kDestroy,
  kAlarm,
  kStep,
  kCollision,
  kKeyboard,
  kMouse,
  kOther,
  kDraw,
  kKeyPress,
  kKeyRelease,
  kTrigger
};

constexpr int kAlarms = 12;
constexpr int kKeyCodes = 256;

struct NamedNumber {
  std::string name;  // as a project writes it
  int number;
};

// The ev_ constants of mouse events, without their prefix.
std::vector<std::string> mouse_stems() {
  // Two joysticks add twelve stems each (four directions, eight buttons), the global buttons add
  // nine and the wheel two; every stem takes its number from its ev_ constant.
  std::vector<std::string> stems = {
      "left_button", "right_button", "middle_button", "no_button",     "left_press",
      "right_press", "middle_press", "left_release",  "right_release", "middle_release",
      "mouse_enter", "mouse_leave",  "global_press",  "global_release"};
  for (const char* stick : {"joystick1_", "joystick2_"}) {
    for (const char* direction : {"left", "right", "up", "down"})
      stems.push_back(std::string(stick) + direction);
    for (int button = 1; button <= 8; ++button)
      stems.push_back(std::string(stick) + "button" + std::to_string(button));
  }
  for (const char* button : {"left", "right", "middle"}) {
    for (const char* what : {"_button", "_press", "_release"})
      stems.push_back(std::string("global_") + button + what);
  }
  stems.push_back("mouse_wheel_up");
  stems.push_back("mouse_wheel_down");
  return stems;
}

// A name with no constant, or one whose constant is not a number, gets -1, so looking up that name
// gives the same -1 as an unknown one.
int constant_value(const ConstantTable& constants, const std::string& name) {
  const RValue* value = constants.find(name);
  return value != nullptr && value->is_real() ? static_cast<int>(value->real()) : -1;
}

// The written name first for each number; later entries are other names for it.
std::vector<NamedNumber> make_names(int kind) {
  ConstantTable constants;
  add_builtin_constants(constants);
  std::vector<NamedNumber> names;
  switch (kind) {
    case kStep:
      for (const char* stem : {"normal", "begin", "end"})
        names.push_back({stem, constant_value(constants, std::string("ev_step_") + stem)});
      break;
    case kKeyboard:
    case kKeyPress:
    case kKeyRelease:
      for (const auto& entry : constants.entries()) {
        if (entry.name.rfind("vk_", 0) == 0 && entry.value.is_real())
          names.push_back({entry.name, static_cast<int>(entry.value.real())});
      }
      // Letters and digits stand for their character codes, so "A" is 65 and "0" is 48; only
      // capital letters are listed.
      for (char c = 'A'; c <= 'Z'; ++c) names.push_back({std::string(1, c), c});
      for (char c = '0'; c <= '9'; ++c) names.push_back({std::string(1, c), c});
      break;
    case kMouse:
      for (const std::string& stem : mouse_stems())
        names.push_back({stem, constant_value(constants, "ev_" + stem)});
      break;
    case kOther: {
      names = {{"outside_room", 0}, {"intersect_boundary", 1}};
      for (const char* stem : {"game_start", "game_end", "room_start", "room_end", "no_more_lives",
                               "animation_end", "end_of_path", "no_more_health"})
        names.push_back({stem, constant_value(constants, std::string("ev_") + stem)});
      for (int user = 0; user < 16; ++user)
        names.push_back({"user" + std::to_string(user),
                         constant_value(constants, "ev_user" + std::to_string(user))});
      names.push_back({"close_button", constant_value(constants, "ev_close_button")});
      // Views have no constants of their own.
      for (int view = 0; view < 8; ++view)
        names.push_back({"outside_view" + std::to_string(view), 40 + view});
      for (int view = 0; view < 8; ++view)
        names.push_back({"boundary_view" + std::to_string(view), 50 + view});
      // These short aliases come after the full names, so EventNumberName for other event 0 still
      // answers outside_room, while "outside" is still read as 0.
      names.push_back({"outside", 0});
      names.push_back({"boundary", 1});
      break;
    }
    default:
      break;
  }
  return names;
}

const std::vector<NamedNumber>& names_of(int kind) {
  // Every kind's table is made once, at the first call, and shared by all later calls; the
  // language runs this initialisation only once, even with several threads.
  static const std::vector<std::vector<NamedNumber>> all = [] {
    std::vector<std::vector<NamedNumber>> kinds;
    for (int k = 0; k < kEventKindCount; ++k) kinds.push_back(make_names(k));
    return kinds;
  }();
  static const std::vector<NamedNumber> none;
  return kind >= 0 && kind < kEventKindCount ? all[static_cast<std::size_t>(kind)] : none;
}

}  // namespace

int EventNumberOfName(int kind, std::string_view name) {
  // Key names are vk_ constants, letters and digits, so the ev_ prefix is stripped for the other
  // kinds only.
  const bool prefixed =
      name.rfind("ev_", 0) == 0 && kind != kKeyboard && kind != kKeyPress && kind != kKeyRelease;
  if (prefixed) name.remove_prefix(3);
  // For steps the name may also carry step_: ev_step_begin becomes step_begin and then begin.
  // Without the ev_ prefix, step_begin is not shortened and matches nothing.
  if (prefixed && kind == kStep && name.rfind("step_", 0) == 0) name.remove_prefix(5);
  for (const NamedNumber& named : names_of(kind)) {
    if (named.name == name) return named.number;
  }
  return -1;
}

std::string EventNumberName(int kind, int number) {
  for (const NamedNumber& named : names_of(kind)) {
    if (named.number == number) return named.name;
  }
  return {};
}

std::vector<std::string> EventNumberNames(int kind) {
  std::vector<std::string> names;
  for (const NamedNumber& named : names_of(kind)) names.push_back(named.name);
  return names;
}

// Mouse and other events accept exactly the numbers that have a name, and the rest use ranges:
// alarm 11 passes, alarm 12 is refused. Kinds not named here, such as collision or trigger, only
// need a number of 0 or more.
std::string EventNumberFault(int kind, int number) {
  switch (kind) {
    case kCreate:
    case kDestroy:
    case kDraw:
      return number == 0 ? "" : "this event has only the number 0";
    case kAlarm:
      return number >= 0 && number < kAlarms
                 ? ""
                 : "there is no alarm " + std::to_string(number) + " (alarms are 0 to 11)";
    case kStep:
      return number >= 0 && number <= 2 ? ""
                                        : "there is no step event " + std::to_string(number) +
                                              " (0 normal, 1 begin, 2 end)";
    case kKeyboard:
    case kKeyPress:
    case kKeyRelease:
      return number >= 0 && number < kKeyCodes
                 ? ""
                 : "there is no key " + std::to_string(number) + " (key codes are 0 to 255)";
    case kMouse:
    case kOther:
      // Other event 45 passes because outside_view5 names it; other event 30 passes only if some
      // ev_ constant has that value.
      if (!EventNumberName(kind, number).empty()) return {};
      return "there is no " + std::string(kind == kMouse ? "mouse" : "other") + " event " +
             std::to_string(number);
    default:
      return number >= 0 ? "" : "an event number is 0 or more";
  }
}

}  // namespace kestrel::tools
