/*
 * Keeps the fixed table of standard actions and builds the CAction records that store actions.
 * StandardActions, FindStandardAction, ArgumentNames and ResourceKindOfArgument only read the
 * table, and the pointers they return point into it, so they stay valid for the whole program.
 * StandardFunctionAction turns one table row plus argument texts into a normal action that names
 * the row's function, converting each kind letter with StoredKind. BlockAction and RepeatAction
 * build the list-shaping control actions through ControlAction. The table is constexpr, so nothing
 * here changes after startup.
 */
#include "standard_actions.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrel::tools {
namespace {

// Library id written into every action built here, both the table-backed actions and the control
// actions.
constexpr int kStandardLibrary = 1;
// Kind stored for a table-backed action, as opposed to the control kinds 1 to 5 that BlockAction
// and RepeatAction use.
constexpr int kNormalAction = 0;
// Execution type stored, together with function_name, in every action StandardFunctionAction
// builds.
constexpr int kExecuteFunction = 1;

// Short aliases that let each table row read as columns: R in the first flag slot allows relative,
// Q in the second makes the action a question, A in the third allows apply_to, and _ leaves a slot
// false. After the flags each row holds kind letters, the action id and comma-separated argument
// names; for instance, action_move has kinds "le" and names "directions, speed".
constexpr bool R = true, Q = true, A = true, _ = false;

// Grouped as the action forms are: motion 1xx, objects and sprites 2xx,
// rooms and timing 3xx, questions and code 4xx, score 5xx, drawing 7xx,
// sound, resources and CD 8xx, particles 9xx, messages and splash screens
// 10xx, and the actions without effect 11xx.
constexpr StandardAction kStandardActions[] = {
    {"action_move", R, _, A, "le", 101, "directions, speed"},
    {"action_set_motion", R, _, A, "ee", 102, "direction, speed"},
    {"action_set_hspeed", R, _, A, "e", 103, "hspeed"},
    {"action_set_vspeed", R, _, A, "e", 104, "vspeed"},
    {"action_set_gravity", R, _, A, "ee", 105, "direction, gravity"},
    {"action_set_friction", R, _, A, "e", 106, "friction"},
    {"action_move_point", R, _, A, "eee", 107, "x, y, speed"},
    {"action_move_to", R, _, A, "ee", 108, "x, y"},
    {"action_move_start", _, _, A, "", 109, ""},
    {"action_move_random", _, _, A, "ee", 110, "hsnap, vsnap"},
    {"action_snap", _, _, A, "ee", 111, "hsnap, vsnap"},
    {"action_wrap", _, _, A, "e", 112, "direction"},
    {"action_reverse_xdir", _, _, A, "", 113, ""},
    {"action_reverse_ydir", _, _, A, "", 114, ""},
    {"action_move_contact", _, _, A, "eee", 115, "direction, maximum, against"},
    {"action_bounce", _, _, A, "ee", 116, "precise, against"},
    {"action_path", _, _, A, "eeee", 117, "path, speed, at_end, absolute"},
    {"action_path_end", _, _, A, "", 118, ""},
    {"action_path_position", R, _, A, "e", 119, "position"},
    {"action_path_speed", R, _, A, "e", 120, "speed"},
    {"action_linear_step", R, _, A, "eeee", 121, "x, y, step_size, against"},
    {"action_potential_step", R, _, A, "eeee", 122, "x, y, step_size, against"},
    {"action_create_object", R, _, A, "eee", 201, "object, x, y"},
    {"action_create_object_motion", R, _, A, "eeeee", 202, "object, x, y, speed, direction"},
    {"action_create_object_random", R, _, A, "eeeeee", 203,
     "object1, object2, object3, object4, x, y"},
    {"action_change_object", _, _, A, "ee", 204, "object, perform_events"},
    {"action_kill_object", _, _, A, "", 205, ""},
    {"action_kill_position", R, _, A, "ee", 206, "x, y"},
    {"action_sprite_set", _, _, A, "eee", 207, "sprite, subimage, speed"},
    {"action_set_sprite", _, _, A, "ee", 208, "sprite, scale"},
    {"action_sprite_transform", _, _, A, "eeee", 209, "xscale, yscale, angle, mirror"},
    {"action_sprite_color", _, _, A, "ee", 210, "colour, alpha"},
    {"action_another_room", _, _, _, "ee", 301, "room, transition"},
    {"action_previous_room", _, _, _, "e", 302, "transition"},
    {"action_next_room", _, _, _, "e", 303, "transition"},
    {"action_current_room", _, _, _, "e", 304, "transition"},
    {"action_if_previous_room", _, Q, _, "", 305, ""},
    {"action_if_next_room", _, Q, _, "", 306, ""},
    {"action_end_game", _, _, _, "", 307, ""},
    {"action_restart_game", _, _, _, "", 308, ""},
    {"action_save_game", _, _, _, "s", 309, "file_name"},
    {"action_load_game", _, _, _, "s", 310, "file_name"},
    {"action_set_alarm", R, _, A, "ee", 311, "steps, alarm"},
    {"action_sleep", _, _, _, "ee", 312, "milliseconds, redraw"},
    {"action_set_timeline", _, _, A, "ee", 313, "timeline, position"},
    {"action_timeline_set", _, _, A, "eeee", 314, "timeline, position, start, loop"},
    {"action_timeline_start", _, _, A, "", 315, ""},
    {"action_timeline_pause", _, _, A, "", 316, ""},
    {"action_timeline_stop", _, _, A, "", 317, ""},
    {"action_set_timeline_position", R, _, A, "e", 318, "position"},
    {"action_set_timeline_speed", R, _, A, "e", 319, "speed"},
    {"action_fullscreen", _, _, _, "e", 320, "how"},
    {"action_set_cursor", _, _, _, "ee", 321, "sprite, show_cursor"},
    {"action_snapshot", _, _, _, "s", 322, "file_name"},
    {"action_if_empty", R, Q, A, "eee", 401, "x, y, only_solid"},
    {"action_if_collision", R, Q, A, "eee", 402, "x, y, only_solid"},
    {"action_if_object", R, Q, A, "eee", 403, "object, x, y"},
    {"action_if_number", _, Q, _, "eee", 404, "object, number, comparison"},
    {"action_if", _, Q, A, "e", 405, "expression"},
    {"action_if_dice", _, Q, _, "e", 406, "sides"},
    {"action_if_question", _, Q, _, "s", 407, "question"},
    {"action_if_mouse", _, Q, _, "e", 408, "button"},
    {"action_if_aligned", _, Q, A, "ee", 409, "hsnap, vsnap"},
    {"action_if_variable", _, Q, A, "eee", 410, "value1, value2, comparison"},
    {"action_execute_script", _, _, A, "eeeeee", 411,
     "script, argument0, argument1, argument2, argument3, argument4"},
    {"action_inherited", _, _, A, "", 412, ""},
    {"action_set_score", R, _, _, "e", 501, "score"},
    {"action_if_score", _, Q, _, "ee", 502, "value, comparison"},
    {"action_set_life", R, _, _, "e", 503, "lives"},
    {"action_if_life", _, Q, _, "ee", 504, "value, comparison"},
    {"action_set_health", R, _, _, "e", 505, "health"},
    {"action_if_health", _, Q, _, "ee", 506, "value, comparison"},
    {"action_set_caption", _, _, _, "eseses", 507,
     "show_score, score_caption, show_lives, lives_caption, show_health, health_caption"},
    {"action_draw_score", R, _, A, "ees", 508, "x, y, caption"},
    {"action_draw_life", R, _, A, "ees", 509, "x, y, caption"},
    {"action_draw_life_images", R, _, A, "eee", 510, "x, y, sprite"},
    {"action_draw_health", R, _, A, "eeeeee", 511, "x1, y1, x2, y2, back_colour, bar_colour"},
    {"action_highscore_show", _, _, _, "eeeee", 512,
     "background, border, new_colour, other_colour, font_description"},
    {"action_highscore_clear", _, _, _, "", 513, ""},
    {"action_draw_sprite", R, _, A, "eeee", 701, "sprite, x, y, subimage"},
    {"action_draw_background", R, _, A, "eeee", 702, "background, x, y, tiled"},
    {"action_draw_text", R, _, A, "see", 703, "text, x, y"},
    {"action_draw_text_transformed", R, _, A, "seeeee", 704, "text, x, y, xscale, yscale, angle"},
    {"action_draw_variable", R, _, A, "eee", 705, "value, x, y"},
    {"action_draw_rectangle", R, _, A, "eeeee", 706, "x1, y1, x2, y2, outline"},
    {"action_draw_ellipse", R, _, A, "eeeee", 707, "x1, y1, x2, y2, outline"},
    {"action_draw_gradient_hor", R, _, A, "eeeeee", 708, "x1, y1, x2, y2, colour1, colour2"},
    {"action_draw_gradient_vert", R, _, A, "eeeeee", 709, "x1, y1, x2, y2, colour1, colour2"},
    {"action_draw_ellipse_gradient", R, _, A, "eeeeee", 710, "x1, y1, x2, y2, colour1, colour2"},
    {"action_draw_line", R, _, A, "eeee", 711, "x1, y1, x2, y2"},
    {"action_draw_arrow", R, _, A, "eeeee", 712, "x1, y1, x2, y2, size"},
    {"action_color", _, _, _, "e", 713, "colour"},
    {"action_font", _, _, _, "ee", 714, "font, align"},
    {"action_effect", R, _, A, "eeeeee", 715, "kind, x, y, size, colour, where"},
    {"action_sound", _, _, _, "ee", 801, "sound, loop"},
    {"action_end_sound", _, _, _, "ee", 802, "sound, unused"},
    {"action_if_sound", _, Q, _, "e", 803, "sound"},
    {"action_replace_sprite", _, _, _, "ese", 804, "sprite, file_name, subimages"},
    {"action_replace_background", _, _, _, "es", 805, "background, file_name"},
    {"action_replace_sound", _, _, _, "es", 806, "sound, file_name"},
    {"action_cd_play", _, _, _, "ee", 807, "first_track, last_track"},
    {"action_cd_stop", _, _, _, "", 808, ""},
    {"action_cd_pause", _, _, _, "", 809, ""},
    {"action_cd_resume", _, _, _, "", 810, ""},
    {"action_cd_present", _, Q, _, "", 811, ""},
    {"action_cd_playing", _, Q, _, "", 812, ""},
    {"action_partsyst_create", _, _, _, "e", 901, "depth"},
    {"action_partsyst_destroy", _, _, _, "", 902, ""},
    {"action_partsyst_clear", _, _, _, "", 903, ""},
    {"action_parttype_create", _, _, _, "eeeeee", 904,
     "type, shape, sprite, min_size, max_size, size_increment"},
    {"action_parttype_create_old", _, _, _, "eeeeee", 905,
     "type, shape, min_size, max_size, colour1, colour2"},
    {"action_parttype_color", _, _, _, "eeeeee", 906,
     "type, colour_kind, colour1, colour2, start_alpha, end_alpha"},
    {"action_parttype_life", _, _, _, "eee", 907, "type, min_life, max_life"},
    {"action_parttype_speed", _, _, _, "eeeeee", 908,
     "type, min_speed, max_speed, min_direction, max_direction, friction"},
    {"action_parttype_gravity", _, _, _, "eee", 909, "type, amount, direction"},
    {"action_parttype_secondary", _, _, _, "eeeee", 910,
     "type, step_type, step_count, death_type, death_count"},
    {"action_partemit_create", _, _, _, "eeeeee", 911, "emitter, shape, xmin, xmax, ymin, ymax"},
    {"action_partemit_destroy", _, _, _, "e", 912, "emitter"},
    {"action_partemit_burst", _, _, _, "eee", 913, "emitter, type, number"},
    {"action_partemit_stream", _, _, _, "eee", 914, "emitter, type, number"},
    {"action_message", _, _, _, "s", 1001, "message"},
    {"action_show_info", _, _, _, "", 1002, ""},
    {"action_show_video", _, _, _, "see", 1003, "file_name, full_screen, loop"},
    {"action_splash_video", _, _, _, "se", 1004, "file_name, loop"},
    {"action_splash_text", _, _, _, "s", 1005, "file_name"},
    {"action_splash_image", _, _, _, "s", 1006, "file_name"},
    {"action_splash_web", _, _, _, "se", 1007, "url, where"},
    {"action_splash_settings", _, _, _, "seeee", 1008,
     "caption, where, close_button, stop_on_key, stop_on_mouse"},
    {"action_webpage", _, _, _, "s", 1009, "url"},
    {"action_path_old", _, _, A, nullptr, 1101, nullptr},
    {"action_draw_font", _, _, _, nullptr, 1102, nullptr},
    {"action_draw_font_old", _, _, _, nullptr, 1103, nullptr},
    {"action_fill_color", _, _, _, nullptr, 1104, nullptr},
    {"action_line_color", _, _, _, nullptr, 1105, nullptr},
    {"action_highscore", _, _, _, nullptr, 1106, nullptr},
};

// Maps a table kind letter to the number stored in CAction: 'l' gives 1, 's' gives 2, and 'e' or
// any other letter gives 0. So action_move's kinds "le" are stored as 1, then 0.
int StoredKind(char letter) {
  switch (letter) {
    case 'l':
      return 1;
    case 's':
      return 2;
    default:
      return 0;
  }
}

// The list-shaping actions as the authoring tool's control tab stores them.
CAction ControlAction(int kind, int action_id) {
  // Only the library, id and kind are set here; RepeatAction adds its argument afterwards, and
  // block actions carry none.
  CAction action;
  action.library_id = kStandardLibrary;
  action.action_id = action_id;
  action.kind = kind;
  return action;
}

}  // namespace

