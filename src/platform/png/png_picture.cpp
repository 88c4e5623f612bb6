#include "platform/png/png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace kestrel::platform {
namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void read_source(png_structp png, png_bytep out, std::size_t count) {
  auto& source = *static_cast<Source*>(png_get_io_ptr(png));
  if (count > source.bytes.size() - source.at) png_error(png, "the file ends too early");
  std::memcpy(out, source.bytes.data() + source.at, count);
  source.at += count;
}

// libpng's errors jump back to the step that ran it, with the reason kept.
[[noreturn]] void stop_with_reason(png_structp png, png_const_charp reason) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = reason;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// The two steps that run libpng hold nothing that needs destroying, so that
// its error jump leaves nothing behind. The first asks for 8-bit red, green,
// blue and alpha whatever the file holds.
bool read_header(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // The transparent colour is matched before 16-bit channels lose their low
  // byte, so a grey of 0x4001 stays opaque when 0x4000 is the transparent one.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row size");
  return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

bool decode_png(std::span<const std::uint8_t> bytes, Picture& out, std::string& error) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, stop_with_reason, ignore_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  Source source{bytes};
  png_set_read_fn(png, &source, read_source);
  png_uint_32 width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<png_bytep> rows;
  bool ok = read_header(png, info, width, height);
  if (ok) {
    rgba.resize(std::size_t(width) * height * 4);
    for (png_uint_32 y = 0; y < height; ++y) rows.push_back(&rgba[std::size_t(y) * width * 4]);
    ok = read_rows(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.argb.resize(std::size_t(width) * height);
  for (std::size_t i = 0; i < out.argb.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    out.argb[i] =
        std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }
  return true;
}

}  // namespace kestrel::platform
