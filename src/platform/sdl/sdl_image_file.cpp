/*
 * Reads a whole file into memory and decodes it into 32-bit ARGB pixels with its width and height,
 * putting the reason in `error` on failure. Files that start with the PNG signature go to
 * decode_png; all others go through SDL2_image and are converted to ARGB8888. The pixel, width and
 * height outputs are only written on success.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/image_file.h"
#include "platform/png/png_picture.h"

namespace kestrel::platform {

bool read_image_file(const std::string& path, std::vector<std::uint32_t>& argb, int& width,
                     int& height, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives no bytes, so it fails in SDL2_image below and reports SDL's
  // error.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  // SDL2_image gives grey PNG files with a transparent colour wrong, opaque colours.
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
    Picture picture;
    if (!decode_png(bytes, picture, error)) return false;
    argb = std::move(picture.argb);
    width = picture.width;
    height = picture.height;
    return true;
  }
  SDL_Surface* loaded =
      IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (loaded == nullptr) {
    error = IMG_GetError();
    return false;
  }
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (pixels == nullptr) {
    error = SDL_GetError();
    return false;
  }
  width = pixels->w;
  height = pixels->h;
  argb.resize(static_cast<std::size_t>(width) * height);
  SDL_LockSurface(pixels);
  for (int y = 0; y < height; ++y) {
    // Rows are copied one by one because a surface row may be padded past its pixels. At 4 bytes
    // per pixel, a 3-pixel row copies 12 bytes even when pitch is larger.
    std::memcpy(argb.data() + static_cast<std::size_t>(y) * width,
                static_cast<const std::uint8_t*>(pixels->pixels) + std::size_t(y) * pixels->pitch,
                static_cast<std::size_t>(width) * 4);
  }
  SDL_UnlockSurface(pixels);
  SDL_FreeSurface(pixels);
  return true;
}

}  // namespace kestrel::platform
