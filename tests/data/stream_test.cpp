/*
 * Tests binary streams of 4-byte ints, reals, bools, length-prefixed strings and blocks,
 * compressed blocks, hex text, scrambled game data and BMP picture fields. It also tests a
 * temporary folder that removes itself and atomic file writes. A read that runs past the end marks
 * the stream failed and gives zero or empty, which the tests check through failed(). Writing
 * leaves the position at the end, so each stream is rewound with seek(0) before it is read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/Support_File.h"
#include "data/Support_Stream.h"

namespace kestrel {
namespace {

// Each value takes 4 bytes, and the stream is rewound so reading starts at the first value.
CStream StreamOfInts(std::initializer_list<std::int32_t> values) {
  CStream stream;
  for (auto value : values) WriteInt(stream, value);
  stream.seek(0);
  return stream;
}

// A bool is read as an int and is true only when above zero: 2 and 1 give true, -1 and 0 give
// false.
TEST(StreamTest, BoolIsTrueOnlyAboveZero) {
  CStream stream = StreamOfInts({2, -1, 0, 1});
  EXPECT_TRUE(ReadBool(stream));
  EXPECT_FALSE(ReadBool(stream));
  EXPECT_FALSE(ReadBool(stream));
  EXPECT_TRUE(ReadBool(stream));
  EXPECT_FALSE(stream.failed());
}

// Lengths 0 and -5 give an empty string without failing. Length 7 with no bytes after it does
// fail.
TEST(StreamTest, EmptyAndNegativeLengthStringsReadEmpty) {
  CStream stream = StreamOfInts({0, -5, 7});
  EXPECT_EQ(ReadString(stream), "");
  EXPECT_EQ(ReadString(stream), "");
  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(ReadString(stream), "");  // 7 bytes announced, none there
  EXPECT_TRUE(stream.failed());
}

TEST(StreamTest, FieldsRoundTrip) {
  CStream stream;
  WriteInt(stream, -123456);
  WriteReal(stream, 0.1);
  WriteBool(stream, true);
  WriteString(stream, "h\xE9llo");
  WriteBlock(stream, Bytes{1, 2, 3});
  // A thousand equal bytes compress well, which shows that the block is really deflated and
  // inflated.
  WriteCompressedBlock(stream, Bytes(1000, 7));
  stream.seek(0);
  EXPECT_EQ(ReadInt(stream), -123456);
  EXPECT_EQ(ReadReal(stream), 0.1);
  EXPECT_TRUE(ReadBool(stream));
  EXPECT_EQ(ReadString(stream), "h\xE9llo");
  EXPECT_EQ(ReadBlock(stream).bytes(), (Bytes{1, 2, 3}));
  CStream inflated = ReadCompressedBlock(stream);
  EXPECT_EQ(inflated.bytes(), Bytes(1000, 7));
  // The inflated block is a new stream at position 0, while the outer stream has moved past the
  // whole block.
  EXPECT_EQ(inflated.position(), 0u);
  EXPECT_EQ(stream.remaining(), 0u);
  EXPECT_FALSE(stream.failed());
}

TEST(StreamTest, ReadingPastTheEndFailsAndGivesZeros) {
  CStream stream(Bytes{1, 2});
  // Two bytes cannot hold a 4-byte int, so the read gives 0 and the stream is marked failed.
  EXPECT_EQ(ReadInt(stream), 0);
  EXPECT_TRUE(stream.failed());
  // Once failed, further reads also give zero.
  EXPECT_EQ(ReadReal(stream), 0.0);
}

TEST(StreamTest, CompressedBlockOfLengthZeroIsEmpty) {
  CStream stream = StreamOfInts({0, 42});
  EXPECT_EQ(ReadCompressedBlock(stream).size(), 0u);
  // A zero length uses only its own 4 bytes, so the int after it is still read correctly.
  EXPECT_EQ(stream.position(), 4u);
  EXPECT_EQ(ReadInt(stream), 42);
}

TEST(StreamTest, BrokenCompressedBlocksFailTheSource) {
  Bytes good = Deflate(Bytes(100, 9));
  Bytes flipped = good;
  flipped[flipped.size() / 2] ^= 0x55;
  Bytes truncated(good.begin(), good.end() - 3);
  // Each content is written as a plain block, so the length prefix is right and only inflating can
  // fail: one byte flipped, the end cut off, and bytes that are not deflate data at all.
  for (const Bytes& content : {flipped, truncated, Bytes{1, 2, 3, 4}}) {
    CStream stream;
    WriteBlock(stream, content);
    stream.seek(0);
    ReadCompressedBlock(stream);
    EXPECT_TRUE(stream.failed());
  }
}

TEST(StreamTest, HexForms) {
  CStream stream(Bytes{0, 171, 10});
  // Two upper-case digits per byte: 171 is AB.
  EXPECT_EQ(StreamToHex(stream), "00AB0A");
  // HexToStream replaces the content. The odd digit at the end of "0a1" is dropped, leaving only
  // 0a = 10.
  HexToStream(stream, "0a1");
  EXPECT_EQ(stream.bytes(), Bytes{10});
  // Digits of either case are accepted, and the position goes back to 0.
  HexToStream(stream, "ffFE");
  EXPECT_EQ(stream.bytes(), (Bytes{255, 254}));
  EXPECT_EQ(stream.position(), 0u);
}

TEST(StreamTest, ScrambledBodyRoundTrips) {
  // Sizes around zero, one and the 256 boundary, plus one large body.
  for (std::size_t size : {0, 1, 2, 255, 256, 257, 5000}) {
    Bytes body(size);
    for (std::size_t i = 0; i < size; ++i) body[i] = std::uint8_t(i * 37 + 11);
    // The seed differs for each size, so every body gets its own key.
    const ScrambleKey key = MakeScrambleKey(std::uint32_t(size) + 3);
    CStream stream;
    ScrambleGameData(stream, body, key);
    stream.seek(0);
    ScrambleKey read_key;
    CStream unscrambled = UnscrambleGameData(stream, &read_key);
    EXPECT_FALSE(stream.failed());
    EXPECT_EQ(unscrambled.bytes(), body) << size;
    // The key read back from the stream must equal the one used to write it.
    EXPECT_EQ(read_key, key);
  }
}

TEST(StreamTest, UnscramblingFollowsTheStoredTable) {
  // A hand-made body: no padding, table T[i] = 255 - i, two stored bytes.
  CStream stream;
  WriteInt(stream, 0);
  WriteInt(stream, 0);
  // The 256-byte table is written a byte at a time, each entry 255 - i.
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t value = std::uint8_t(255 - i);
    stream.write(&value, 1);
  }
  // The count of stored bytes, as a 4-byte int, then the bytes themselves.
  WriteInt(stream, 2);
  const std::uint8_t stored[] = {10, 200};
  stream.write(stored, 2);
  stream.seek(0);
  CStream body = UnscrambleGameData(stream);
  // M[1] = (U[200] - 10 - 1) mod 256 = 44; then i = 1 swaps with j = max(1 - 254, 0) = 0.
  EXPECT_EQ(body.bytes(), (Bytes{44, 10}));
}

TEST(StreamTest, SeededTableIsInvertedByTheReader) {
  // The seeds include negatives and both ends of the int32 range.
  for (std::int32_t seed : {0, 1, 249, 250, 123456, -7, -2147483647 - 1, 2147483647}) {
    Bytes original(300);
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = std::uint8_t(i);
    Bytes bytes = original;
    ApplySeededTable(bytes, seed, 5, 0, /*inverse=*/false);
    // The offset 5 leaves the first five bytes untouched.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5),
              Bytes(original.begin(), original.begin() + 5));
    // Element 256 holds i = 256 cut to 8 bits, which is 0.
    EXPECT_EQ(bytes[256], 0) << "the value 0 always maps to itself";
    // Without the final flag the call inverts the table, restoring the original bytes.
    ApplySeededTable(bytes, seed, 5, 0);
    EXPECT_EQ(bytes, original) << seed;
  }
}

