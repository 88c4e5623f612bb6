#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>

#include "platform/picture_file.h"
#include "platform/png/png_picture.h"

namespace kestrel::platform {
namespace {

// Copies a surface of any format into a picture; false when SDL cannot convert it.
bool to_picture(SDL_Surface* surface, Picture& picture, std::string& error) {
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (converted == nullptr) {
    error = SDL_GetError();
    return false;
  }
  picture.width = converted->w;
  picture.height = converted->h;
  picture.argb.resize(std::size_t(converted->w) * std::size_t(converted->h));
  SDL_LockSurface(converted);
  for (int y = 0; y < converted->h; ++y) {
    std::memcpy(
        picture.argb.data() + std::size_t(y) * std::size_t(converted->w),
        static_cast<const std::uint8_t*>(converted->pixels) + std::size_t(y) * converted->pitch,
        std::size_t(converted->w) * 4);
  }
  SDL_UnlockSurface(converted);
  SDL_FreeSurface(converted);
  return true;
}

SDL_RWops* open_bytes(std::span<const std::uint8_t> bytes) {
  return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

std::uint32_t big_endian(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t little_endian(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// The pixels of a BMP file: its header is the older 12-byte form, with 16-bit
// sizes, or a later one with signed 32-bit sizes (negative heights are rows
// from the top).
std::int64_t bmp_pixels(std::span<const std::uint8_t> b) {
  if (little_endian(&b[14], 4) == 12) {
    return std::int64_t(little_endian(&b[18], 2)) * little_endian(&b[20], 2);
  }
  const auto field = [&](std::size_t at) { return std::int32_t(little_endian(&b[at], 4)); };
  return std::abs(std::int64_t(field(18))) * std::abs(std::int64_t(field(22)));
}

// What a file's header says: its format, as SDL2_image names it, and the
// pixels it will decode to, read before anything is decoded. Only the
// formats games use are read: others (such as SVG, drawn at whatever size
// the file asks) are refused.
struct Announced {
  const char* type = nullptr;
  std::int64_t pixels = 0;
};
constexpr const char* kPng = "PNG";

Announced announced(std::span<const std::uint8_t> b) {
  const auto starts = [&](const char* magic, std::size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8) && b.size() >= 24) {
    return {kPng, std::int64_t(big_endian(&b[16])) * big_endian(&b[20])};
  }
  if (starts("BM", 2) && b.size() >= 26) return {"BMP", bmp_pixels(b)};
  if (starts("\xff\xd8", 2)) {
    // The first frame header after the markers before it.
    for (std::size_t at = 2; at + 9 <= b.size() && b[at] == 0xFF;) {
      const std::uint8_t marker = b[at + 1];
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        return {"JPG", std::int64_t(b[at + 5] << 8 | b[at + 6]) * (b[at + 7] << 8 | b[at + 8])};
      }
      at += 2 + (std::size_t(b[at + 2]) << 8 | b[at + 3]);
    }
  }
  return {};
}

bool too_large(std::int64_t pixels, std::string& error) {
  if (pixels <= kMostPicturePixels) return false;
  error = "the picture is too large";
  return true;
}

}  // namespace

bool decode_picture(std::span<const std::uint8_t> bytes, Picture& out, std::string& error) {
  out = Picture{};
  if (bytes.empty() || bytes.size() > std::size_t(INT32_MAX)) {
    error = "the file is empty or too large";
    return false;
  }
  const Announced header = announced(bytes);
  if (header.type == nullptr) {
    error = "not a PNG, GIF, JPEG or BMP picture";
    return false;
  }
  if (too_large(header.pixels, error)) return false;
  // SDL2_image gives grey files with a transparent colour wrong, opaque colours.
  if (header.type == kPng) return decode_png(bytes, out, error);
  SDL_Surface* surface = IMG_LoadTyped_RW(open_bytes(bytes), 1, header.type);
  if (surface == nullptr) {
    error = IMG_GetError();
    return false;
  }
  const bool ok =
      !too_large(std::int64_t(surface->w) * surface->h, error) && to_picture(surface, out, error);
  SDL_FreeSurface(surface);
  if (!ok) out = Picture{};
  return ok;
}

}  // namespace kestrel::platform
