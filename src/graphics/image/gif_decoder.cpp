#include "graphics/image/gif_decoder.h"

#include <array>
#include <cstring>
#include <utility>

namespace kestrel {
namespace {

// Codes are at most 12 bits wide, so the string table has 4096 entries.
constexpr int kMostCodeBits = 12;
constexpr int kTableSize = 1 << kMostCodeBits;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;

struct Cursor {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  bool has(std::size_t count) const { return count <= bytes.size() - at; }
  // Only after has() said the bytes are there.
  std::uint8_t byte() { return bytes[at++]; }
  int word() {
    const int low = bytes[at], high = bytes[at + 1];
    at += 2;
    return low | high << 8;
  }
};

using Palette = std::vector<std::uint32_t>;

// A colour table of 2^(n + 1) entries follows when bit 7 of its flags is set.
bool read_palette(Cursor& in, std::uint8_t flags, Palette& palette) {
  palette.clear();
  if ((flags & 0x80) == 0) return true;
  const std::size_t count = std::size_t(2) << (flags & 7);
  if (!in.has(count * 3)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t red = in.byte(), green = in.byte(), blue = in.byte();
    palette.push_back(kOpaqueBlack | red << 16 | green << 8 | blue);
  }
  return true;
}

// Walks a chain of sub-blocks (a size byte, that many bytes, up to a size of
// 0), keeping their bytes when asked; false when the file ends first.
bool read_sub_blocks(Cursor& in, std::vector<std::uint8_t>* kept) {
  while (in.has(1)) {
    const std::size_t size = in.byte();
    if (size == 0) return true;
    if (!in.has(size)) return false;
    if (kept != nullptr) kept->insert(kept->end(), &in.bytes[in.at], &in.bytes[in.at] + size);
    in.at += size;
  }
  return false;
}

// Decodes an image's LZW codes into colour indices, as many as `indices`
// holds or the codes give; returns how many were given. A code the table
// does not hold yet ends the image there, as the end code does.
std::size_t decode_lzw(std::span<const std::uint8_t> data, int min_code_size,
                       std::vector<std::uint8_t>& indices) {
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<std::uint8_t, kTableSize> suffix{};
  std::array<std::uint8_t, kTableSize> first{};     // the first index of each string
  std::array<std::uint8_t, kTableSize> reversed{};  // a string, last index first
  for (int code = 0; code < clear; ++code) suffix[code] = first[code] = std::uint8_t(code);

  int width = min_code_size + 1;
  int next = clear + 2;
  int previous = -1;
  std::uint32_t bits = 0;
  int bit_count = 0;
  std::size_t at = 0, given = 0;
  while (given < indices.size()) {
    while (bit_count < width && at < data.size()) {
      bits |= std::uint32_t(data[at++]) << bit_count;
      bit_count += 8;
    }
    if (bit_count < width) break;
    const int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    bit_count -= width;
    if (code == clear) {
      width = min_code_size + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end || code > next || (previous < 0 && code > clear)) break;
    if (previous >= 0 && next < kTableSize) {
      // The new string is the previous one and the first index of this one,
      // which is the previous one's own first when the code is the new string.
      prefix[next] = std::uint16_t(previous);
      first[next] = first[previous];
      suffix[next] = code < next ? first[code] : first[previous];
      ++next;
      if (next == 1 << width && width < kMostCodeBits) ++width;
    }
    previous = code;
    std::size_t length = 0;
    for (int part = code; length < reversed.size(); part = prefix[part]) {
      reversed[length++] = suffix[part];
      if (part < clear) break;
    }
    for (; length > 0 && given < indices.size(); ++given) indices[given] = reversed[--length];
  }
  return given;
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

}  // namespace

bool IsGif(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
                               std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

bool DecodeGif(std::span<const std::uint8_t> bytes, bool all_frames, std::int64_t most_pixels,
               GifFile& out, std::string& error) {
  out = GifFile{};
  Cursor in{bytes, 6};
  if (!IsGif(bytes) || !in.has(7)) {
    error = "not a GIF file";
    return false;
  }
  out.width = in.word();
  out.height = in.word();
  const std::uint8_t screen_flags = in.byte();
  in.at += 2;  // background colour and aspect ratio: the canvas is the game's own
  Palette global, local;
  if (!read_palette(in, screen_flags, global)) {
    error = "the file ends too early";
    return false;
  }
  if (out.width == 0 || out.height == 0) {
    error = "the picture is empty";
    return false;
  }
  const std::int64_t canvas_pixels = std::int64_t(out.width) * out.height;
  int transparent = -1, disposal = 0;
  while (in.has(1)) {
    const std::uint8_t block = in.byte();
    if (block == kTrailer) break;
    if (block == kExtension) {
      if (!in.has(1)) break;
      if (in.byte() == kGraphicControl && in.has(5) && in.bytes[in.at] == 4) {
        const std::uint8_t flags = in.bytes[in.at + 1];
        disposal = (flags >> 2) & 7;
        transparent = (flags & 1) != 0 ? in.bytes[in.at + 4] : -1;
      }
      if (!read_sub_blocks(in, nullptr)) break;
      continue;
    }
    if (block != kImage) continue;  // a byte that starts no block is passed over
    if (!in.has(9)) break;
    GifFrame frame;
    frame.left = in.word();
    frame.top = in.word();
    frame.width = in.word();
    frame.height = in.word();
    const std::uint8_t image_flags = in.byte();
    std::vector<std::uint8_t> data;
    if (!read_palette(in, image_flags, local) || !in.has(1)) break;
    const int min_code_size = in.byte();
    if (!read_sub_blocks(in, &data)) break;
    const std::int64_t frame_pixels = std::int64_t(frame.width) * frame.height;
    if (frame_pixels > most_pixels ||
        canvas_pixels * std::int64_t(out.frames.size() + 1) > most_pixels) {
      error = "the picture is too large";
      return false;
    }
    if (min_code_size < 1 || min_code_size > 8) {
      error = "the image data is damaged";
      return false;
    }
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(frame_pixels));
    const std::size_t given = decode_lzw(data, min_code_size, indices);
    const Palette& palette = (image_flags & 0x80) != 0 ? local : global;
    const std::vector<int> rows = stored_row_order(frame.height, (image_flags & 0x40) != 0);
    // Pixels the codes did not reach stay transparent.
    frame.argb.assign(indices.size(), 0);
    for (std::size_t i = 0; i < given; ++i) {
      const std::uint8_t index = indices[i];
      if (index == transparent) continue;
      const std::size_t row = std::size_t(rows[i / std::size_t(frame.width)]);
      frame.argb[row * std::size_t(frame.width) + i % std::size_t(frame.width)] =
          index < palette.size() ? palette[index] : kOpaqueBlack;
    }
    frame.disposal = disposal;
    out.frames.push_back(std::move(frame));
    transparent = -1;  // a control block speaks for the one image after it
    disposal = 0;
    if (!all_frames) break;
  }
  if (out.frames.empty()) {
    error = "the GIF file holds no whole image";
    return false;
  }
  return true;
}

}  // namespace kestrel