// Maps each block keyword to a control action with its own kind and id; any other name, including
// an empty one, returns a default-constructed CAction.
CAction BlockAction(std::string_view name) {
  if (name == "begin") return ControlAction(1, 422);
  if (name == "end") return ControlAction(2, 424);
  if (name == "else") return ControlAction(3, 411);
  if (name == "exit") return ControlAction(4, 425);
  return CAction();
}

// A repeat carries its count as one argument of stored kind 0, the kind StoredKind gives an
// expression letter. The count is kept as the caller's text, taken by value and moved into the
// action.
CAction RepeatAction(std::string times) {
  CAction action = ControlAction(5, 423);
  action.argument_count = 1;
  action.argument_kinds = {0};
  action.argument_values = {std::move(times)};
  return action;
}

// Returns pointers in table order, which is also the row order of the actions page; they point
// into the constexpr table.
std::vector<const StandardAction*> StandardActions() {
  std::vector<const StandardAction*> all;
  for (const StandardAction& standard : kStandardActions) all.push_back(&standard);
  return all;
}

// Splits the names on ", ". For "x, y, speed" it finds the separator at 1, takes "x" and resumes
// at 3, then finds one at 4, takes "y" and resumes at 6, then finds none, clamps to the length 11
// and takes "speed". An empty list gives no names, and so does a null one, as on the 11xx rows.
std::vector<std::string> ArgumentNames(const StandardAction& standard) {
  std::vector<std::string> names;
  if (standard.argument_names == nullptr) return names;
  const std::string_view list = standard.argument_names;
  for (std::size_t start = 0; start < list.size();) {
    // find returns npos when no separator is left; min clamps it to the end so the last name is
    // taken whole.
    const std::size_t comma = std::min(list.find(", ", start), list.size());
    names.emplace_back(list.substr(start, comma - start));
    // Skipping two characters passes the separator; after the last name, start exceeds the size
    // and the loop ends.
    start = comma + 2;
  }
  return names;
}

