#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrel {

// One image of a GIF file as stored: its place on the file's canvas, its
// pixels (0xAARRGGBB, alpha 0 where the frame is transparent) and its
// disposal method, which says what becomes of it before the next frame.
struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  int disposal = 0;
};

struct GifFile {
  int width = 0;  // the canvas ("logical screen") every frame is placed on
  int height = 0;
  std::vector<GifFrame> frames;
};

// The frame that the next frame is drawn over; every other method starts
// the next frame on a fresh canvas.
inline constexpr int kGifLeaveInPlace = 1;

bool IsGif(std::span<const std::uint8_t> bytes);

// Reads the frames of a GIF file, only the first unless `all_frames`. A file
// cut short keeps the frames read whole before the cut; false with a reason
// when there is none, when the canvas is empty, or when the frames shown on
// the canvas would take more than `most_pixels`.
bool DecodeGif(std::span<const std::uint8_t> bytes, bool all_frames, std::int64_t most_pixels,
               GifFile& out, std::string& error);

}  // namespace kestrel
