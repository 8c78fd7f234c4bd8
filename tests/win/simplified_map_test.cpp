#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/simplified_map.h"

namespace {

// The UTF-16 form of a code point.
std::wstring Utf16(char32_t c) {
  if (c < 0x10000) return std::wstring(1, wchar_t(c));
  c -= 0x10000;
  return {wchar_t(0xD800 + (c >> 10)), wchar_t(0xDC00 + (c & 0x3FF))};
}

// The code page 932 bytes the system makes of text, and whether it had to use '?'.
std::string ToCp932(const std::wstring &text, bool &lossy) {
  char out[16] = {};
  BOOL used = FALSE;
  int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()), out, sizeof out, "?", &used);
  lossy = used != FALSE;
  return std::string(out, n > 0 ? size_t(n) : 0);
}

}  // namespace

// Code page 932 as the system converts it: every "from" lacks it, every "to" is one
// double-byte character that converts back to itself, so the engine gets exact bytes.
TEST(NameForms, EveryEntryAgreesWithTheSystemsCodePage932) {
  ASSERT_GT(Cp932FormCount, 1000u);
  for (size_t i = 0; i < Cp932FormCount; ++i) {
    const Cp932Form &form = Cp932Forms[i];
    bool lossy = false;
    ToCp932(Utf16(form.from), lossy);
    EXPECT_TRUE(lossy) << "code page 932 has U+" << std::hex << uint32_t(form.from);
    std::string bytes = ToCp932(std::wstring(1, wchar_t(form.to)), lossy);
    EXPECT_FALSE(lossy) << "code page 932 lacks U+" << std::hex << uint32_t(form.to);
    ASSERT_EQ(bytes.size(), 2u) << std::hex << uint32_t(form.to);
    wchar_t back[4] = {};
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), 2, back, 4);
    EXPECT_EQ(std::wstring(back, n > 0 ? size_t(n) : 0), std::wstring(1, wchar_t(form.to)))
        << std::hex << uint32_t(form.to);
  }
}
