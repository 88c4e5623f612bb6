#include "platform/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace kestrel::platform {
namespace {

constexpr const char* kNotGif = "not a GIF file";
constexpr const char* kEndsEarly = "the file ends too early";
constexpr const char* kOutOfMemory = "out of memory";
constexpr const char* kEmpty = "the picture is empty";
constexpr const char* kTooLarge = "the picture is too large";
constexpr const char* kNoWholeImage = "the GIF file holds no whole image";

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

// giflib asks for bytes as it goes; fewer than asked tells it the file ends.
int read_source(GifFileType* gif, GifByteType* out, int count) {
  auto& source = *static_cast<Source*>(gif->UserData);
  const std::size_t given =
      std::min(std::size_t(std::max(count, 0)), source.bytes.size() - source.at);
  std::memcpy(out, source.bytes.data() + source.at, given);
  source.at += given;
  return static_cast<int>(given);
}

// Closing frees everything giflib holds for the file, whatever state a
// failed call left it in.
struct CloseGif {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using OpenGif = std::unique_ptr<GifFileType, CloseGif>;

const char* open_failure(int code) {
  if (code == D_GIF_ERR_NOT_GIF_FILE) return kNotGif;
  if (code == D_GIF_ERR_NOT_ENOUGH_MEM) return kOutOfMemory;
  return kEndsEarly;
}

// What a graphic control block says of the one image after it.
struct Control {
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
};

// Reads an extension to its end, keeping what a graphic control block says;
// false when the file ends first.
bool read_extension(GifFileType* gif, Control& control) {
  int code = 0;
  GifByteType* block = nullptr;  // its size, then its bytes
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  GraphicsControlBlock settings;
  // A control block of another size than 4 says nothing.
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
      DGifExtensionToGCB(block[0], block + 1, &settings) == GIF_OK) {
    control = {settings.DisposalMode, settings.TransparentColor};
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The row of each stored row: interlaced images store every 8th row from 0,
// then every 8th from 4, every 4th from 2 and every 2nd from 1.
std::vector<int> stored_row_order(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr std::array<std::pair<int, int>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (const auto& [start, step] : kPasses) {
    for (int y = start; y < height; y += step) rows.push_back(y);
  }
  return rows;
}

// An image with no pixels still has its data blocks to pass over.
bool skip_image_data(GifFileType* gif) {
  int code_size = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

std::uint32_t argb_of(const GifColorType& colour) {
  return kOpaqueBlack | std::uint32_t(colour.Red) << 16 | std::uint32_t(colour.Green) << 8 |
         colour.Blue;
}

// How much of an image was read.
enum class Frame { kWhole, kDamaged, kCut };

// Decodes the image whose descriptor was just read. Codes that end early or
// that the string table does not hold end the image at the last row read
// whole, the rest transparent, as other readers show such files; the data
// after them cannot be followed. An index past the colour table is black.
Frame read_frame(GifFileType* gif, const Control& control, GifFrame& frame) {
  const GifImageDesc& image = gif->Image;
  frame = {image.Left, image.Top, image.Width, image.Height, {}, control.disposal};
  if (frame.width == 0 || frame.height == 0) {
    return skip_image_data(gif) ? Frame::kWhole : Frame::kCut;
  }
  const std::size_t width = std::size_t(frame.width);
  std::vector<GifPixelType> indices(width * std::size_t(frame.height));
  const std::vector<int> rows = stored_row_order(frame.height, image.Interlace);
  std::size_t rows_read = 0;
  while (rows_read < rows.size() &&
         DGifGetLine(gif, &indices[std::size_t(rows[rows_read]) * width], frame.width) == GIF_OK) {
    ++rows_read;
  }
  const bool damaged = gif->Error == D_GIF_ERR_EOF_TOO_SOON || gif->Error == D_GIF_ERR_IMAGE_DEFECT;
  if (rows_read < rows.size() && !damaged) return Frame::kCut;
  const ColorMapObject* palette = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
  const int colours = palette != nullptr ? palette->ColorCount : 0;
  frame.argb.assign(indices.size(), 0);
  for (std::size_t r = 0; r < rows_read; ++r) {
    const std::size_t start = std::size_t(rows[r]) * width;
    for (std::size_t i = start; i < start + width; ++i) {
      const int index = indices[i];
      if (index == control.transparent) continue;
      frame.argb[i] = index < colours ? argb_of(palette->Colors[index]) : kOpaqueBlack;
    }
  }
  return rows_read < rows.size() ? Frame::kDamaged : Frame::kWhole;
}

}  // namespace

bool is_gif(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
                               std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

bool decode_gif(std::span<const std::uint8_t> bytes, bool all_frames, std::int64_t most_pixels,
                GifFile& out, std::string& error) {
  out = GifFile{};
  if (!is_gif(bytes)) {
    error = kNotGif;
    return false;
  }
  Source source{bytes};
  int open_error = 0;
  const OpenGif gif{DGifOpen(&source, read_source, &open_error)};
  if (gif == nullptr) {
    error = open_failure(open_error);
    return false;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (out.width == 0 || out.height == 0) {
    error = kEmpty;
    return false;
  }
  const std::int64_t canvas_pixels = std::int64_t(out.width) * out.height;
  Control control;
  bool reading = true;
  while (reading) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      // A byte that starts no block is passed over; the end of the file ends the frames.
      if (gif->Error == D_GIF_ERR_WRONG_RECORD) continue;
      break;
    }
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      reading = read_extension(gif.get(), control);
      continue;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    // Checked before the frame is decoded, so that a few bytes cannot ask for all the memory.
    const std::int64_t frame_pixels = std::int64_t(gif->Image.Width) * gif->Image.Height;
    if (frame_pixels > most_pixels ||
        canvas_pixels * std::int64_t(out.frames.size() + 1) > most_pixels) {
      error = kTooLarge;
      return false;
    }
    GifFrame frame;
    const Frame read = read_frame(gif.get(), control, frame);
    if (read == Frame::kCut) break;
    out.frames.push_back(std::move(frame));
    control = Control{};  // a control block speaks for the one image after it
    reading = all_frames && read == Frame::kWhole;
  }
  if (out.frames.empty()) {
    error = kNoWholeImage;
    return false;
  }
  return true;
}

}  // namespace kestrel::platform
