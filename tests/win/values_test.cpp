/*
 * Tests the value blocks of engine/values: integer and string blocks made by MakeIntValue and
 * MakeStringValue and read back by the Take functions, which release the block they read, and the
 * string entries passed to and from the fake engine by SetExternalString and GetExternalString.
 * The tests pin the byte layouts, the caps on returned text, that reads stop at a block's size,
 * and that a double-byte character is dropped whole rather than split at a cap.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/values.h"
#include "tests/win/fake_engine.h"

namespace {

// Copies every byte LocalSize reports, so tests check a block's full size as well as its content.
std::vector<BYTE> Bytes(HLOCAL block) {
  SIZE_T size = LocalSize(block);
  const BYTE *p = static_cast<const BYTE *>(LocalLock(block));
  std::vector<BYTE> out(p, p + size);
  LocalUnlock(block);
  return out;
}

// A string block as an engine might make it: tag 2, then exactly these bytes.
HLOCAL RawStringBlock(const std::string &bytes) {
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 4 + bytes.size());
  BYTE *p = static_cast<BYTE *>(LocalLock(block));
  // The tag is a 4-byte int and no terminator is added, so the text ends exactly where the block
  // does.
  const int tag = 2;
  memcpy(p, &tag, 4);
  memcpy(p + 4, bytes.data(), bytes.size());
  LocalUnlock(block);
  return block;
}

// A freed handle makes LocalFlags report LMEM_INVALID_HANDLE, which is how tests see that a block
// was released.
bool Released(HLOCAL block) { return LocalFlags(block) == LMEM_INVALID_HANDLE; }

}  // namespace

// Null handles must be tolerated: FreeValue does nothing and the Take functions return 0 and null.
TEST(Values, NullHandles) {
  FreeValue(nullptr);
  EXPECT_EQ(TakeIntValue(nullptr), 0);
  EXPECT_EQ(TakeStringValue(nullptr), nullptr);
}

TEST(Values, MadeBlocks) {
  HLOCAL i = MakeIntValue(-5);
  // Tag 1 as a little-endian 4-byte int, then -5 in two's complement, FB FF FF FF.
  EXPECT_EQ(Bytes(i), (std::vector<BYTE>{1, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(TakeIntValue(i), -5);
  EXPECT_TRUE(Released(i));

  HLOCAL empty = MakeStringValue("");
  std::vector<BYTE> b = Bytes(empty);
  // Even empty text gives an 8-byte block; only the tag and a zero first text byte are checked.
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(std::vector<BYTE>(b.begin(), b.begin() + 5), (std::vector<BYTE>{2, 0, 0, 0, 0}));
  EXPECT_STREQ(TakeStringValue(empty), "");

  HLOCAL abc = MakeStringValue("abc");
  EXPECT_EQ(LocalSize(abc), 11u);
  EXPECT_STREQ(TakeStringValue(abc), "abc");
  EXPECT_TRUE(Released(abc));
}

TEST(Values, TakeStringValueFitsTheTakeBuffer) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {std::string(511, 'a'), std::string(511, 'a')},
      {std::string(600, 'b'), std::string(511, 'b')},
      // A double-byte character across the limit is left out whole.
      {std::string(510, 'c') + "表x", std::string(510, 'c')},
      {std::string(509, 'd') + "表x", std::string(509, 'd') + "表"},
  };
  for (const Case &c : cases) {
    const char *taken = TakeStringValue(MakeStringValue(c.text.c_str()));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::string(taken), c.expected) << c.text.size();
  }
}

TEST(Values, BlocksAreReadNoFurtherThanTheirSize) {
  // No terminator inside the block: the text ends with the block.
  EXPECT_STREQ(TakeStringValue(RawStringBlock("abcd")), "abcd");
  // A zero-filled block of just a tag gives empty text; a 6-byte block gives 0 and is still
  // released.
  HLOCAL tagOnly = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 4);
  EXPECT_STREQ(TakeStringValue(tagOnly), "");
  HLOCAL shortInt = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 6);
  EXPECT_EQ(TakeIntValue(shortInt), 0);
  EXPECT_TRUE(Released(shortInt));
}

TEST(Values, SetExternalStringHandsTheEngineAPackedEntry) {
  fake::Install();
  SetExternalString(7, "abc", 0);
  SetExternalString(8, "", 0);
  ASSERT_EQ(fake::setBlocks.size(), 2u);
  // An engine entry is a tag byte, a 16-bit little-endian length and the text without a
  // terminator; empty text keeps the 3-byte header.
  EXPECT_EQ(fake::setBlocks[0], (std::vector<BYTE>{2, 3, 0, 'a', 'b', 'c'}));
  EXPECT_EQ(fake::setBlocks[1], (std::vector<BYTE>{2, 0, 0}));
  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_SetExternalVariables 7 1 0", "ARU_SetExternalVariables 8 1 0"}));
}

TEST(Values, GetExternalString) {
  struct Case {
    std::vector<BYTE> block;
    DWORD reported;
    const char *expected;  // null: no result
  } cases[] = {
      {{2, 3, 0, 'a', 'b', 'c'}, DWORD(-1), "abc"},
      {{2, 3, 0, 'a', 'b', 'c', 1, 7, 0, 0, 0}, DWORD(-1), "abc"},  // an integer entry after it
      {{2, 0, 0}, DWORD(-1), ""},
      {{1, 5, 0, 0, 0}, DWORD(-1), nullptr},              // an integer variable
      {{2, 44, 1, 'x', 'y'}, 100000, "xy"},               // length and size beyond the block
      {{2}, DWORD(-1), nullptr},                          // no length field
  };
  for (const Case &c : cases) {
    fake::Install();
    fake::variablesBlock = c.block;
    fake::reportedSize = c.reported;
    const char *text = GetExternalString(3, 0);
    if (c.expected)
      EXPECT_STREQ(text, c.expected);
    else
      EXPECT_EQ(text, nullptr);
    // Failing cases must release the engine's block too.
    EXPECT_TRUE(Released(fake::lastHandedOut)) << "the engine's block was released";
    EXPECT_EQ(fake::calls, std::vector<std::string>{"ARU_GetExternalVariables 3 1 0"});
  }
  fake::Install();
  // An engine that hands back no block yields null.
  fake::variablesNull = true;
  EXPECT_EQ(GetExternalString(3, 0), nullptr);
}

TEST(Values, GetExternalStringFitsTheVariableBuffer) {
  // Results are capped at 255 bytes; the header holds n & 255 and n >> 8, e.g. 400 gives 144, 1.
  for (size_t n : {255u, 256u, 400u}) {
    fake::Install();
    std::vector<BYTE> block = {2, BYTE(n & 255), BYTE(n >> 8)};
    block.insert(block.end(), n, 'q');
    fake::variablesBlock = block;
    const char *text = GetExternalString(0, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), 255u) << n;
  }
  fake::Install();
  std::string text = std::string(254, 'r') + "表";  // 256 bytes: the last character does not fit
  // Header 2, 0, 1 means length 256; 254 'r' plus the two-byte character would need 256 bytes,
  // past the 255 cap, so the character is dropped whole.
  std::vector<BYTE> block = {2, 0, 1};
  block.insert(block.end(), text.begin(), text.end());
  fake::variablesBlock = block;
  EXPECT_EQ(std::string(GetExternalString(0, 0)), std::string(254, 'r'));
}
