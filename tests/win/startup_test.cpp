/*
 * Checks Windows startup behaviour: the frame size helpers add the system edge, border and caption
 * metrics to a 640 by 480 client area, and FrameAsWindow sizes, centres, styles and shows a
 * window. It also checks that an 8-bit screen is refused with a message box, that common colour
 * depths pass, and that the Marlett symbol font is installed.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "app/colour_depth.h"
#include "display/window_frame.h"
#include "tests/win/box_answerer.h"

#include <cwchar>
#include <string>

TEST(Frame, UsesTheStatedMetrics) {
  // Edge and border are added on both sides, so an edge of 2 and a border of 1 give 640 + 6 = 646.
  EXPECT_EQ(FrameWidth(640), 640 + 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER)));
  EXPECT_EQ(FrameHeight(480), 480 + GetSystemMetrics(SM_CYMENUSIZE) + GetSystemMetrics(SM_CYSIZE) +
                                  2 * (GetSystemMetrics(SM_CYEDGE) + 2 * GetSystemMetrics(SM_CYBORDER)));
}

TEST(Frame, FrameAsWindowCentresAndSetsTheStyle) {
  HWND window = CreateWindowExW(0, L"STATIC", L"frame", WS_POPUP | WS_THICKFRAME, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(window);
  FrameAsWindow(window, HWND_TOP);
  RECT r;
  GetWindowRect(window, &r);
  int width = FrameWidth(640), height = FrameHeight(480);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
  // Centring uses the full-screen metrics, and the integer division rounds any odd pixel toward
  // zero.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXFULLSCREEN) - width) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2);
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & ~WS_VISIBLE & ~WS_CLIPSIBLINGS, 0x00CB0000);
  EXPECT_TRUE(IsWindowVisible(window));
  DestroyWindow(window);
}

TEST(ColourDepth, EightBitsRefusedWithTheMessage) {
  // Created before the check so the box it raises is answered with IDOK; Join waits for the
  // answerer before its findings are read.
  BoxAnswerer answer(L"エラー", IDOK);
  EXPECT_EQ(CheckColourDepthOf(8), -1);
  answer.Join();
  EXPECT_TRUE(answer.found);
  EXPECT_EQ(answer.text, L"画面モードが256色以下では実行できません。画面のプロパティで32,768色以上に変更して下さい");
}

TEST(ColourDepth, ScreenOfThisMachineAccepted) {
  EXPECT_EQ(CheckColourDepth(), 0);
  for (int bits : {15, 16, 24, 32}) EXPECT_EQ(CheckColourDepthOf(bits), 0);
}

// The caption buttons of the window and the dialogs are glyphs of Marlett: without it
// the system draws the letters "0 1 r" there.
namespace {
int CALLBACK FoundFace(const LOGFONTW *font, const TEXTMETRICW *, DWORD type, LPARAM found) {
  // Returning 0 stops enumeration after the first face, so found stays empty unless that face is
  // TrueType.
  if (type & TRUETYPE_FONTTYPE) *reinterpret_cast<std::wstring *>(found) = font->lfFaceName;
  return 0;
}
}  // namespace

TEST(Fonts, CaptionButtonsHaveTheirGlyphs) {
  LOGFONTW wanted = {};
  wanted.lfCharSet = SYMBOL_CHARSET;
  wcscpy(wanted.lfFaceName, L"Marlett");
  std::wstring found;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &wanted, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(found, L"Marlett");
}
