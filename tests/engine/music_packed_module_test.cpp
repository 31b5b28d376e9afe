// The packed music file's pure functions, shared by the player and pfarc.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/packed_module.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t count, unsigned seed) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((i * 31 + seed) % 251 ^ (i >> 7));
  return out;
}

std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& module) {
  std::vector<std::uint8_t> file;
  EXPECT_EQ(PackModule(module.data(), module.size(), &file), S_OK);
  return file;
}

void PutSize(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file with this header and a payload made by zlib from `content`.
std::vector<std::uint8_t> FileWith(std::uint32_t unpacked, const std::vector<std::uint8_t>& content, bool scramble = true) {
  uLongf packed = compressBound(static_cast<uLong>(content.size()));
  std::vector<std::uint8_t> file(PackedModuleHeaderSize + packed);
  compress(file.data() + PackedModuleHeaderSize, &packed, content.data(), static_cast<uLong>(content.size()));
  file.resize(PackedModuleHeaderSize + packed);
  std::memcpy(file.data(), "PFARC1", 6);
  PutSize(file, 6, unpacked);
  PutSize(file, 10, static_cast<std::uint32_t>(packed));
  if (scramble) ScramblePayload(file.data() + PackedModuleHeaderSize, packed);
  return file;
}

TEST(PackedModule, RoundTripsAndLaysOutTheHeaderLittleEndian) {
  for (std::size_t size : {std::size_t{1}, std::size_t{1000}, std::size_t{300000}}) {
    std::vector<std::uint8_t> module = Bytes(size, 7);
    std::vector<std::uint8_t> file = Pack(module);
    ASSERT_GE(file.size(), PackedModuleHeaderSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "PFARC1");
    PackedModuleHeader header = DecodePackedSizes(file.data() + 6);
    EXPECT_EQ(header.unpackedSize, size);
    EXPECT_EQ(header.packedSize, file.size() - PackedModuleHeaderSize);
    EXPECT_EQ(file[6], static_cast<std::uint8_t>(size));
    // The payload is a zlib stream behind the key: unscrambled, its first
    // byte is the deflate method with a 32 KB window (0x78).
    EXPECT_EQ(file[PackedModuleHeaderSize] ^ PackedModuleKey, 0x78);
    // Trailing bytes after the payload are ignored.
    file.insert(file.end(), {1, 2, 3});
    std::vector<std::uint8_t> restored;
    PackedModuleHeader seen{};
    ASSERT_EQ(UnpackModule(file.data(), file.size(), &restored, &seen), S_OK);
    EXPECT_EQ(restored, module);
    EXPECT_EQ(seen.unpackedSize, size);
  }
}

TEST(PackedModule, SizesAreCheckedAgainstTheFileBeforeAnythingIsAllocated) {
  struct Case {
    std::uint32_t unpacked, packed;
    std::uint64_t inFile;
    ResultCode expected;
  } cases[] = {
      {100, 0, 100, E_INVALIDARG},                      // no payload at all
      {100, 50, 49, E_INVALIDARG},                      // payload beyond the file's end
      {100, 50, 50, S_OK},                              // payload exactly to the end
      {1032 * 50, 50, 50, S_OK},                        // deflate's best ratio
      {1032 * 50 + 1, 50, 50, E_INVALIDARG},            // beyond what 50 bytes can hold
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, E_INVALIDARG},
      {0xFFFFFFFFu, 4161791, 4161791, E_INVALIDARG},    // 1032 x P passes 32 bits, U the module limit
      {0xFFFFFFFFu, 4161790, 4161790, E_INVALIDARG},
      {PackedModuleMaxUnpackedSize, 65029, 65029, S_OK},  // the largest module there may be
      {PackedModuleMaxUnpackedSize + 1, 1u << 24, 1u << 24, E_INVALIDARG},  // within the ratio, past the limit
  };
  for (const Case& c : cases) {
    std::string why = "untouched";
    EXPECT_EQ(CheckPackedSizes(PackedModuleHeader{c.unpacked, c.packed}, c.inFile, &why), c.expected)
        << "U " << c.unpacked << " P " << c.packed << " in file " << c.inFile;
    // A refusal always says why; an acceptance leaves the reason alone.
    EXPECT_EQ(why == "untouched", c.expected == S_OK) << why;
  }
  struct Reason {
    std::uint32_t unpacked, packed;
    std::uint64_t inFile;
    const char* why;
  } reasons[] = {
      {100, 0, 100, "its header gives a payload of 0 bytes"},
      {100, 50, 49, "truncated: its header gives a payload of 50 bytes, and only 49 follow the header"},
      {PackedModuleMaxUnpackedSize + 1, 1u << 24, 1u << 24,
       "its header gives a module of 67108865 bytes, more than the 64 MiB a module may have"},
      {1032 * 50 + 1, 50, 50, "its header gives a module of 51601 bytes, more than 50 packed bytes can inflate to"},
  };
  for (const Reason& r : reasons) {
    std::string why;
    CheckPackedSizes(PackedModuleHeader{r.unpacked, r.packed}, r.inFile, &why);
    EXPECT_EQ(why, r.why);
  }
}

