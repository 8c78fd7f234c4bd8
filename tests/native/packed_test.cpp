#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cp932.h"
#include "engine/packed.h"

namespace {

std::vector<unsigned char> Bytes(const std::string &s) { return std::vector<unsigned char>(s.begin(), s.end()); }

}  // namespace

TEST(Packed, StringEntryReadWithinItsBlock) {
  const struct {
    std::string block;  // exactly the block's bytes
    size_t outSize;
    bool ok;
    std::string text;
  } cases[] = {
      {std::string("\x02\x03\x00" "abc", 6), 256, true, "abc"},
      // More entries follow: the text ends with its length, not with the block.
      {std::string("\x02\x03\x00" "abc" "\x01\x07\x00\x00\x00", 11), 256, true, "abc"},
      {std::string("\x02\x00\x00", 3), 256, true, ""},
      {std::string("\x02\x10\x00" "ab", 5), 256, true, "ab"},       // length beyond the block
      {std::string("\x02\xFF\xFF", 3), 256, true, ""},
      {std::string("\x01\x05\x00\x00\x00", 5), 256, false, ""},  // an integer entry
      {std::string("\x02\x01", 2), 256, false, ""},              // no room for the length
      {std::string("\x02\x05\x00" "abcde", 8), 4, true, "abc"},
      {std::string("\x02\x04\x00" "a表b", 7), 3, true, "a"},      // never half a character
  };
  for (const auto &c : cases) {
    std::vector<unsigned char> block = Bytes(c.block);
    std::vector<char> out(c.outSize, '?');
    EXPECT_EQ(PackedStringText(block.data(), block.size(), out.data(), out.size()), c.ok);
    EXPECT_EQ(std::string(out.data()), c.text);
  }
}

TEST(Packed, ValueBlockTextStopsAtNulOrBlockEnd) {
  const struct {
    std::string block;
    size_t outSize;
    bool ok;
    std::string text;
  } cases[] = {
      {std::string("\x02\0\0\0" "abc\0\0\0\0", 11), 512, true, "abc"},
      {std::string("\x02\0\0\0" "abcd", 8), 512, true, "abcd"},
      {std::string("\x02\0\0", 3), 512, false, ""},
      {std::string("\x02\0\0\0" "表表", 8), 4, true, "表"},
  };
  for (const auto &c : cases) {
    std::vector<unsigned char> block = Bytes(c.block);
    std::vector<char> out(c.outSize, '?');
    EXPECT_EQ(ValueBlockText(block.data(), block.size(), out.data(), out.size()), c.ok);
    EXPECT_EQ(std::string(out.data()), c.text);
  }
}

TEST(Cp932, CutsAtCharacterBoundaries) {
  char out[4];
  EXPECT_EQ(Cp932CopyTruncated(out, sizeof out, "ab表"), 2u);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(Cp932CopyTruncated(out, sizeof out, "a表"), 3u);
  EXPECT_STREQ(out, "a表");
  const char lone[] = {'a', char(0x95), 0};  // a lead byte with nothing after it
  EXPECT_EQ(Cp932CopyTruncated(out, sizeof out, lone), 2u);
}

TEST(PackedEntries, WholeEntriesCountsWhatStandsBackToBack) {
  const struct {
    std::vector<uint8_t> block;
    size_t limit, expected;
  } cases[] = {
      {{}, 5, 0},
      {{1, 0, 0, 0, 0, 2, 0, 0, 2, 2, 0, 'a', 'b'}, 5, 3},
      {{1, 0, 0, 0, 0, 2, 0, 0, 2, 2, 0, 'a', 'b'}, 2, 2},   // the limit
      {{1, 0, 0, 0}, 5, 0},                                  // an integer cut short
      {{2, 3, 0, 'a', 'b'}, 5, 0},                           // a string cut short
      {{2, 0}, 5, 0},                                        // no whole length
      {{1, 0, 0, 0, 0, 2, 0, 0}, 5, 2},                      // an empty string ends the block
      {{1, 9, 9, 9, 9, 3, 0, 0, 0, 0}, 5, 1},                // tag 3 ends the count
      {{2, 0xFF, 0xFF}, 5, 0},                               // a length beyond the block
  };
  for (const auto &c : cases)
    EXPECT_EQ(WholeEntries(c.block.data(), c.block.size(), c.limit), c.expected) << (&c - cases);
}