// Finds the resource folder an argument name refers to, ignoring trailing digits. "object3" strips
// to "object" and gives "objects", while "x" or "speed" match nothing and give an empty string.
std::string ResourceKindOfArgument(std::string_view argument_name) {
  static constexpr std::pair<std::string_view, const char*> kKinds[] = {
      {"object", "objects"}, {"sprite", "sprites"},
      {"sound", "sounds"},   {"background", "backgrounds"},
      {"path", "paths"},     {"script", "scripts"},
      {"font", "fonts"},     {"timeline", "timelines"},
      {"room", "rooms"}};
  // find_last_not_of gives the position of the last non-digit, and adding one keeps that
  // character. A name made only of digits gets npos, which wraps to 0 and leaves an empty kind.
  const std::string_view kind =
      argument_name.substr(0, argument_name.find_last_not_of("0123456789") + 1);
  // The comparison is exact and case-sensitive, so "colour1" strips to "colour", which is not in
  // the list and gives empty.
  for (const auto& [name, folder] : kKinds) {
    if (kind == name) return folder;
  }
  return {};
}

// Linear search by function name over the table; the first matching row wins, and an unknown name
// gives nullptr.
const StandardAction* FindStandardAction(std::string_view function) {
  const auto* found = std::find_if(std::begin(kStandardActions), std::end(kStandardActions),
                                   [&](const StandardAction& a) { return function == a.function; });
  return found == std::end(kStandardActions) ? nullptr : found;
}