TEST(PackedModule, HostileFilesAreRefusedAsInvalid) {
  const std::vector<std::uint8_t> module = Bytes(5000, 3);
  const std::vector<std::uint8_t> good = Pack(module);
  auto with = [&](auto change) {
    std::vector<std::uint8_t> file = good;
    change(file);
    return file;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"five bytes of the magic", {'P', 'F', 'A', 'R', 'C'}},
      {"magic only", {'P', 'F', 'A', 'R', 'C', '1'}},
      {"magic and U only", with([](auto& f) { f.resize(10); })},
      {"header only", with([](auto& f) { f.resize(PackedModuleHeaderSize); })},
      {"wrong magic", with([](auto& f) { f[5] = '2'; })},
      {"lower-case magic", with([](auto& f) { f[0] = 'p'; })},
      {"payload cut short", with([](auto& f) { f.pop_back(); })},
      {"P beyond the file", with([](auto& f) { PutSize(f, 10, static_cast<std::uint32_t>(f.size())); })},
      {"U more than P can inflate to", with([](auto& f) { PutSize(f, 6, 0xFFFFFFFFu); })},
      {"inflates to fewer than U", FileWith(5001, module)},
      {"inflates to more than U", FileWith(4999, module)},
      {"payload not scrambled", FileWith(5000, module, false)},
      {"a payload byte flipped", with([](auto& f) { f[PackedModuleHeaderSize + 40] ^= 0x10; })},
      {"checksum damaged", with([](auto& f) { f.back() ^= 1; })},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> restored{1, 2, 3};
    EXPECT_EQ(UnpackModule(c.file.data(), c.file.size(), &restored), E_INVALIDARG) << c.what;
    EXPECT_TRUE(restored.empty()) << c.what;
  }
  // The hand-made file with the right U is good: the cases above fail for
  // their one fault only.
  std::vector<std::uint8_t> handMade = FileWith(5000, module);
  std::vector<std::uint8_t> restored;
  EXPECT_EQ(UnpackModule(handMade.data(), handMade.size(), &restored), S_OK);
  EXPECT_EQ(restored, module);
}

TEST(PackedModule, ABombIsRefusedBeforeItInflates) {
  // 256 MiB of zeros deflate to about 255 KB, well within deflate's ratio:
  // only the limit on U stops the player from allocating and inflating it.
  const std::uint32_t unpacked = 256u << 20;
  std::vector<std::uint8_t> file(PackedModuleHeaderSize);
  std::memcpy(file.data(), "PFARC1", 6);
  PutSize(file, 6, unpacked);
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  std::vector<std::uint8_t> zeros(1u << 20, 0), out(1u << 16);
  for (std::uint32_t fed = 0; fed < unpacked; fed += static_cast<std::uint32_t>(zeros.size())) {
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(zeros.size());
    const int flush = fed + zeros.size() == unpacked ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      file.insert(file.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  const std::uint32_t packed = static_cast<std::uint32_t>(file.size() - PackedModuleHeaderSize);
  PutSize(file, 10, packed);
  ScramblePayload(file.data() + PackedModuleHeaderSize, packed);
  ASSERT_LT(packed, 300u * 1024);
  ASSERT_LE(unpacked, DeflateMaxRatio * packed);

  std::vector<std::uint8_t> restored;
  EXPECT_EQ(UnpackModule(file.data(), file.size(), &restored), E_INVALIDARG);
  EXPECT_TRUE(restored.empty());
}

}  // namespace
