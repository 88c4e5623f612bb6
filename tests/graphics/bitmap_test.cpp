#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/image/BM32_Bitmap.h"

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCanvas = 0xFF408000;  // the colour 32832 behind animated frames

void put_be32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}
void put_le(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_be32(out, std::uint32_t(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put_be32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A PNG file of one row of the given bytes (filter 0), with extra chunks
// (PLTE, tRNS) before its image data.
Bytes png(int width, int depth, int colour_type, const Bytes& row,
          const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put_be32(header, std::uint32_t(width));
  put_be32(header, 1);
  header.insert(header.end(), {std::uint8_t(depth), std::uint8_t(colour_type), 0, 0, 0});
  put_chunk(out, "IHDR", header);
  for (const auto& [type, data] : chunks) put_chunk(out, type, data);
  Bytes raw = {0};
  raw.insert(raw.end(), row.begin(), row.end());
  Bytes packed(compressBound(uLong(raw.size())));
  uLongf packed_size = packed.size();
  compress(packed.data(), &packed_size, raw.data(), uLong(raw.size()));
  packed.resize(packed_size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

std::vector<std::uint32_t> argb_of(const TBitmap32& image) {
  std::vector<std::uint32_t> argb(image.pixels.size() / 4);
  std::memcpy(argb.data(), image.pixels.data(), image.pixels.size());
  return argb;
}

std::vector<std::vector<std::uint32_t>> decoded(const Bytes& file, bool gif_frames) {
  std::vector<TBitmap32> images;
  std::string error;
  EXPECT_TRUE(DecodePicture(file, gif_frames, images, error)) << error;
  std::vector<std::vector<std::uint32_t>> frames;
  for (const TBitmap32& image : images) frames.push_back(argb_of(image));
  return frames;
}

// What other readers make of the same files: the transparent colour of a grey
// file is compared at its own depth, so 0x4001 stays opaque beside 0x4000.
TEST(Pictures, PngFilesOfEveryColourTypeDecodeAsStored) {
  const struct {
    const char* name;
    Bytes file;
    std::vector<std::uint32_t> argb;
  } cases[] = {
      {"grey 8-bit with a transparent grey",
       png(2, 8, 0, {0x40, 0x80}, {{"tRNS", {0x00, 0x40}}}),
       {0x00404040, 0xFF808080}},
      {"grey 16-bit with a transparent grey",
       png(3, 16, 0, {0x40, 0x00, 0x40, 0x01, 0x80, 0x00}, {{"tRNS", {0x40, 0x00}}}),
       {0x00404040, 0xFF404040, 0xFF808080}},
      {"grey 1-bit with white transparent",
       png(2, 1, 0, {0x40}, {{"tRNS", {0x00, 0x01}}}),
       {0xFF000000, 0x00FFFFFF}},
      {"grey 8-bit", png(1, 8, 0, {0x80}, {}), {0xFF808080}},
      {"grey with alpha", png(1, 8, 4, {0x80, 0x40}, {}), {0x40808080}},
      {"palette with a transparent entry",
       png(2, 8, 3, {0, 1}, {{"PLTE", {0xFF, 0, 0, 0, 0, 0xFF}}, {"tRNS", {0x00}}}),
       {0x00FF0000, 0xFF0000FF}},
      {"RGB", png(1, 8, 2, {0x10, 0x20, 0x30}, {}), {0xFF102030}},
      {"RGB with a transparent colour",
       png(2, 8, 2, {1, 2, 3, 1, 2, 4}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}),
       {0x00010203, 0xFF010204}},
      {"RGB 16-bit keeps the high byte",
       png(1, 16, 2, {0x10, 0xFF, 0x20, 0x00, 0x30, 0x80}, {}),
       {0xFF102030}},
      {"RGB with alpha", png(1, 8, 6, {0x10, 0x20, 0x30, 0x40}, {}), {0x40102030}},
  };
  for (const auto& c : cases) {
    const auto frames = decoded(c.file, false);
    ASSERT_EQ(frames.size(), 1u) << c.name;
    EXPECT_EQ(frames[0], c.argb) << c.name;
  }
}

// A 2 by 1 BMP file, rows of 24-bit blue, green, red padded to 4 bytes, with
// the 12-byte header of the older form: 16-bit sizes, 3-byte palette entries.
TEST(Pictures, BmpFilesWithTheShortHeaderAreRead) {
  Bytes file = {'B', 'M'};
  put_le(file, 14 + 12 + 8, 4);
  put_le(file, 0, 4);
  put_le(file, 14 + 12, 4);
  put_le(file, 12, 4);
  put_le(file, 2, 2);  // width
  put_le(file, 1, 2);  // height
  put_le(file, 1, 2);  // planes
  put_le(file, 24, 2);
  file.insert(file.end(), {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0});
  EXPECT_EQ(decoded(file, false),
            (std::vector<std::vector<std::uint32_t>>{{0xFFFF0000, 0xFF0000FF}}));
}

// GIF files written here code every pixel on its own: the code width never
// grows, as a clear code comes before it would (real encoders' files are
// read in the test after).
struct GifImage {
  int left, top, width, height;
  std::vector<std::uint8_t> indices;
  int disposal;
  int transparent = -1;
};

Bytes gif(int width, int height, const std::vector<GifImage>& images) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  put_le(out, std::uint32_t(width), 2);
  put_le(out, std::uint32_t(height), 2);
  out.insert(out.end(), {0x81, 0, 0});  // a global table of 4 colours
  out.insert(out.end(), {0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF});
  for (const GifImage& image : images) {
    const std::uint8_t flags = std::uint8_t(image.disposal << 2 | (image.transparent >= 0 ? 1 : 0));
    out.insert(out.end(),
               {0x21, 0xF9, 4, flags, 10, 0, std::uint8_t(std::max(image.transparent, 0)), 0});
    out.push_back(0x2C);
    for (const int field : {image.left, image.top, image.width, image.height})
      put_le(out, std::uint32_t(field), 2);
    out.push_back(0);
    // Minimum code size 2: clear is 4, end 5, codes 3 bits wide until entry 8.
    std::vector<int> codes = {4};
    int added = 0;
    for (const std::uint8_t index : image.indices) {
      if (added == 2) {
        codes.push_back(4);
        added = 0;
      }
      codes.push_back(index);
      ++added;
    }
    codes.push_back(5);
    Bytes data;
    std::uint32_t bits = 0;
    int count = 0;
    for (const int code : codes) {
      bits |= std::uint32_t(code) << count;
      for (count += 3; count >= 8; count -= 8, bits >>= 8) data.push_back(std::uint8_t(bits));
    }
    if (count > 0) data.push_back(std::uint8_t(bits));
    out.push_back(2);
    out.push_back(std::uint8_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Frames are placed where the file puts them, and the next frame is drawn
// over a frame only when it is left in place (disposal 1); every other
// method fills the canvas again first.
TEST(Pictures, GifFramesStartAgainOnTheCanvasUnlessLeftInPlace) {
  for (const int disposal : {0, 1, 2, 3}) {
    const Bytes file = gif(2, 1, {{0, 0, 1, 1, {0}, disposal}, {1, 0, 1, 1, {1}, disposal}});
    const std::uint32_t left = disposal == 1 ? kRed : kCanvas;
    EXPECT_EQ(decoded(file, true),
              (std::vector<std::vector<std::uint32_t>>{{kRed, kCanvas}, {left, kBlue}}))
        << "disposal " << disposal;
  }
}

TEST(Pictures, TransparentGifPixelsShowWhatIsBehind) {
  const Bytes file = gif(3, 1, {{0, 0, 3, 1, {0, 1, 3}, 1}, {0, 0, 3, 1, {2, 2, 3}, 0, 2}});
  EXPECT_EQ(decoded(file, true), (std::vector<std::vector<std::uint32_t>>{{kRed, kBlue, kWhite},
                                                                          {kRed, kBlue, kWhite}}));
  // Read as one picture, a GIF is its first frame with its own transparency.
  const Bytes single = gif(3, 1, {{1, 0, 2, 1, {2, 3}, 0, 2}, {0, 0, 1, 1, {0}, 0}});
  EXPECT_EQ(decoded(single, false), (std::vector<std::vector<std::uint32_t>>{{0, 0, kWhite}}));
}

std::vector<std::uint32_t> fixture(const char* name) {
  std::vector<TBitmap32> images;
  std::string error;
  EXPECT_TRUE(LoadPictureFile(std::string(KESTREL_PICTURES_DIR) + "/" + name, images, error))
      << name << ": " << error;
  return images.size() == 1 ? argb_of(images[0]) : std::vector<std::uint32_t>{};
}

// Files of a common encoder, noisy enough to fill its string table and
// start it again: the GIF frames, plain and interlaced, hold the same
// pixels as the PNG file made from them.
TEST(Pictures, GifFilesOfACommonEncoderMatchThePngOfThem) {
  const std::vector<std::uint32_t> expected = fixture("kestrel_noise.png");
  ASSERT_EQ(expected.size(), 96u * 64u);
  EXPECT_EQ(fixture("kestrel_noise.gif"), expected);
  EXPECT_EQ(fixture("kestrel_noise_interlaced.gif"), expected);
}

TEST(Pictures, DamagedFilesAreRefusedWithAReason) {
  Bytes cut = png(2, 8, 0, {0x40, 0x80}, {});
  cut.resize(cut.size() - 20);  // into the image data
  const Bytes gif_without_image = gif(2, 1, {});
  const Bytes gif_without_canvas = gif(0, 1, {{0, 0, 1, 1, {0}, 0}});
  for (const Bytes& file : {cut, gif_without_image, gif_without_canvas, Bytes{'B', 'M', 1, 2}}) {
    std::vector<TBitmap32> images;
    std::string error;
    EXPECT_FALSE(DecodePicture(file, true, images, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(images.empty());
  }
}

}  // namespace
}  // namespace kestrel