// Builds a normal action from a table row and the argument texts as given. The argument count
// follows the texts rather than the row, so the count of texts passed need not equal the count of
// names the row lists.
CAction StandardFunctionAction(const StandardAction& standard, std::vector<std::string> arguments) {
  CAction action;
  action.library_id = kStandardLibrary;
  action.action_id = standard.action_id;
  action.kind = kNormalAction;
  // Only whether the action may take relative, not and apply_to is copied from the row; the
  // settings themselves are not set here.
  action.may_be_relative = standard.relative_allowed;
  action.question = standard.question;
  action.has_apply_to = standard.has_apply_to;
  action.execution_type = kExecuteFunction;
  action.function_name = standard.function;
  action.argument_count = static_cast<int>(arguments.size());
  // Each argument gets the stored kind of the letter at its position. Arguments past the end of
  // the kind string, and all arguments of rows with no kind string, get 0, so action_move with
  // three texts stores kinds 1, 0, 0.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool known =
        standard.argument_kinds != nullptr && i < std::strlen(standard.argument_kinds);
    action.argument_kinds.push_back(known ? StoredKind(standard.argument_kinds[i]) : 0);
  }
  // The texts are moved in last, after their count has been read from them.
  action.argument_values = std::move(arguments);
  return action;
}

}  // namespace kestrel::tools
