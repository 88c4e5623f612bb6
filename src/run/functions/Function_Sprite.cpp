/*
 * Implements the sprite builtins over the game's sprite list: queries, origin and alpha changes,
 * loading from picture or sprite files, capturing from the screen or a surface, deleting,
 * duplicating, assigning, merging, saving and rebuilding collision masks. Handlers take the sprite
 * index as a script real and look it up in sprites_of. Every handler that changes a sprite's
 * pictures finishes with refresh_sprite_textures for that index, directly or through store,
 * add_new or append_image. Registration binds each script name to a handler and argument count,
 * listing sprite_name under two names.
 */
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "data/Runner_Load.h"
#include "graphics/image/BM32_Bitmap.h"
#include "graphics/image/BM32_Effect.h"
#include "run/Runner.h"
#include "run/functions/families.h"
#include "run/resource_images.h"
#include "run/room_draw.h"
#include "script/Code_Error.h"

namespace kestrel {
namespace {

using Args = const RValue*;

constexpr char kAddToMissing[] = "Trying to add to non-existing sprite.";
constexpr char kReplaceMissing[] = "Trying to replace non-existing sprite.";
constexpr char kDeleteMissing[] = "Trying to delete non-existing sprite.";
constexpr char kDuplicateMissing[] = "Trying to duplicate non-existing sprite.";
constexpr char kAssignFailed[] = "Error assigning a sprite.";
constexpr char kMergeToMissing[] = "Trying to merge to non-existing sprite.";
constexpr char kMergeFromMissing[] = "Trying to merge from non-existing sprite.";
constexpr char kSaveMissing[] = "Trying to save non-existing sprite bitmap.";
constexpr char kSaveNoName[] = "Trying to save sprite bitmap to empty image file name.";
constexpr char kSecureSave[] = "In secure mode you cannot save sprite bitmap to file ";
constexpr char kMaskMissing[] = "Trying to set collision mode for non-existing sprite.";

int whole(const RValue& value) {
  return round_to_int32(value.real());
}
// The screen and surface captures take a flag as set only above one half.
bool capture_flag(const RValue& value) {
  // The test is strict: 0.5 gives false while 0.6 or 1 gives true.
  return value.real() > 0.5;
}

ResourceList<CSprite>& sprites_of(ScriptEngine& engine) {
  return runner_of(engine).game.sprites;
}

// Every sprite appended by add_new or made by sprite_duplicate gets this same name.
constexpr char kNewName[] = "__newsprite";

// Puts the sprite into the slot `index` and makes its textures.
void store(ScriptEngine& engine, int index, CSprite sprite) {
  // The put replaces whatever sat in the slot, and the refresh comes after it so the slot's
  // textures are made from the new pictures.
  sprites_of(engine).put(index, std::move(sprite));
  refresh_sprite_textures(runner_of(engine), index);
}
// Appends a sprite made at run time; its index.
int add_new(ScriptEngine& engine, CSprite sprite) {
  const int index = sprites_of(engine).add_new(kNewName, std::move(sprite));
  refresh_sprite_textures(runner_of(engine), index);
  return index;
}

// A sprite made from a picture file as sprite_add and sprite_replace read it:
// (fname, imgnumb, removeback, smooth, xorig, yorig); none when it cannot be read.
std::optional<CSprite> sprite_from_file(Args a) {
  std::vector<TBitmap32> pictures;
  std::string error;
  const std::string name = a[0].str();
  // A failed load and a file with no pictures both give none, so sprite_add returns -1 and
  // sprite_replace returns 0 without further checks.
  if (!LoadPictureFile(name, pictures, error) || pictures.empty()) return std::nullopt;
  CSprite sprite;
  // A GIF's pictures become the subimages exactly as loaded and imgnumb is not used; any other
  // file is cut into imgnumb frames.
  if (has_extension(name, ".gif")) {
    sprite.images = std::move(pictures);
  } else {
    const TBitmap32& whole_picture = pictures.front();
    // An imgnumb below 1 counts as 1. Frames are width / count wide, so a 100-pixel strip with
    // imgnumb 3 gives three 33-pixel frames and drops the last column. A count wider than the
    // picture gives width 0, which yields none.
    const int count = std::max(whole(a[1]), 1);
    const int width = whole_picture.width / count;
    if (width < 1) return std::nullopt;
    for (int i = 0; i < count; ++i) {
      sprite.images.push_back(CropImage(whole_picture, i * width, 0, width, whole_picture.height));
    }
  }
  // removeback and smooth are applied to every subimage, including each GIF frame.
  for (TBitmap32& image : sprite.images) PreparePicture(image, is_true(a[2]), is_true(a[3]));
  sprite.xorig = whole(a[4]);
  sprite.yorig = whole(a[5]);
  // New sprites start with separate masks off and default mask settings; sprite_collision_mask is
  // the way to change either.
  sprite.MakeMasks(false, MaskSettings{});
  return sprite;
}

// A subimage added to a sprite takes the sprite's size; the masks are made
// again with the defaults, keeping the sprite's choice of separate masks.
void append_image(ScriptEngine& engine, int index, TBitmap32 image) {
  // The index must already exist: get is dereferenced with no null test, and add_capture checks
  // exists before calling.
  CSprite& sprite = *sprites_of(engine).get(index);
  ResizeImage(image, sprite.width(), sprite.height());
  sprite.images.push_back(std::move(image));
  sprite.MakeMasks(sprite.separate_masks, MaskSettings{});
  refresh_sprite_textures(runner_of(engine), index);
}

// A new sprite of one captured subimage, made as from a file.
int create_from_capture(ScriptEngine& engine, std::optional<TBitmap32> image, bool remove_back,
                        bool smooth, int xorig, int yorig) {
  // A failed capture gives -1, the same value sprite_add returns for an unreadable file, with no
  // error report.
  if (!image) return -1;
  PreparePicture(*image, remove_back, smooth);
  CSprite sprite;
  sprite.images.push_back(std::move(*image));
  sprite.xorig = xorig;
  sprite.yorig = yorig;
  sprite.MakeMasks(false, MaskSettings{});
  return add_new(engine, std::move(sprite));
}

void add_capture(ScriptEngine& engine, int index, std::optional<TBitmap32> image, bool remove_back,
                 bool smooth) {
  // The missing target is reported before the capture is examined, so it is reported even when the
  // capture also failed. A failed capture for an existing sprite returns silently.
  if (!sprites_of(engine).exists(index)) {
    report_action_error(engine, kAddToMissing, false);
    return;
  }
  if (!image) return;
  PreparePicture(*image, remove_back, smooth);
  append_image(engine, index, std::move(*image));
}

void sprite_exists(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  r.set_real(sprites_of(e).exists(whole(a[0])) ? 1 : 0);
}
void sprite_name(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  r.set_text(sprites_of(e).name(whole(a[0])));
}
// A number read from the sprite; -1 for a sprite that does not exist.
template <int (*read)(const CSprite&)>
void sprite_get(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  const CSprite* sprite = sprites_of(e).get(whole(a[0]));
  // Each getter below becomes its own handler through this template; a missing sprite gives -1
  // without any error report.
  r.set_real(sprite != nullptr ? read(*sprite) : -1);
}
int number_of(const CSprite& s) {
  return static_cast<int>(s.images.size());
}
int width_of(const CSprite& s) {
  return s.width();
}
int height_of(const CSprite& s) {
  return s.height();
}
int xoffset_of(const CSprite& s) {
  return s.xorig;
}
int yoffset_of(const CSprite& s) {
  return s.yorig;
}
int box_left(const CSprite& s) {
  return s.box.left;
}
int box_right(const CSprite& s) {
  return s.box.right;
}
int box_top(const CSprite& s) {
  return s.box.top;
}
int box_bottom(const CSprite& s) {
  return s.box.bottom;
}

void sprite_set_offset(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&, Args a) {
  // An unknown index is ignored without a report, and no texture refresh follows the origin
  // change.
  if (CSprite* sprite = sprites_of(e).get(whole(a[0]))) {
    sprite->xorig = whole(a[1]);
    sprite->yorig = whole(a[2]);
  }
}

void sprite_set_alpha_from_sprite(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&,
                                  Args a) {
  const int index = whole(a[0]);
  CSprite* sprite = sprites_of(e).get(index);
  const CSprite* source = sprites_of(e).get(whole(a[1]));
  // An empty source would make the modulo below divide by zero, so it leaves before the copy.
  if (sprite == nullptr || source == nullptr || source->images.empty()) return;
  // A copy, in case a sprite takes its alpha from itself.
  const std::vector<TBitmap32> alphas = source->images;
  for (std::size_t i = 0; i < sprite->images.size(); ++i) {
    // Source frames wrap around: a 5-frame sprite taking alpha from a 2-frame source uses source
    // frames 0, 1, 0, 1, 0.
    TakeAlphaFrom(sprite->images[i], alphas[i % alphas.size()]);
  }
  refresh_sprite_textures(runner_of(e), index);
}

void sprite_add(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  std::optional<CSprite> sprite = sprite_from_file(a);
  r.set_real(sprite ? add_new(e, std::move(*sprite)) : -1);
}
void sprite_replace(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  const int index = whole(a[0]);
  // Unlike the lookups elsewhere, this is a range test against count, not an exists test, and an
  // out-of-range index also returns 0.
  if (index < 0 || index >= sprites_of(e).count()) {
    report_action_error(e, kReplaceMissing, false);
    r.set_real(0);
    return;
  }
  // a + 1 skips the index, so sprite_from_file sees fname first, the same argument layout as
  // sprite_add.
  std::optional<CSprite> sprite = sprite_from_file(a + 1);
  if (sprite) store(e, index, std::move(*sprite));
  // An unreadable file leaves the old sprite untouched and returns 0 without an error report.
  r.set_real(sprite ? 1 : 0);
}
void sprite_add_sprite(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  CSprite sprite;
  r.set_real(read_sprite_file(a[0].str(), sprite) ? add_new(e, std::move(sprite)) : -1);
}
void sprite_replace_sprite(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r,
                           Args a) {
  const int index = whole(a[0]);
  if (index < 0 || index >= sprites_of(e).count()) {
    report_action_error(e, kReplaceMissing, false);
    r.set_real(0);
    return;
  }
  CSprite sprite;
  const bool read = read_sprite_file(a[1].str(), sprite);
  if (read) store(e, index, std::move(sprite));
  r.set_real(read ? 1 : 0);
}

void sprite_create_from_screen(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r,
                               Args a) {
  // Arguments are the screen rectangle, removeback, smooth and the origin; the new index or -1 is
  // returned.
  r.set_real(create_from_capture(
      e, capture_screen(runner_of(e), whole(a[0]), whole(a[1]), whole(a[2]), whole(a[3])),
      capture_flag(a[4]), capture_flag(a[5]), whole(a[6]), whole(a[7])));
}
void sprite_add_from_screen(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&,
                            Args a) {
  // The first argument is the sprite to extend, and the next four give the screen rectangle handed
  // to capture_screen.
  add_capture(e, whole(a[0]),
              capture_screen(runner_of(e), whole(a[1]), whole(a[2]), whole(a[3]), whole(a[4])),
              capture_flag(a[5]), capture_flag(a[6]));
}
void sprite_create_from_surface(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r,
                                Args a) {
  // capture_surface takes five arguments, one more than capture_screen, so the flags and origin
  // sit one place later than in the screen form.
  r.set_real(create_from_capture(e,
                                 capture_surface(runner_of(e), whole(a[0]), whole(a[1]),
                                                 whole(a[2]), whole(a[3]), whole(a[4])),
                                 capture_flag(a[5]), capture_flag(a[6]), whole(a[7]), whole(a[8])));
}
void sprite_add_from_surface(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&,
                             Args a) {
  add_capture(e, whole(a[0]),
              capture_surface(runner_of(e), whole(a[1]), whole(a[2]), whole(a[3]), whole(a[4]),
                              whole(a[5])),
              capture_flag(a[6]), capture_flag(a[7]));
}

void sprite_delete(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  const int index = whole(a[0]);
  if (!sprites_of(e).exists(index)) {
    report_action_error(e, kDeleteMissing, false);
    r.set_real(0);
    return;
  }
  // Instances that show the sprite keep its index and draw nothing.
  sprites_of(e).remove(index);
  // The refresh runs for the emptied slot too, using the same index.
  refresh_sprite_textures(runner_of(e), index);
  r.set_real(1);
}
void sprite_duplicate(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  // A negative result marks a missing source; it is reported, and that same value is what the
  // script receives.
  const int index = sprites_of(e).duplicate(kNewName, whole(a[0]));
  if (index < 0) report_action_error(e, kDuplicateMissing, false);
  refresh_sprite_textures(runner_of(e), index);
  r.set_real(index);
}
void sprite_assign(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue& r, Args a) {
  const int index = whole(a[0]);
  // Textures are refreshed only for the first index, and only when assign reports success; every
  // failure gets the one generic message.
  const bool assigned = sprites_of(e).assign(index, whole(a[1]));
  if (assigned) {
    refresh_sprite_textures(runner_of(e), index);
  } else {
    report_action_error(e, kAssignFailed, false);
  }
  r.set_real(assigned ? 1 : 0);
}
void sprite_merge(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&, Args a) {
  const int index = whole(a[0]);
  CSprite* sprite = sprites_of(e).get(index);
  const CSprite* other = sprites_of(e).get(whole(a[1]));
  if (sprite == nullptr) {
    report_action_error(e, kMergeToMissing, false);
    return;
  }
  if (other == nullptr) {
    report_action_error(e, kMergeFromMissing, false);
    return;
  }
  // Taken before any is added, in case a sprite merges with itself.
  std::vector<TBitmap32> images = other->images;
  // The target's size is read once, before any picture is appended, and every merged picture is
  // resized to it.
  const int width = sprite->width(), height = sprite->height();
  for (TBitmap32& image : images) {
    ResizeImage(image, width, height);
    sprite->images.push_back(std::move(image));
  }
  // Masks are rebuilt with default settings, so settings from an earlier sprite_collision_mask
  // call are not carried over.
  sprite->MakeMasks(sprite->separate_masks, MaskSettings{});
  refresh_sprite_textures(runner_of(e), index);
}

// The sprite to save; reports and gives none for a missing sprite or an empty name.
const CSprite* sprite_to_save(ScriptEngine& e, const RValue& index, const std::string& name) {
  const CSprite* sprite = sprites_of(e).get(whole(index));
  if (sprite == nullptr) {
    report_action_error(e, kSaveMissing, false);
  } else if (name.empty()) {
    report_action_error(e, kSaveNoName, false);
    // The sprite exists but the name is empty; null is returned so each caller needs only one
    // test.
    sprite = nullptr;
  }
  return sprite;
}
void sprite_save(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&, Args a) {
  const std::string name = a[2].str();
  const CSprite* sprite = sprite_to_save(e, a[0], name);
  const int subimage = whole(a[1]);
  // A subimage index outside 0 to count - 1 returns silently, after any missing-sprite or
  // empty-name report.
  if (sprite == nullptr || subimage < 0 || subimage >= static_cast<int>(sprite->images.size()))
    return;
  save_picture(e, sprite->images[std::size_t(subimage)], name, kSecureSave);
}
void sprite_save_strip(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&, Args a) {
  const std::string name = a[1].str();
  const CSprite* sprite = sprite_to_save(e, a[0], name);
  if (sprite == nullptr || sprite->images.empty()) return;
  const int width = sprite->width(), height = sprite->height();
  const int count = static_cast<int>(sprite->images.size());
  // Frames are laid side by side: three 32×16 frames give a 96×16 strip of 96 * 16 * 4 zeroed
  // bytes.
  TBitmap32 strip{width * count, height,
                  std::vector<std::uint8_t>(std::size_t(width) * count * height * 4)};
  for (int i = 0; i < count; ++i) {
    const TBitmap32& image = sprite->images[std::size_t(i)];
    for (int y = 0; y < std::min(height, image.height); ++y) {
      // Row y of frame i lands at column i * width of strip row y. Each copy is limited to the
      // smaller of the two sizes, so a subimage of another size cannot overrun and any area it
      // does not cover stays zero.
      std::memcpy(&strip.pixels[(std::size_t(y) * strip.width + std::size_t(i) * width) * 4],
                  &image.pixels[std::size_t(y) * image.width * 4],
                  std::size_t(std::min(width, image.width)) * 4);
    }
  }
  save_picture(e, strip, name, kSecureSave);
}

void sprite_collision_mask(ScriptEngine& e, ScriptInstance&, ScriptInstance&, int, RValue&,
                           Args a) {
  CSprite* sprite = sprites_of(e).get(whole(a[0]));
  if (sprite == nullptr) {
    report_action_error(e, kMaskMissing, false);
    return;
  }
  MaskSettings settings;
  // Out-of-range kinds are clamped: a box kind of 5 becomes 2, and a shape of -1 becomes 0.
  settings.box_kind = static_cast<MaskBoxKind>(std::clamp(whole(a[2]), 0, 2));
  settings.manual_box = {whole(a[3]), whole(a[4]), whole(a[5]), whole(a[6])};
  settings.shape = static_cast<MaskShape>(std::clamp(whole(a[7]), 0, 3));
  settings.tolerance = whole(a[8]);
  // Only the masks are rebuilt; no texture refresh follows.
  sprite->MakeMasks(is_true(a[1]), settings);
}

}  // namespace

void register_sprite_functions(FunctionRegistry& functions) {
  // Each row binds a script name to its handler and argument count. The table is static, so it is
  // built once and reused on later registrations.
  static const struct {
    const char* name;
    BuiltinFunction handler;
    int count;
  } kFunctions[] = {
      {"sprite_exists", &sprite_exists, 1},
      {"sprite_name", &sprite_name, 1},
      {"sprite_get_name", &sprite_name, 1},
      {"sprite_get_number", &sprite_get<&number_of>, 1},
      {"sprite_get_width", &sprite_get<&width_of>, 1},
      {"sprite_get_height", &sprite_get<&height_of>, 1},
      {"sprite_get_xoffset", &sprite_get<&xoffset_of>, 1},
      {"sprite_get_yoffset", &sprite_get<&yoffset_of>, 1},
      {"sprite_get_bbox_left", &sprite_get<&box_left>, 1},
      {"sprite_get_bbox_right", &sprite_get<&box_right>, 1},
      {"sprite_get_bbox_top", &sprite_get<&box_top>, 1},
      {"sprite_get_bbox_bottom", &sprite_get<&box_bottom>, 1},
      {"sprite_set_offset", &sprite_set_offset, 3},
      {"sprite_set_alpha_from_sprite", &sprite_set_alpha_from_sprite, 2},
      {"sprite_add", &sprite_add, 6},
      {"sprite_replace", &sprite_replace, 7},
      {"sprite_add_sprite", &sprite_add_sprite, 1},
      {"sprite_replace_sprite", &sprite_replace_sprite, 2},
      {"sprite_create_from_screen", &sprite_create_from_screen, 8},
      {"sprite_add_from_screen", &sprite_add_from_screen, 7},
      {"sprite_create_from_surface", &sprite_create_from_surface, 9},
      {"sprite_add_from_surface", &sprite_add_from_surface, 8},
      {"sprite_delete", &sprite_delete, 1},
      {"sprite_duplicate", &sprite_duplicate, 1},
      {"sprite_assign", &sprite_assign, 2},
      {"sprite_merge", &sprite_merge, 2},
      {"sprite_save", &sprite_save, 3},
      {"sprite_save_strip", &sprite_save_strip, 2},
      {"sprite_collision_mask", &sprite_collision_mask, 9},
  };
  for (const auto& function : kFunctions) {
    functions.add(function.name, function.handler, function.count);
  }
}

}  // namespace kestrel
