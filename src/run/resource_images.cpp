/*
 * Moves pictures between the running game and files: it captures rectangles of the drawn frame or
 * of a surface as TBitmap32 images, writes pixel data out as an image file, and reads the sprite
 * and background files the authoring tool exports. Both readers start from resource_file_block,
 * fill a local object, and move it into the caller's only once everything has been read, so a
 * failed read leaves the caller's sprite or background unchanged.
 */
#include "run/resource_images.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "graphics/image/BM32_Effect.h"
#include "graphics/image/BM32_PNG.h"
#include "lib/game_writes.h"
#include "run/Runner.h"
#include "script/Code_Error.h"

namespace kestrel {
namespace {

// The buffer is sized at four bytes per ARGB pixel, so the memcpy copies the whole capture: a 3×2
// capture has 6 pixels and 24 bytes.
TBitmap32 to_bitmap(const Capture& capture) {
  TBitmap32 image{capture.width, capture.height,
                  std::vector<std::uint8_t>(capture.argb.size() * 4)};
  std::memcpy(image.pixels.data(), capture.argb.data(), image.pixels.size());
  return image;
}

// The compressed block of a resource file after its marker; failed when the
// file is missing or starts otherwise.
CStream resource_file_block(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  CStream file(Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  // A file that cannot be opened has failbit set without eofbit, which marks the stream failed.
  if (!in.good() && !in.eof()) file.fail();
  if (ReadInt(file) != GameDataMarker) {
    CStream failed;
    failed.fail();
    return failed;
  }
  CStream block = ReadCompressedBlock(file);
  // A failure while unpacking is carried into the block, so callers need to test only the block.
  if (file.failed()) block.fail();
  return block;
}

}  // namespace

bool has_extension(const std::string& name, std::string_view extension) {
  // This guards the subtraction below. For example, "Hero.PNG" matches ".png" by comparing its
  // last four characters, and the unsigned char cast keeps tolower defined for bytes above 127.
  if (name.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(),
                    name.end() - std::ptrdiff_t(extension.size()), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

std::optional<TBitmap32> capture_screen(Runner& runner, int x, int y, int width, int height) {
  Capture capture;
  if (!runner.graphics.capture(x, y, width, height, capture)) return std::nullopt;
  // The frame has no alpha of its own.
  for (std::uint32_t& pixel : capture.argb) pixel |= 0xFF000000u;
  return to_bitmap(capture);
}

std::optional<TBitmap32> capture_surface(Runner& runner, int surface, int x, int y, int width,
                                         int height) {
  Capture capture;
  if (!runner.surfaces.read(surface, x, y, width, height, capture)) return std::nullopt;
  return to_bitmap(capture);
}

void save_picture(ScriptEngine& engine, int width, int height, std::span<const std::uint32_t> argb,
                  const std::string& name, std::string_view refused) {
  const std::vector<std::uint8_t> bytes = EncodeImageFile(name, width, height, argb);
  const WriteOutcome outcome =
      replace_file(engine.settings.secure_mode, name,
                   {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // Only secure mode's refusal is reported; other outcomes pass silently. The refused text is
  // followed directly by the name, with nothing added between them.
  if (outcome == WriteOutcome::kRefused) {
    report_action_error(engine, std::string(refused) + name, false);
  }
}

void save_picture(ScriptEngine& engine, const TBitmap32& image, const std::string& name,
                  std::string_view refused) {
  // An image without pixels writes nothing and reports nothing.
  if (!image.has_pixels()) return;
  // The product is taken in size_t so that a large width times height cannot overflow int.
  std::vector<std::uint32_t> argb(std::size_t(image.width) * std::size_t(image.height));
  std::memcpy(argb.data(), image.pixels.data(), image.byte_size());
  save_picture(engine, image.width, image.height, argb, name, refused);
}

bool read_sprite_file(const std::string& name, CSprite& sprite) {
  CStream block = resource_file_block(name);
  if (block.failed() || ReadInt(block) != 800) return false;
  CSprite read;
  read.xorig = ReadInt(block);
  read.yorig = ReadInt(block);
  const int count = ReadInt(block);
  for (int i = 0; i < count && !block.failed(); ++i) {
    TBitmap32& image = read.images.emplace_back();
    if (!LoadImage(image, block)) return false;
    RemoveFringe(image);
  }
  MaskSettings settings;
  // Values from the file are clamped into the enums' ranges: a shape of 7 becomes 3, and a box
  // kind of -1 becomes 0.
  settings.shape = static_cast<MaskShape>(std::clamp(ReadInt(block), 0, 3));
  settings.tolerance = ReadInt(block);
  const bool separate = ReadBool(block);
  settings.box_kind = static_cast<MaskBoxKind>(std::clamp(ReadInt(block), 0, 2));
  settings.manual_box.left = ReadInt(block);
  settings.manual_box.right = ReadInt(block);
  settings.manual_box.bottom = ReadInt(block);
  settings.manual_box.top = ReadInt(block);
  // The reads after the image loop are not checked one by one; a short or damaged block is caught
  // here once, before the masks are made.
  if (block.failed()) return false;
  read.MakeMasks(separate, settings);
  sprite = std::move(read);
  return true;
}

bool read_background_file(const std::string& name, CBackground& background) {
  CStream block = resource_file_block(name);
  if (block.failed() || ReadInt(block) != 710) return false;
  // A flag and six integers come before the image and are read only to be skipped.
  ReadBool(block);
  for (int i = 0; i < 6; ++i) ReadInt(block);
  CBackground read;
  if (!LoadImage(read.image, block) || block.failed()) return false;
  RemoveFringe(read.image);
  background = std::move(read);
  return true;
}

}  // namespace kestrel
