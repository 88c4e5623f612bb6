/*
 * Gathers the built-in function families into one ordered table and registers them, with the
 * built-in variables, in a script engine. register_families adds the variable groups first, then
 * walks function_families and hands each family's add the engine's function registry, so the
 * table's order is the order of registration.
 */
#include "run/functions/families.h"

#include "lib/Function_Data_Structures.h"
#include "lib/Function_Particles.h"
#include "lib/library_functions.h"
#include "script/script_engine.h"

namespace kestrel {

const std::vector<FunctionFamily>& function_families() {
  // This is a function-local static, built on the first call and kept until the program ends, so
  // the returned reference stays valid and every call sees the same entries.
  static const std::vector<FunctionFamily> families = {
      {"The game: rooms, ending, restarting, saving and loading", &register_game_functions},
      {"Instances: creating, finding, destroying, events", &register_interaction_functions},
      {"Drawing", &register_graphics_functions},
      {"Sprite resources", &register_sprite_functions},
      {"Background resources", &register_background_functions},
      {"Surfaces and transitions", &register_surface_functions},
      {"3D drawing and models", &register_3d_functions},
      {"Fonts", &register_font_functions},
      {"Collisions", &register_collision_functions},
      {"Paths", &register_path_functions},
      {"Time lines", &register_time_line_functions},
      {"Object resources", &register_object_functions},
      {"Room resources", &register_room_functions},
      {"Motion planning", &register_motion_functions},
      {"Keyboard, mouse and joysticks", &register_input_functions},
      {"The game window and the display", &register_window_functions},
      {"The screen and its frame", &register_screen_functions},
      {"Game information", &register_information_functions},
      {"Messages, questions and system dialogs", &register_message_functions},
      {"Highscores", &register_highscore_functions},
      {"Splash screens", &register_splash_functions},
      {"Tiles", &register_tile_functions},
      {"Sounds, music and CD", &register_sound_functions},
      {"Standard actions", &register_action_functions},
      {"Data structures", &register_data_structure_functions},
      {"Particles", &register_particle_functions},
      {"The system and the clipboard", &register_system_functions},
      {"Dates and times", &register_date_functions},
      {"Files", &register_file_functions},
      {"Included files", &register_included_file_functions},
      {"The registry", &register_registry_functions},
      {"INI files", &register_ini_functions},
      {"External libraries", &register_external_functions},
      {"Multiplayer", &register_multiplayer_functions},
  };
  return families;
}

void register_families(ScriptEngine& engine) {
  // The variable groups take the whole ScriptEngine rather than its FunctionRegistry, so they
  // cannot be rows of the table. They are called here one by one, before any function family.
  register_instance_variables(engine);
  register_room_variables(engine);
  register_room_display_variables(engine);
  register_input_variables(engine);
  register_score_variables(engine);
  register_event_variables(engine);
  register_system_variables(engine);

  // Each family gets only engine.functions, and adding a row to the table above is enough to have
  // it registered here at its place in the order.
  for (const FunctionFamily& family : function_families()) family.add(engine.functions);
}

}  // namespace kestrel