// A minimal BMP file: "BM", zero file size and reserved field, the offset of the pixels after the
// 14- and 40-byte headers and the palette, then the 40-byte header. That header holds width,
// height, one plane, the bit count, four zero fields, the palette entry count (4 bytes each) and a
// zero.
Bytes MakeBmp(int width, int height, int bits, std::vector<std::uint8_t> rows,
              std::vector<std::uint8_t> palette = {}) {
  CStream file;
  file.write("BM", 2);
  WriteInt(file, 0);
  WriteInt(file, 0);
  WriteInt(file, std::int32_t(14 + 40 + palette.size()));
  WriteInt(file, 40);
  WriteInt(file, width);
  WriteInt(file, height);
  const std::uint16_t planes = 1, bit_count = std::uint16_t(bits);
  file.write(&planes, 2);
  file.write(&bit_count, 2);
  for (int i = 0; i < 4; ++i) WriteInt(file, 0);
  WriteInt(file, std::int32_t(palette.size() / 4));
  WriteInt(file, 0);
  file.write(palette);
  file.write(rows);
  return file.release();
}

TEST(StreamTest, BitmapFieldsDecodeBmpFiles) {
  // 2 x 2, 24 bits, bottom-up: rows padded to 8 bytes.
  Bytes bmp = MakeBmp(2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  // Three bitmap fields: present with a good file, absent (a false flag and no block), and present
  // with a file that cannot be decoded.
  CStream stream;
  WriteBool(stream, true);
  WriteCompressedBlock(stream, bmp);
  WriteBool(stream, false);
  WriteBool(stream, true);
  WriteCompressedBlock(stream, Bytes{'B', 'M', 0});
  stream.seek(0);
  auto image = ReadBitmap(stream);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  // The rows come out top-down. The bottom-up file's last row (7, 8, 9, 10, 11, 12) comes first,
  // the bytes stay in file order, and each pixel gains 255 as its fourth byte.
  EXPECT_EQ(image->pixels, (Bytes{7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_FALSE(ReadBitmap(stream));
  EXPECT_FALSE(ReadBitmap(stream)) << "an undecodable file is treated as absent";
  // The undecodable file is skipped without failing the stream.
  EXPECT_FALSE(stream.failed());
}

TEST(StreamTest, PaletteBmpAndOversizedHeaders) {
  // Height -1 means the rows run top-down. The 3-byte row of 8-bit indices is padded to 4. Index 1
  // is (50, 60, 70) and index 0 is black, each with 255 added.
  auto image = DecodeBmp(MakeBmp(3, -1, 8, {1, 0, 1, 0}, {0, 0, 0, 0, 50, 60, 70, 0}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (Bytes{50, 60, 70, 255, 0, 0, 0, 255, 50, 60, 70, 255}));
  // 100000 x 100000 pixels of 4 bytes, and the int32 maximum, are refused rather than allocated.
  EXPECT_FALSE(DecodeBmp(MakeBmp(100000, 100000, 32, {1, 2, 3, 4})));
  EXPECT_FALSE(DecodeBmp(MakeBmp(2147483647, 2147483647, 32, {1, 2, 3, 4})));
}

class TempDirectoryTest : public testing::Test {
 protected:
  // The folder name combines the test's name and the random seed, so tests do not share folders.
  // Leftovers are removed first, and "exe" plays the executable's folder.
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() /
        ("kestrel_temp_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "exe");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(TempDirectoryTest, BaseComesFromTempdirTxtThenEnvironment) {
  TempDirectoryPlaces places;
  places.executable_folder = root_ / "exe";
  places.environment = [this](const char* name) -> const char* {
    // The string is static, so the pointer returned stays valid after the lambda ends. Only the
    // name "temp" gets a value.
    static std::string value;
    value = (root_ / "from_env").string();
    return std::string_view(name) == "temp" ? value.c_str() : nullptr;
  };
  {
    TempDirectory directory = TempDirectory::Create(places);
    ASSERT_TRUE(directory.created());
    EXPECT_EQ(directory.path().parent_path(), root_ / "from_env");
    EXPECT_TRUE(directory.path().filename().string().starts_with("qz_ttt_"));
  }
  // Only the first line of tempdir.txt is used, with its CR LF dropped, and it takes precedence
  // over the environment.
  std::ofstream(root_ / "exe" / "tempdir.txt") << (root_ / "chosen").string() << "\r\nignored\n";
  TempDirectory directory = TempDirectory::Create(places);
  ASSERT_TRUE(directory.created());
  EXPECT_EQ(directory.path().parent_path(), root_ / "chosen");
}

TEST_F(TempDirectoryTest, FallsBackAndRemovesEverythingAtTheEnd) {
  // A file where the environment's folder would be makes that choice fail, so creation falls back
  // to system_temp.
  std::ofstream(root_ / "blocker") << "a file where a folder would go";
  TempDirectoryPlaces places;
  places.environment = [this](const char*) -> const char* {
    static std::string value;
    value = (root_ / "blocker").string();
    return value.c_str();
  };
  places.system_temp = root_ / "system";
  std::filesystem::path made;
  {
    TempDirectory directory = TempDirectory::Create(places);
    ASSERT_TRUE(directory.created());
    made = directory.path();
    EXPECT_EQ(made.parent_path(), root_ / "system");
    const auto file = directory.UniqueTempFileName(".wav");
    EXPECT_EQ(file.extension(), ".wav");
    EXPECT_TRUE(file.filename().string().starts_with("a"));
    std::filesystem::create_directories(made / "sub");
    std::ofstream(made / "sub" / "x.txt") << "x";
    std::ofstream(file) << "y";
    // Once the first name exists as a file, the next name is different.
    EXPECT_NE(directory.UniqueTempFileName(".wav"), file);
  }
  // Destroying the directory removes it with everything inside, nested folders included.
  EXPECT_FALSE(std::filesystem::exists(made));

  places.system_temp = root_ / "blocker";
  // With every candidate blocked, creation reports failure instead of throwing.
  EXPECT_FALSE(TempDirectory::Create(places).created());
}

// Reads the whole file as binary bytes.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary of a write that was killed is taken over by the next write of
// the same file, while one a live writer holds, or one with other names, is
// left alone; a link where the file goes is replaced, not followed; a name
// with a NUL is no name.
TEST_F(TempDirectoryTest, AtomicWritesLeaveNoTemporariesBehind) {
  namespace fs = std::filesystem;
  const fs::path target = root_ / "save.sav";
  // A temporary left by a killed write: the next write takes it over and removes it.
  std::ofstream(root_ / "save.sav.kestrel-tmp0") << "left by a killed write";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, "first", error)) << error;
  EXPECT_EQ(Contents(target), "first");
  EXPECT_FALSE(fs::exists(root_ / "save.sav.kestrel-tmp0"));

  std::ofstream(root_ / "save.sav.kestrel-tmp0") << "being written";
  const int held = ::open((root_ / "save.sav.kestrel-tmp0").c_str(), O_RDWR);
  // An exclusive flock on the temporary marks a live writer, so that temporary must be left alone.
  // The write then has to succeed without leaving a second temporary behind.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ASSERT_TRUE(WriteFileAtomically(target, "second", error)) << error;
  EXPECT_EQ(Contents(target), "second");
  EXPECT_EQ(Contents(root_ / "save.sav.kestrel-tmp0"), "being written");
  EXPECT_FALSE(fs::exists(root_ / "save.sav.kestrel-tmp1"));
  ::close(held);

  // A file under a temporary's name that has other names is not taken over.
  fs::remove(root_ / "save.sav.kestrel-tmp0");
  std::ofstream(root_ / "exe" / "precious.txt") << "precious";
  fs::create_hard_link(root_ / "exe" / "precious.txt", root_ / "save.sav.kestrel-tmp0");
  // The hard link gives the temporary a second name, so it must not be reused or overwritten.
  ASSERT_TRUE(WriteFileAtomically(target, "third", error)) << error;
  EXPECT_EQ(Contents(target), "third");
  EXPECT_EQ(Contents(root_ / "exe" / "precious.txt"), "precious");

  fs::create_symlink(root_ / "elsewhere.txt", root_ / "linked.sav");
  ASSERT_TRUE(WriteFileAtomically(root_ / "linked.sav", "replaced", error)) << error;
  EXPECT_FALSE(fs::is_symlink(root_ / "linked.sav"));
  // Writing to a symlink replaces the link itself. Its target is never created.
  EXPECT_FALSE(fs::exists(root_ / "elsewhere.txt"));

  // A name with an embedded NUL is refused, and the earlier file is unchanged.
  EXPECT_FALSE(WriteFileAtomically(root_ / std::string("save.sav\0x", 10), "cut", error));
  EXPECT_EQ(Contents(target), "third");
}

}  // namespace
}  // namespace kestrel
