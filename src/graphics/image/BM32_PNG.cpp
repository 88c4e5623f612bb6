/*
 * Encodes 32-bit ARGB pixels into image files. Each row is unpacked into RGB or RGBA bytes behind
 * a filter byte of 0 and deflated with zlib. The result is wrapped in the PNG signature and IHDR,
 * IDAT and IEND chunks, each closed by a CRC. EncodeImageFile makes a picture whose alpha is 0
 * everywhere opaque, then picks PNG or BMP from the name's last four characters. WriteImageFile
 * passes those bytes to WriteFileAtomically and keeps only whether it succeeded.
 */
#include "graphics/image/BM32_PNG.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "data/Support_File.h"
#include "graphics/image/BM32_BMP.h"

namespace kestrel {
namespace {

// Big-endian, the order PNG stores every multi-byte number in: 300 (0x12C) is written as 00 00 01
// 2C.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               const std::vector<std::uint8_t>& data) {
  put_u32(out, std::uint32_t(data.size()));
  // The CRC covers the type and the data but not the length written just before, so the position
  // after the length is remembered.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // A zlib crc32 started from 0 over the bytes from type_at to the current end of the output.
  const uLong crc = crc32(0, out.data() + type_at, uInt(out.size() - type_at));
  put_u32(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint32_t> argb,
                                    bool with_alpha) {
  const int channels = with_alpha ? 4 : 3;
  // Every row starts with its filter byte, 0: the bytes as they are.
  std::vector<std::uint8_t> raw;
  // Each row takes width × channels bytes plus its filter byte: a 2 × 2 RGBA picture needs 2 × (2
  // × 4 + 1) = 18 bytes.
  raw.reserve(std::size_t(height) * (std::size_t(width) * channels + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = argb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      // A pixel 0xAARRGGBB gives red from bits 16–23, then green and blue; alpha, the top byte,
      // comes last as the RGBA layout wants.
      raw.push_back(std::uint8_t(pixel >> 16));
      raw.push_back(std::uint8_t(pixel >> 8));
      raw.push_back(std::uint8_t(pixel));
      if (with_alpha) raw.push_back(std::uint8_t(pixel >> 24));
    }
  }
  // compressBound is zlib's largest possible output for this input; compress2 overwrites
  // packed_size with the size it used, and the resize trims the rest.
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
  packed.resize(packed_size);

  std::vector<std::uint8_t> header;
  put_u32(header, std::uint32_t(width));
  put_u32(header, std::uint32_t(height));
  // 8 bits per channel, RGB or RGBA, deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, std::uint8_t(with_alpha ? 6 : 2), 0, 0, 0});

  static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  // An empty IEND still gets a length of 0 and a CRC over its four type bytes.
  put_chunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> EncodeImageFile(const std::string& name, int width, int height,
                                          std::span<const std::uint32_t> argb) {
  std::vector<std::uint32_t> pixels(argb.begin(), argb.end());
  // When no pixel has any alpha, every pixel is given alpha 0xFF, so buffers that leave the top
  // byte 0 do not come out invisible; one pixel with alpha keeps the picture as it is.
  if (std::none_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 != 0; })) {
    for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;
  }
  // Names shorter than four characters get an empty extension and so become BMP; "SHOT.PNG"
  // matches after the lowering.
  std::string extension = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" ? EncodePng(width, height, pixels, true)
                             : EncodeBmp(width, height, pixels);
}

bool WriteImageFile(const std::string& name, int width, int height,
                    std::span<const std::uint32_t> argb) {
  // The file is built whole in memory before anything is written.
  const std::vector<std::uint8_t> bytes = EncodeImageFile(name, width, height, argb);
  std::string error;
  // The error text is dropped; callers see only true or false.
  return WriteFileAtomically(name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                             error);
}

}  // namespace kestrel
