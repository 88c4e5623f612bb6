/*
 * Draws the current room and keeps the textures that drawing uses. redraw_room moves the views
 * that follow instances, sorts instances and tiles deepest first, and then calls draw_region once
 * per visible view, or once for the whole room, under that view's viewport and projection.
 * draw_region lays down the colour and backgrounds, then merges instances, tiles and particle
 * systems by depth, then draws the foregrounds and the cursor. present_room then shows the frame.
 * The texture tables hold one handle per background and per sprite subimage, with -1 where there
 * is nothing to draw, and every drawing step skips those.
 */
#include "run/room_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "data/Runner_Load.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Support.h"
#include "lib/Particle_Main.h"
#include "run/Event_Main.h"
#include "run/Runner.h"
#include "run/particle_draw.h"

namespace kestrel {
namespace {

// Depths the device is given for the layers in front of and behind everything.
constexpr double kBackgroundDepth = 12000;
constexpr double kForegroundDepth = -12000;
// Instances, tiles and systems deeper than this are drawn at this depth, so they never sink to the
// depth of the backgrounds.
constexpr double kNearestInstanceDepth = 11000;
// The cursor sits in front of even the foregrounds.
constexpr double kCursorDepth = -13000;

// Returns -1 for an image without pixels; callers treat a negative handle as nothing to draw.
int texture_of(const TBitmap32& image, TextureTable& textures) {
  if (!image.has_pixels()) return -1;
  // The width is widened to size_t before multiplying, so the pixel count does not overflow an
  // int.
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(image.width) * image.height);
  std::memcpy(argb.data(), image.pixels.data(), argb.size() * sizeof(std::uint32_t));
  return textures.create_from_pixels(image.width, image.height, argb.data());
}

// The part of the room being drawn, as edges in room coordinates rather than as a size.
struct Rect {
  double left, top, right, bottom;
};

// All backgrounds of one layer share a single depth, set once here. Slots are drawn in order, so a
// later slot covers an earlier one.
void draw_backgrounds(Runner& runner, const Rect& rect, bool foreground) {
  runner.graphics.set_depth(foreground ? kForegroundDepth : kBackgroundDepth);
  for (std::size_t slot = 0; slot < runner.room->settings.backgrounds.size(); ++slot) {
    const CBack& back = runner.room->settings.backgrounds[slot];
    if (!back.visible || back.foreground != foreground) continue;
    const int texture = runner.background_texture(back.background);
    if (texture < 0) continue;
    draw_texture_tiled(runner.graphics, texture, back.x, back.y, back.xscale, back.yscale,
                       back.blend, back.alpha, back.htiled, back.vtiled,
                       {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
  }
}

// A negative scale puts the far edge before the start, so min and max order the edges. For
// example, x 100 with width 32 and xscale -1 spans 68..100, and the tile is kept when that span
// meets the rect.
void draw_tile(Runner& runner, const RoomTile& tile, const Rect& rect) {
  const double x1 = tile.x, x2 = tile.x + tile.width * tile.xscale;
  const double y1 = tile.y, y2 = tile.y + tile.height * tile.yscale;
  if (std::max(x1, x2) < rect.left || std::min(x1, x2) > rect.right ||
      std::max(y1, y2) < rect.top || std::min(y1, y2) > rect.bottom) {
    return;
  }
  const int texture = runner.background_texture(tile.background);
  if (texture < 0) return;
  runner.graphics.set_depth(std::min(tile.depth, kNearestInstanceDepth));
  draw_texture_part(runner.graphics, texture, tile.left, tile.top, tile.width, tile.height, tile.x,
                    tile.y, tile.xscale, tile.yscale, tile.blend, tile.alpha);
}

// Only drawing reads the device's depth, so an instance that draws nothing
// leaves it alone. `any_draw_event`: whether any object has a draw event.
void draw_instance(Runner& runner, CInstance& instance, bool any_draw_event) {
  const double depth = std::min(instance.depth, kNearestInstanceDepth);
  // When no object has a draw event, the per-instance lookup is skipped. An instance whose object
  // has one runs it instead of the default sprite drawing.
  if (any_draw_event &&
      runner.event_lists.resolved(runner, instance.object_index, kEventDraw, 0).actions !=
          nullptr) {
    runner.graphics.set_depth(depth);
    perform_event(runner, instance, instance, instance.object_index, kEventDraw, 0);
    return;
  }
  const CSprite* sprite = runner.game.sprites.get(instance.sprite());
  if (sprite == nullptr || sprite->images.empty()) return;
  runner.graphics.set_depth(depth);
  const auto frames = static_cast<std::int64_t>(sprite->images.size());
  // Wraps the subimage into range, negatives included. With 4 frames and image_index -1.5, the
  // floor is -2, -2 % 4 is -2, and adding 4 gives frame 2.
  std::int64_t frame = static_cast<std::int64_t>(std::floor(instance.image_index)) % frames;
  if (frame < 0) frame += frames;
  const int texture = runner.sprite_texture(instance.sprite(), static_cast<int>(frame));
  if (texture < 0) return;
  // The instance angle is in degrees and the drawing call takes radians.
  draw_texture_ext(runner.graphics, texture, instance.x(), instance.y(), sprite->xorig,
                   sprite->yorig, instance.xscale(), instance.yscale(),
                   instance.angle() * std::numbers::pi / 180, instance.image_blend,
                   instance.image_alpha);
}

// The cursor sprite at the mouse, in front of everything, showing one
// subimage after the other as the steps go by.
void draw_cursor(Runner& runner) {
  const std::int32_t cursor = runner.score.cursor_sprite;
  const CSprite* sprite = runner.game.sprites.get(cursor);
  if (sprite == nullptr || sprite->images.empty()) return;
  const auto frames = static_cast<std::int32_t>(sprite->images.size());
  // The subimage advances by one each step. With 3 frames at step 7, frame 1 is shown.
  const int texture = runner.sprite_texture(cursor, runner.step_counter % frames);
  if (texture < 0) return;
  const PointD mouse = runner.layout.mouse_room();
  runner.graphics.set_depth(kCursorDepth);
  draw_texture_ext(runner.graphics, texture, mouse.x, mouse.y, sprite->xorig, sprite->yorig, 1, 1,
                   0, 0xFFFFFF, 1);
}

// The automatically drawn particle systems, deepest first (in id order at
// equal depths).
std::vector<const ParticleSystem*> drawn_particle_systems(Runner& runner) {
  std::vector<const ParticleSystem*> systems;
  particles_of(runner.engine).systems.each([&](const ParticleSystem& system) {
    if (system.automatic_draw) systems.push_back(&system);
  });
  // Deeper systems come first. The stable sort keeps the visiting order among systems of equal
  // depth.
  std::stable_sort(
      systems.begin(), systems.end(),
      [](const ParticleSystem* a, const ParticleSystem* b) { return a->depth > b->depth; });
  return systems;
}

// Backgrounds, then instances, tiles and particle systems merged by depth (a
// tile covers an instance of the same depth, and both cover a system of
// that depth), then foregrounds and the cursor.
void draw_region(Runner& runner, const Rect& rect) {
  const CRoom& room = runner.room->settings;
  // In 3D mode each region, and so each view, starts with a cleared depth buffer.
  if (runner.graphics.states().mode_3d) runner.graphics.clear_depth();
  if (room.show_colour) draw_clear(runner.graphics, room.colour, 1);
  draw_backgrounds(runner, rect, false);
  RoomInstances& instances = runner.instances();
  const auto& tiles = runner.room->settings.tiles;
  const std::vector<const ParticleSystem*> systems = drawn_particle_systems(runner);
  // s is the next undrawn system, shared by every call of the lambda during the walk.
  std::size_t s = 0;
  // Systems no shallower than the next item are drawn before it; depths
  // closer than 0.01 count as the same.
  const auto draw_systems_down_to = [&](double depth) {
    // The tolerance makes a system at depth 100.005 count as depth 100. It is then drawn before an
    // item at 100, because 100.005 > 100 - 0.01, and the item covers it.
    for (; s < systems.size() && systems[s]->depth > depth - 0.01; ++s) {
      runner.graphics.set_depth(std::min(systems[s]->depth, kNearestInstanceDepth));
      draw_particle_system(runner, *systems[s]);
    }
  };
  // Without a draw event the walk runs no game code, so this holds throughout.
  const bool any_draw_event = !runner.event_lists.objects(kEventDraw, 0).empty();
  std::int32_t i = 0;
  std::size_t t = 0;
  // Merges two lists that redraw_room sorted deepest first. Skipped items advance only their own
  // list.
  while (i < instances.count() || t < tiles.size()) {
    if (i < instances.count() && (instances.at(i).destroyed || !instances.at(i).visible)) {
      ++i;
    } else if (t < tiles.size() && !tiles[t].visible) {
      ++t;
    } else if (i >= instances.count() ||
               (t < tiles.size() && tiles[t].depth > instances.at(i).depth)) {
      draw_systems_down_to(tiles[t].depth);
      draw_tile(runner, tiles[t++], rect);
    } else {
      draw_systems_down_to(instances.at(i).depth);
      draw_instance(runner, instances.at(i++), any_draw_event);
    }
  }
  // Draws the systems that are shallower than every instance and tile.
  draw_systems_down_to(-std::numeric_limits<double>::infinity());
  draw_backgrounds(runner, rect, true);
  draw_cursor(runner);
}

// Moves each visible view that follows an instance so that the instance
// stays inside its borders, within the room and the view's speed.
void follow_views(Runner& runner) {
  CRoom& room = runner.room->settings;
  ViewTransforms& table = runner.layout.views();
  // Every entry is reset first, so invisible views, and all views when views are off, leave a
  // cleared entry.
  for (ViewTransform& entry : table) entry = ViewTransform{};
  if (!room.views_enabled) return;
  for (std::size_t v = 0; v < room.views.size(); ++v) {
    CView& view = room.views[v];
    if (!view.visible) continue;
    const CInstance* followed = nullptr;
    // Values from kFirstInstanceId up name one instance. A lower value is an object, followed
    // through its first instance that is not destroyed.
    if (view.object >= kFirstInstanceId) {
      followed = runner.instances().find(view.object);
    } else {
      for (const CInstance* candidate : runner.instances().exact(view.object)) {
        if (!candidate->destroyed) {
          followed = candidate;
          break;
        }
      }
    }
    // find can return a destroyed instance, which is not followed.
    if (followed != nullptr && !followed->destroyed) {
      const auto follow = [](int start, int size, int border, int position, int room_size,
                             int speed) {
        int edge = start;
        if (2 * border >= size)
          edge = position - size / 2;
        else if (position - border < start)
          edge = position - border;
        else if (start + size < position + border)
          edge = position + border - size;
        if (edge < 0) edge = 0;
        if (edge + size > room_size) edge = room_size - size;
        if (speed >= 0) edge = std::clamp(edge, start - speed, start + speed);
        return edge;
      };
      // Positions are rounded to whole pixels before the view is fitted.
      view.xview = follow(view.xview, view.wview, view.hborder, round_to_int(followed->x()),
                          room.width, view.hspeed);
      view.yview = follow(view.yview, view.hview, view.vborder, round_to_int(followed->y()),
                          room.height, view.vspeed);
    }
  }
  // Publishes every visible view, followed or not, with the positions just updated.
  for (std::size_t v = 0; v < room.views.size(); ++v) {
    const CView& view = room.views[v];
    if (!view.visible) continue;
    table[v] = {true,
                double(view.xview),
                double(view.yview),
                double(view.wview),
                double(view.hview),
                double(view.xport),
                double(view.yport),
                double(view.wport),
                double(view.hport),
                view.angle};
  }
}

// The room's caption followed by the score, lives and health that are shown.
std::string window_caption(const Runner& runner) {
  const GameScore& s = runner.score;
  std::string caption = runner.room->settings.caption;
  // The score shows only once set explicitly or while positive. Lives and health show whenever
  // their flags are on, and health is rounded.
  if (s.show_score && (s.score_shown_explicitly || s.score > 0)) {
    caption += " " + s.caption_score + std::to_string(s.score);
  }
  if (s.show_lives) caption += " " + s.caption_lives + std::to_string(s.lives);
  if (s.show_health) caption += " " + s.caption_health + std::to_string(round_to_int(s.health));
  return caption;
}

}  // namespace

void prepare_textures(Runner& runner) {
  runner.background_textures.clear();
  for (int index = 0; index < runner.game.backgrounds.count(); ++index) {
    refresh_background_texture(runner, index);
  }
  runner.sprite_textures.clear();
  for (int index = 0; index < runner.game.sprites.count(); ++index) {
    refresh_sprite_textures(runner, index);
  }
  runner.fonts.prepare_textures(runner.graphics.textures());
  prepare_particle_textures(runner);
}

void refresh_background_texture(Runner& runner, std::int32_t index) {
  // Negative indices are ignored. The table grows as needed, and new entries are -1.
  if (index < 0) return;
  auto& textures = runner.background_textures;
  if (textures.size() <= static_cast<std::size_t>(index)) {
    textures.resize(static_cast<std::size_t>(index) + 1, -1);
  }
  int& texture = textures[static_cast<std::size_t>(index)];
  // The old handle is released before the new one replaces it.
  runner.graphics.textures().free(texture);
  texture = -1;
  // A missing background leaves the entry at -1.
  if (const CBackground* background = runner.game.backgrounds.get(index)) {
    texture = texture_of(background->image, runner.graphics.textures());
  }
}

// One handle per subimage, -1 for an image without pixels, so entry i still matches subimage i.
void refresh_sprite_textures(Runner& runner, std::int32_t index) {
  if (index < 0) return;
  auto& textures = runner.sprite_textures;
  if (textures.size() <= static_cast<std::size_t>(index)) {
    textures.resize(static_cast<std::size_t>(index) + 1);
  }
  auto& frames = textures[static_cast<std::size_t>(index)];
  for (const int texture : frames) runner.graphics.textures().free(texture);
  frames.clear();
  if (const CSprite* sprite = runner.game.sprites.get(index)) {
    for (const TBitmap32& image : sprite->images) {
      frames.push_back(texture_of(image, runner.graphics.textures()));
    }
  }
}

void fit_region_to_room(Runner& runner) {
  const CRoom& room = runner.room->settings;
  int width = room.width;
  int height = room.height;
  if (room.views_enabled) {
    // With views on, the region is the bounding box of the visible ports, at least 8 by 8. For
    // example, ports 0,0,640x480 and 640,0,320x480 give 960x480.
    width = height = 8;
    for (const CView& view : room.views) {
      if (!view.visible) continue;
      width = std::max(width, view.xport + view.wport);
      height = std::max(height, view.yport + view.hport);
    }
  }
  const platform::DisplayMode screen = runner.layout.display_mode();
  // The region is capped to the screen only when the display mode reports a size.
  if (screen.width > 0) width = std::min(width, screen.width);
  if (screen.height > 0) height = std::min(height, screen.height);
  // When the layout and the graphics already have this size, nothing is reset.
  if (width == runner.layout.region_width() && height == runner.layout.region_height() &&
      width == runner.graphics.region_width() && height == runner.graphics.region_height()) {
    return;
  }
  runner.layout.set_region_size(width, height, true);
  runner.layout.reset_to_default();
  runner.graphics.set_region(width, height);
}

void redraw_room(Runner& runner) {
  // Without a device nothing is drawn, and the caption is left alone.
  if (!runner.graphics.has_device()) return;
  follow_views(runner);
  // draw_region's merge needs instances and tiles sorted deepest first. The stable sort keeps the
  // existing order of tiles at equal depth.
  runner.instances().sort_by_depth();
  auto& tiles = runner.room->settings.tiles;
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
  Graphics& graphics = runner.graphics;
  const CRoom& room = runner.room->settings;
  if (room.views_enabled) {
    graphics.set_viewport(0, 0, graphics.region_width(), graphics.region_height());
    // The whole region is cleared first, so any area outside the ports shows the layout colour.
    draw_clear(graphics, runner.layout.color(), 1);
    for (std::size_t v = 0; v < room.views.size(); ++v) {
      const CView& view = room.views[v];
      // Set before the visibility check, so view_current reads v while view v is drawn.
      runner.view_current = static_cast<std::int32_t>(v);
      if (!view.visible) continue;
      graphics.set_viewport(view.xport, view.yport, view.wport, view.hport);
      graphics.set_projection(view.xview, view.yview, view.wview, view.hview, view.angle);
      Rect rect{double(view.xview), double(view.yview), double(view.xview + view.wview),
                double(view.yview + view.hview)};
      // A rotated view can show room beyond its rectangle. The rect is widened by half the other
      // side on each edge, so for wview 640 and hview 480 it spans xview-240 to xview+880.
      if (std::abs(view.angle) >= 0.01) {
        rect = {double(view.xview - view.hview / 2), double(view.yview - view.wview / 2),
                double(view.xview + view.wview + view.hview / 2),
                double(view.yview + view.hview + view.wview / 2)};
      }
      draw_region(runner, rect);
    }
  } else {
    graphics.set_viewport(0, 0, graphics.region_width(), graphics.region_height());
    graphics.set_projection(0, 0, room.width, room.height, 0);
    draw_region(runner, {0, 0, double(room.width), double(room.height)});
  }
  // Afterwards drawing returns to the whole region in screen coordinates, with view 0 as current.
  runner.view_current = 0;
  graphics.set_viewport(0, 0, graphics.region_width(), graphics.region_height());
  graphics.set_projection(0, 0, graphics.region_width(), graphics.region_height(), 0);
  runner.layout.set_caption(window_caption(runner));
}

void present_room(Runner& runner) {
  if (!runner.graphics.has_device()) return;
  const platform::ScreenRectangle target = runner.layout.destination();
  runner.graphics.device()->present(target.x, target.y, target.width, target.height,
                                    vertex_colour(runner.layout.color(), 1));
}

}  // namespace kestrel
