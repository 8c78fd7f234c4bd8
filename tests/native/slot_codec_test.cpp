/*
 * Tests the slot save files and what is made from them. EncodeSlotFile writes a four-byte seed
 * drawn from the clock, then a twelve-byte header (four zero bytes, the month, the week), then the
 * packed entries. Everything after the seed is XORed under one keystream, and a seed of 0 leaves
 * the file plain. The month and week are the values of the first two entries. FormatSlotLabel
 * turns month, week and time into a code page 932 label, MakeThumbnail builds a thumbnail from a
 * snapshot, and SortAutosaves orders the twenty autosave files by write time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "save/scramble.h"
#include "save/slot_codec.h"
#include "tests/common/coordinate_snapshot.h"

namespace {

std::vector<uint8_t> Packed(std::vector<int32_t> integers, const std::string &text) {
  std::vector<uint8_t> out;
  for (int32_t v : integers) {
    uint8_t entry[5] = {1};
    WriteLe32(entry + 1, uint32_t(v));
    out.insert(out.end(), entry, entry + 5);
  }
  out.push_back(2);
  out.push_back(uint8_t(text.size()));
  out.push_back(0);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Reads a slot file back with the keystream alone: header and body under one stream.
std::vector<uint8_t> Plain(const std::vector<uint8_t> &file) {
  std::vector<uint8_t> plain = file;
  uint32_t seed = ReadLe32(file.data());
  // A stored seed of 0 marks a plain file, so nothing is XORed. Otherwise one stream, from byte 4
  // on, covers header and body alike.
  if (seed == 0) return plain;
  ScrambleStream s;
  ScrambleSeed(s, seed);
  for (size_t i = 4; i < plain.size(); ++i) plain[i] ^= uint8_t(ScrambleNext(s));
  return plain;
}

const uint32_t ClockDrawingSeedZero = 0xC9CFE818u;  // its first draw is 0

}  // namespace

TEST(SlotFile, HeaderAndBodyUnderOneKeystream) {
  std::vector<uint8_t> packed = Packed({103, 2, -7}, "名前");
  // ClockDrawingSeedZero is among the clocks, and its file comes out plain, so both Plain and
  // DecodeSlotFile must pass it through unchanged.
  for (uint32_t clock : {0u, 12345u, ClockDrawingSeedZero}) {
    std::vector<uint8_t> file = EncodeSlotFile(packed.data(), packed.size(), clock);
    ASSERT_EQ(file.size(), 16 + packed.size());
    ScrambleStream s;
    ScrambleSeed(s, clock);
    EXPECT_EQ(ReadLe32(file.data()), ScrambleNext(s)) << clock;
    std::vector<uint8_t> plain = Plain(file);
    std::vector<uint8_t> header(plain.begin() + 4, plain.begin() + 16);
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 0, 0, 103, 0, 0, 0, 2, 0, 0, 0})) << clock;
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 16, plain.end()), packed) << clock;
    // DecodeSlotHeader works on the file as stored, before any DecodeSlotFile.
    SlotHeader h = DecodeSlotHeader(file.data());
    EXPECT_EQ(h.month, 103);
    EXPECT_EQ(h.week, 2);
    std::vector<uint8_t> decoded = file;
    DecodeSlotFile(decoded.data(), decoded.size());
    EXPECT_EQ(decoded, plain) << clock;
  }
  // A seed of 0 means "not scrambled": such a file is stored plain.
  std::vector<uint8_t> zero = EncodeSlotFile(packed.data(), packed.size(), ClockDrawingSeedZero);
  EXPECT_EQ(ReadLe32(zero.data()), 0u);
  EXPECT_EQ(std::vector<uint8_t>(zero.begin() + 16, zero.end()), packed);
}

TEST(SlotFile, ShortBlocksGiveZeroWhereTheyEnd) {
  std::vector<uint8_t> packed = {1, 4, 0, 0, 0, 1, 9};  // the week cut after one byte
  // In the block {1, 4, 0, 0, 0, 1, 9} the month's value starts at byte 1 and the week's at byte
  // 6. Bytes past the block read as 0, so n = 2 already gives month 4 and n = 7 gives week 9,
  // while shorter blocks give 0.
  for (size_t n = 0; n <= packed.size(); ++n) {
    std::vector<uint8_t> block(packed.begin(), packed.begin() + long(n));
    std::vector<uint8_t> file = EncodeSlotFile(block.data(), block.size(), 77);
    SlotHeader h = DecodeSlotHeader(file.data());
    EXPECT_EQ(h.month, n >= 2 ? 4 : 0) << n;
    EXPECT_EQ(h.week, n >= 7 ? 9 : 0) << n;
  }
}

TEST(SlotLabel, Format) {
  const struct {
    int32_t month, week;
    CalendarTime time;
    const char *label;
  } cases[] = {
      {4, 2, {2007, 5, 3, 14, 5}, " 4月 2週  2007/05/03 14:05"},
      {104, 2, {2007, 5, 3, 14, 5}, " 4月 2週* 2007/05/03 14:05"},
      {100, 12, {2026, 12, 31, 0, 0}, "100月12週  2026/12/31 00:00"},
      {101, 1, {1999, 1, 9, 9, 59}, " 1月 1週* 1999/01/09 09:59"},
      {-3, -40, {30827, 12, 31, 23, 59}, "-3月-40週  30827/12/31 23:59"},
      {int32_t(0x80000000), int32_t(0x7FFFFFFF), {1601, 1, 1, 0, 0}, "-2147483648月2147483647週  1601/01/01 00:00"},
  };
  // Each label buffer is filled with '?' first, so a label left short or unterminated would show.
  // A month above 100 loses 100 and gets a '*' after 週, while 100 itself keeps its number. Both
  // numbers take at least two places, and negatives are printed as they are.
  for (const auto &c : cases) {
    char label[SlotLabelSize];
    memset(label, '?', sizeof label);
    FormatSlotLabel(c.month, c.week, c.time, label);
    EXPECT_STREQ(label, c.label) << c.month;
  }
  // The same first label as code page 932 bytes: 月 is 8C 8E, 週 is 8F 54.
  char label[SlotLabelSize];
  FormatSlotLabel(4, 2, {2007, 5, 3, 14, 5}, label);
  const unsigned char bytes[] = {' ', '4', 0x8C, 0x8E, ' ', '2', 0x8F, 0x54, ' ', ' ', '2', '0', '0', '7', '/', '0',
                                 '5', '/', '0', '3', ' ', '1', '4', ':', '0', '5', 0};
  EXPECT_EQ(memcmp(label, bytes, sizeof bytes), 0);
}

TEST(Thumbnail, EveryFourthPixelOfTheUpperLines) {
  std::vector<uint8_t> snapshot = CoordinateSnapshot();
  std::vector<uint8_t> thumbnail(ThumbnailFileSize, 0xEE);
  ASSERT_TRUE(MakeThumbnail(snapshot.data(), snapshot.size(), thumbnail.data()));
  EXPECT_EQ(thumbnail, ExpectedThumbnail(snapshot));

  std::vector<uint8_t> untouched(ThumbnailFileSize, 0xEE);
  snapshot.pop_back();
  EXPECT_FALSE(MakeThumbnail(snapshot.data(), snapshot.size(), thumbnail.data()));
  EXPECT_FALSE(MakeThumbnail(nullptr, 0, thumbnail.data()));
  std::vector<uint8_t> fresh(ThumbnailFileSize, 0xEE);
  // With a size of 54 the call is refused before anything is written, so fresh keeps its 0xEE
  // bytes.
  EXPECT_FALSE(MakeThumbnail(snapshot.data(), 54, fresh.data()));
  EXPECT_EQ(fresh, untouched);
}

namespace {

// Write times of the twenty autosave files: none, except those given.
std::vector<uint64_t> Times(std::vector<std::pair<int, uint64_t>> files) {
  // ~0 marks a missing file. It is the largest time, so missing files sort after every present
  // one.
  std::vector<uint64_t> times(20, ~uint64_t(0));
  for (const auto &f : files) times[size_t(f.first)] = f.second;
  return times;
}

std::vector<uint64_t> AllTwenty(int oldest) {
  std::vector<uint64_t> times(20);
  // File k is written at 1000 + k, except the one named oldest, which gets 10; -1 matches no file.
  for (int k = 0; k < 20; ++k) times[size_t(k)] = k == oldest ? 10 : 1000 + uint64_t(k);
  return times;
}

}  // namespace

TEST(Autosaves, SortedOldestFirstWithTheExchangeRule) {
  const struct {
    const char *what;
    std::vector<uint64_t> times;
    std::vector<int> order;
  } cases[] = {
      // Files missing sort last, the lowest file number without a file at position 19.
      {"no files", Times({}), {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"two files, 1001 older", Times({{0, 500}, {1, 300}}),
       {1, 0, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
      {"twenty in file order", AllTwenty(-1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"twenty, 1005 the oldest", AllTwenty(5), {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"all at one time", std::vector<uint64_t>(20, 7),
       {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
  };
  // From the cases: older times come first, and files with equal times come out from the highest
  // number down. Twenty files at time 7 give 19 to 0, and missing files follow present ones in the
  // same reverse order.
  for (const auto &c : cases) {
    int order[20];
    SortAutosaves(c.times.data(), order);
    EXPECT_EQ(std::vector<int>(order, order + 20), c.order) << c.what;
  }
}
