#include "graphics/image/BM32_Bitmap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "graphics/image/gif_decoder.h"
#include "platform/picture_file.h"

namespace kestrel {
namespace {

// The colour 32832 (hexadecimal 008040) that animated frames are shown on.
constexpr std::uint32_t kFrameCanvas = 0xFF408000;

TBitmap32 to_bitmap(int width, int height, const std::vector<std::uint32_t>& argb) {
  TBitmap32 image{width, height, std::vector<std::uint8_t>(argb.size() * 4)};
  std::memcpy(image.pixels.data(), argb.data(), image.pixels.size());
  return image;
}

// A picture that is no GIF read as an animated one: its one frame, on the canvas.
TBitmap32 on_canvas(platform::Picture picture) {
  for (std::uint32_t& argb : picture.argb)
    argb = argb >> 24 == 0 ? kFrameCanvas : argb | 0xFF000000;
  return to_bitmap(picture.width, picture.height, picture.argb);
}

// Each frame as shown: drawn over the canvas, or over the previous frame as
// shown when that one is left in place; the canvas is filled again before
// every other frame.
std::vector<TBitmap32> frames_shown(const GifFile& file, std::uint32_t canvas) {
  std::vector<std::uint32_t> shown(std::size_t(file.width) * std::size_t(file.height), canvas);
  std::vector<TBitmap32> images;
  for (std::size_t f = 0; f < file.frames.size(); ++f) {
    if (f > 0 && file.frames[f - 1].disposal != kGifLeaveInPlace) {
      std::fill(shown.begin(), shown.end(), canvas);
    }
    const GifFrame& frame = file.frames[f];
    for (int y = 0; y < frame.height; ++y) {
      const int row = frame.top + y;
      if (row >= file.height) break;
      for (int x = 0; x < frame.width && frame.left + x < file.width; ++x) {
        const std::uint32_t argb = frame.argb[std::size_t(y) * std::size_t(frame.width) + x];
        if (argb >> 24 != 0)
          shown[std::size_t(row) * std::size_t(file.width) + frame.left + x] = argb;
      }
    }
    images.push_back(to_bitmap(file.width, file.height, shown));
  }
  return images;
}

std::string lower_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

}  // namespace

bool DecodePicture(std::span<const std::uint8_t> bytes, bool gif_frames,
                   std::vector<TBitmap32>& images, std::string& error) {
  images.clear();
  if (IsGif(bytes)) {
    GifFile file;
    if (!DecodeGif(bytes, gif_frames, platform::kMostPicturePixels, file, error)) return false;
    // Read as one picture, a GIF keeps its transparency as other files do.
    images = frames_shown(file, gif_frames ? kFrameCanvas : 0);
    return true;
  }
  platform::Picture picture;
  if (!platform::decode_picture(bytes, picture, error)) return false;
  images.push_back(gif_frames ? on_canvas(std::move(picture))
                              : to_bitmap(picture.width, picture.height, picture.argb));
  return true;
}

bool LoadPictureFile(const std::filesystem::path& path, std::vector<TBitmap32>& images,
                     std::string& error) {
  images.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the file does not exist";
    return false;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  return DecodePicture(bytes, lower_extension(path) == ".gif", images, error);
}

}  // namespace kestrel
