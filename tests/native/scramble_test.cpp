/*
 * Tests the save scrambling and checking code. A ScrambleStream is seeded and yields 32-bit
 * outputs, and each scrambled byte is XORed with the low byte of one output. ScrambleBuffer draws
 * a seed from a clock, XORs the data with the stream of that seed and returns the seed, which the
 * caller stores as a little-endian header. UnscrambleBuffer reads that header, undoes the XOR and
 * moves the data to the front. The system and sub file codecs build on this: system files get a
 * CRC-32 trailer, and both kinds are checked to hold all their entries.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "save/scramble.h"
#include "tests/common/packed_entries.h"
#include "save/system_data_codec.h"

TEST(Scramble, KeystreamVectors) {
  ScrambleStream s;
  ScrambleSeed(s, 0);
  EXPECT_EQ(ScrambleNext(s), 0x88CCCCC4u);
  EXPECT_EQ(ScrambleNext(s), 0xDD111108u);
  EXPECT_EQ(ScrambleNext(s), 0x1155555Du);
  EXPECT_EQ(ScrambleNext(s), 0xAB777311u);
  ScrambleSeed(s, 1);
  EXPECT_EQ(ScrambleNext(s), 0x8CCCCC44u);
}

// XorKeystream, eight outputs at a time, gives the bytes ScrambleNext gives one by one
// and leaves the stream where they leave it, for every length and seed.
TEST(Scramble, XorKeystreamFollowsTheStream) {
  std::mt19937 random(5);
  for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17),
                   size_t(25600)}) {
    uint32_t seed = random();
    std::vector<uint8_t> data(n);
    for (auto &b : data) b = uint8_t(random());
    std::vector<uint8_t> expected = data;
    ScrambleStream one, block;
    ScrambleSeed(one, seed);
    ScrambleSeed(block, seed);
    // One output per byte, of which only the low byte is used, so n bytes advance the stream n
    // times; the nine further draws below show both streams standing at the same place.
    for (auto &b : expected) b ^= uint8_t(ScrambleNext(one));
    XorKeystream(block, data.data(), n);
    EXPECT_EQ(data, expected) << n;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(ScrambleNext(block), ScrambleNext(one)) << n << " then " << k;
  }
}

TEST(Scramble, UnscrambleKnownBytes) {
  // The header is 0, and a header of 0 is still a seed here: 0xA5 ^ 0xC4 = 0x61, 0x6A ^ 0x08 =
  // 0x62, 0x3E ^ 0x5D = 0x63, using the low bytes of the first three outputs of seed 0. The three
  // bytes move to the front, a 0 follows them, and the last three keep the bytes they held.
  std::vector<uint8_t> b = {0, 0, 0, 0, 0xA5, 0x6A, 0x3E};
  UnscrambleBuffer(b.data(), int32_t(b.size()));
  EXPECT_EQ(b, (std::vector<uint8_t>{0x61, 0x62, 0x63, 0x00, 0xA5, 0x6A, 0x3E}));
  std::vector<uint8_t> tiny = {9, 8, 7, 6};
  // A buffer that is only a header has no data to move, and it comes back as it was.
  UnscrambleBuffer(tiny.data(), 4);
  EXPECT_EQ(tiny, (std::vector<uint8_t>{9, 8, 7, 6}));
}

TEST(Scramble, ScrambleBufferDrawsTheSeedFromTheClock) {
  // Clock 0: the seed is the first output after seeding with 0, and the data is XORed
  // with the stream of that seed.
  std::vector<uint8_t> data = {0x10, 0x20, 0x30, 0x40, 0x50};
  std::vector<uint8_t> scrambled = data;
  EXPECT_EQ(ScrambleBuffer(scrambled.data(), int32_t(scrambled.size()), 0), 0x88CCCCC4u);
  ScrambleStream s;
  ScrambleSeed(s, 0x88CCCCC4u);
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(scrambled[i], uint8_t(data[i] ^ ScrambleNext(s))) << i;
}

TEST(Scramble, RoundTrip) {
  std::mt19937 random(7);
  for (int n : {0, 1, 5, 1000}) {
    std::vector<uint8_t> data(static_cast<size_t>(n));
    for (auto &b : data) b = uint8_t(random());
    std::vector<uint8_t> file(4 + data.size());
    std::copy(data.begin(), data.end(), file.begin() + 4);
    // The seed that ScrambleBuffer returns goes into the first four bytes, little-endian, in front
    // of the data it scrambled. This is the layout UnscrambleBuffer reads back.
    WriteLe32(file.data(), ScrambleBuffer(file.data() + 4, n, random()));
    if (n > 8) {
      EXPECT_NE(std::vector<uint8_t>(file.begin() + 4, file.end()), data);
    }
    UnscrambleBuffer(file.data(), int32_t(file.size()));
    // Only the first n bytes are compared: unscrambling moves the data down over the four-byte
    // header, and what lies after it is not part of the result.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + n), data) << n;
  }
}

TEST(Crc, CheckValueAndZlib) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The length comes before the pointer, unlike in zlib's crc32. 0xCBF43926 is the standard CRC-32
  // check value of the nine digits. An empty input gives 0, as zlib does from an initial value of
  // 0.
  EXPECT_EQ(Crc32(9, check), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, check), 0u);
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> data(random() % 5000);
    for (auto &b : data) b = uint8_t(random());
    EXPECT_EQ(Crc32(uint32_t(data.size()), data.data()),
              uint32_t(crc32(0, data.data(), uInt(data.size()))));
  }
}

TEST(SystemFiles, RoundTripAndTrailer) {
  std::vector<uint8_t> packed = IntegerEntries(256, 1000);
  // A system file is the four-byte seed, the entries as stored and a four-byte trailer,
  // packed.size() + 8 bytes in all. The trailer is the CRC of the bytes at file + 4 as encoded,
  // which is why the CRC is taken before decoding.
  std::vector<uint8_t> file = EncodeSystemFile(packed.data(), packed.size(), 12345, 0, 0);
  ASSERT_EQ(file.size(), packed.size() + 8);
  uint32_t crc = Crc32(uint32_t(packed.size()), file.data() + 4);
  EXPECT_EQ(ReadLe32(file.data() + file.size() - 4), crc);

  SystemFileCheck check = DecodeSystemFile(file.data(), file.size());
  EXPECT_TRUE(check.usable);
  EXPECT_EQ(check.trailer, crc);
  EXPECT_EQ(check.crc, crc);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + packed.size()), packed);

  // A difference between trailer and CRC is carried into the next file.
  std::vector<uint8_t> next = EncodeSystemFile(packed.data(), packed.size(), 999, crc + 0x1234, crc);
  // The last two arguments are an earlier trailer and CRC. Here they differ by 0x1234, and the new
  // trailer is the new CRC plus that difference, which unsigned subtraction recovers.
  EXPECT_EQ(ReadLe32(next.data() + next.size() - 4) - Crc32(uint32_t(packed.size()), next.data() + 4), 0x1234u);
}

TEST(SystemFiles, RefusedFiles) {
  std::vector<uint8_t> packed = IntegerEntries(255);  // 1275 bytes: a file of 1283
  std::vector<uint8_t> file = EncodeSystemFile(packed.data(), packed.size(), 1, 0, 0);
  // Cut to 1279 bytes, below 1280 and short of a whole set of entries, the file fails the size
  // check, and trailer and CRC are left at 0.
  std::vector<uint8_t> shortFile(file.begin(), file.begin() + 1279);
  SystemFileCheck check = DecodeSystemFile(shortFile.data(), shortFile.size());
  EXPECT_FALSE(check.sizeOk);
  EXPECT_FALSE(check.usable);
  EXPECT_EQ(check.trailer, 0u);
  EXPECT_EQ(check.crc, 0u);

  std::vector<uint8_t> stringFirst = packed;
  // A type byte of 2, as in the string entries below, makes the first entry a string: the size
  // passes but usability does not.
  stringFirst[0] = 2;
  file = EncodeSystemFile(stringFirst.data(), stringFirst.size(), 1, 0, 0);
  check = DecodeSystemFile(file.data(), file.size());
  EXPECT_TRUE(check.sizeOk);
  EXPECT_FALSE(check.usable);
  EXPECT_NE(check.trailer, 0u);  // taken before the validity test

  std::vector<uint8_t> sub = IntegerEntries(4096);
  std::vector<uint8_t> subFile = EncodeSubFile(sub.data(), sub.size(), 5);
  EXPECT_EQ(subFile.size(), sub.size() + 4);
  // A sub file has a four-byte header and no trailer. Its 4096 five-byte entries take 20480 bytes;
  // cut to 20479 bytes of file, the last entry is incomplete and DecodeSubFile refuses it, while
  // the whole file decodes in place.
  std::vector<uint8_t> cut(subFile.begin(), subFile.begin() + 20479);
  EXPECT_FALSE(DecodeSubFile(cut.data(), cut.size()));
  EXPECT_TRUE(DecodeSubFile(subFile.data(), subFile.size()));
  EXPECT_EQ(std::vector<uint8_t>(subFile.begin(), subFile.begin() + sub.size()), sub);
}

namespace {

// count entries: integers, with an empty string at each place of empty and a
// one-character string at each place of single.
std::vector<uint8_t> EntriesWithShortStrings(int count, const std::vector<int> &empty,
                                             const std::vector<int> &single = {}) {
  std::vector<uint8_t> packed;
  for (int i = 0; i < count; ++i) {
    // std::count serves as a membership test, and a place listed in both vectors becomes an empty
    // string because empty is checked first. An entry is a type byte, then either four
    // little-endian integer bytes or two length bytes and the characters.
    if (std::count(empty.begin(), empty.end(), i))
      packed.insert(packed.end(), {2, 0, 0});
    else if (std::count(single.begin(), single.end(), i))
      packed.insert(packed.end(), {2, 1, 0, 'k'});
    else
      packed.insert(packed.end(), {1, uint8_t(i), 0, 0, 0});
  }
  return packed;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> places;
  for (int i = first; i <= last; ++i) places.push_back(i);
  return places;
}

}  // namespace

// Data the host writes is taken back, however short its strings make it; a file cut
// inside its entries, or holding fewer than the range's, is not.
TEST(SystemFiles, ShortFilesAreTakenWhenTheyHoldEveryEntry) {
  const std::vector<uint8_t> system[] = {
      EntriesWithShortStrings(256, {3, 4, 5, 6, 7}),         // five empty strings: 1270 data bytes
      EntriesWithShortStrings(256, {}, {1, 2, 3, 4, 9, 100, 200, 254, 255}),  // nine one-character strings
      EntriesWithShortStrings(256, Range(1, 255)),             // every variable but 0 empty
  };
  for (const std::vector<uint8_t> &packed : system) {
    // Each of these is under 1280 bytes as a file, while 256 integers alone make 256 × 5 + 8 =
    // 1288. Acceptance therefore rests on finding every entry, not on a fixed size.
    ASSERT_LT(packed.size() + 8, 1280u);
    std::vector<uint8_t> file = EncodeSystemFile(packed.data(), packed.size(), 77, 0, 0);
    uint32_t crc = Crc32(uint32_t(packed.size()), file.data() + 4);
    SystemFileCheck check = DecodeSystemFile(file.data(), file.size());
    EXPECT_TRUE(check.sizeOk && check.usable) << packed.size();
    EXPECT_EQ(check.trailer, crc);
    EXPECT_EQ(check.crc, crc);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + long(packed.size())), packed);
  }
  // The last entry missing, or cut: too short, as before.
  std::vector<uint8_t> packed = EntriesWithShortStrings(256, {3, 4, 5, 6, 7});
  // The last entry, variable 255, is a five-byte integer: cutting 5 bytes removes it, and cutting
  // 1 or 4 leaves part of it.
  for (long cut : {5, 1, 4}) {
    std::vector<uint8_t> shorter(packed.begin(), packed.end() - cut);
    std::vector<uint8_t> file = EncodeSystemFile(shorter.data(), shorter.size(), 77, 0, 0);
    SystemFileCheck check = DecodeSystemFile(file.data(), file.size());
    EXPECT_FALSE(check.sizeOk || check.usable) << cut;
    EXPECT_EQ(check.trailer, 0u);
    EXPECT_EQ(check.crc, 0u);
  }

  // 4093 integers of 5 bytes and three empty strings of 3 bytes give 20465 + 9 = 20474 bytes.
  std::vector<uint8_t> sub = EntriesWithShortStrings(4096, {1, 2000, 4095});  // 20474 data bytes
  std::vector<uint8_t> subFile = EncodeSubFile(sub.data(), sub.size(), 5);
  ASSERT_LT(subFile.size(), 20480u);
  EXPECT_TRUE(DecodeSubFile(subFile.data(), subFile.size()));
  EXPECT_EQ(std::vector<uint8_t>(subFile.begin(), subFile.begin() + long(sub.size())), sub);
  // Dropping one byte leaves entry 4095, an empty string, incomplete.
  std::vector<uint8_t> cut = EncodeSubFile(sub.data(), sub.size() - 1, 5);
  EXPECT_FALSE(DecodeSubFile(cut.data(), cut.size()));
}

TEST(SystemFiles, DamagedInputNeverReadsPastItsBuffer) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    // Sizes are either below 64 or from 1270 to 31269, so random files fall on both sides of 1280.
    size_t size = random() % 2 ? random() % 64 : 1270 + random() % 30000;
    std::vector<uint8_t> bytes(size);
    for (auto &b : bytes) b = uint8_t(random());
    std::vector<uint8_t> copy = bytes;
    SystemFileCheck check = DecodeSystemFile(bytes.data(), bytes.size());
    if (size >= 1280) {
      EXPECT_TRUE(check.sizeOk);
    }
    // 776 bytes is the seed, the trailer and 256 empty strings of three bytes each: the least any
    // complete file could hold.
    if (size < 8 + 256 * 3) {  // too short for 256 entries of any kind
      EXPECT_FALSE(check.sizeOk);
    }
    // After decoding, a usable file starts with an integer entry, type byte 1.
    if (check.usable) {
      EXPECT_EQ(bytes[0], 1);
    }
    // Its result depends on the random bytes and is not checked; the call runs the sub file
    // decoder over the same damaged input.
    DecodeSubFile(copy.data(), copy.size());
  }
}

TEST(SystemFiles, OperationsOnManyThreadsKeepTheirOwnStreams) {
  std::vector<uint8_t> packed = IntegerEntries(300, 7);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Each thread uses its own clocks, t * 1000 + i, and counts in its own element of failures, so
    // the threads write no shared value.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> file = EncodeSystemFile(packed.data(), packed.size(), uint32_t(t * 1000 + i), 0, 0);
        SystemFileCheck check = DecodeSystemFile(file.data(), file.size());
        if (!check.usable || check.trailer != check.crc ||
            !std::equal(packed.begin(), packed.end(), file.begin()))
          ++failures[size_t(t)];
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}
