// What the stand-in engine shows in its window for the demo: a scene, lines of text, a
// choice with its cursor and save thumbnails; and the clicks and keys it reads.
#include "standin/standin.h"

#include <cstring>
#include <mutex>

namespace {

// One entry of the save-slot grid: the bytes of a bitmap file as read, drawn only when large
// enough (see PaintThumbnails), and the text written below it.
struct Thumbnail {
  std::vector<BYTE> file;  // a 24-bit bitmap file, or empty: no picture
  std::string label;       // UTF-8
};

// Guards every display variable below except the click pair: script threads change them through
// the Display functions while the window's thread reads them in PaintDisplay.
std::mutex displayLock;
std::vector<std::string> lines;
std::vector<std::string> options;
int cursor;
int scene;
std::vector<Thumbnail> thumbnails;
// The latest click, passed from the window's thread to a script without the mutex; clickY is
// written before clickPending is raised.
volatile LONG clickPending;
volatile LONG clickY = -1;

// Options stack upward, so the last one ends just above OptionTop: with three options their tops
// are 172, 198 and 224.
const int TextTop = 300, LineHeight = 26, OptionTop = 250;

void Fill(HDC dc, const RECT &r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Scene 0 is the title's night; the others a sky, a sea or hills, each its own colours.
void PaintScene(HDC dc, const RECT &area, int number) {
  static const COLORREF skies[][2] = {{RGB(10, 12, 40), RGB(40, 30, 90)},   {RGB(250, 170, 90), RGB(90, 60, 140)},
                                      {RGB(120, 190, 250), RGB(30, 90, 180)}, {RGB(160, 210, 160), RGB(40, 110, 70)},
                                      {RGB(60, 40, 80), RGB(200, 110, 60)}};
  // Negative numbers fall back to the night, and larger ones wrap: scene 7 uses the colours of
  // scene 2.
  const COLORREF *sky = skies[(number < 0 ? 0 : number) % 5];
  for (int y = 0; y < area.bottom; y += 8) {
    // t runs from 0 to 255 down the area in bands of 8 rows; with 480 rows, the band at y = 240
    // gets t = 127, about halfway between the two colours. The guard keeps an empty area from
    // dividing by zero.
    int t = y * 255 / (area.bottom ? area.bottom : 1);
    COLORREF c = RGB((GetRValue(sky[0]) * (255 - t) + GetRValue(sky[1]) * t) / 255,
                     (GetGValue(sky[0]) * (255 - t) + GetGValue(sky[1]) * t) / 255,
                     (GetBValue(sky[0]) * (255 - t) + GetBValue(sky[1]) * t) / 255);
    Fill(dc, {0, y, area.right, y + 8}, c);
  }
  HBRUSH brush = CreateSolidBrush(number == 0 ? RGB(240, 230, 170) : RGB(255, 240, 200));
  HGDIOBJ old = SelectObject(dc, brush);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 470, 40, 550, 120);  // a moon or a sun
  SelectObject(dc, old);
  DeleteObject(brush);
  if (number >= 2) {  // the ground: sea for 2, hills for 3 and later
    COLORREF ground = number == 2 ? RGB(20, 70, 150) : RGB(40, 100, 50);
    // The shapes are fixed for a 640 x 480 picture, whatever the area's size.
    POINT hills[] = {{0, 300}, {120, 220}, {260, 280}, {400, 200}, {640, 290}, {640, 480}, {0, 480}};
    POINT sea[] = {{0, 250}, {640, 250}, {640, 480}, {0, 480}};
    HBRUSH b = CreateSolidBrush(ground);
    HGDIOBJ o = SelectObject(dc, b);
    if (number == 2)
      Polygon(dc, sea, 4);
    else
      Polygon(dc, hills, 7);
    SelectObject(dc, o);
    DeleteObject(b);
  }
}

void PaintText(HDC dc, int x, int y, const std::string &utf8, COLORREF colour) {
  std::wstring text = WideFromUtf8(utf8);
  SetTextColor(dc, colour);
  TextOutW(dc, x, y, text.c_str(), int(text.size()));
}

void PaintThumbnails(HDC dc) {
  HFONT small = CreateFontW(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, L"IPAGothic");
  HGDIOBJ old = SelectObject(dc, small);
  SetTextColor(dc, RGB(255, 255, 255));
  for (size_t i = 0; i < thumbnails.size() && i < 6; ++i) {
    // At most six slots, three to a row: slot 4 sits at x = 225, y = 155.
    int x = 20 + int(i % 3) * 205, y = 20 + int(i / 3) * 135;
    Fill(dc, {x - 2, y - 2, x + 162, y + 102}, RGB(230, 230, 240));
    const Thumbnail &t = thumbnails[i];
    // 54 is the 14-byte file header plus the 40-byte info header after it; the picture is drawn
    // only when the file also holds 160 x 100 24-bit pixels, read straight after the headers.
    if (t.file.size() >= 54 + 160 * 100 * 3) {
      const BITMAPINFO *info = reinterpret_cast<const BITMAPINFO *>(t.file.data() + 14);
      StretchDIBits(dc, x, y, 160, 100, 0, 0, 160, 100, t.file.data() + 54, info, DIB_RGB_COLORS, SRCCOPY);
    } else {
      Fill(dc, {x, y, x + 160, y + 100}, RGB(40, 40, 60));
      PaintText(dc, x + 40, y + 40, "（画像なし）", RGB(200, 200, 210));
    }
    std::wstring label = WideFromUtf8(t.label);
    RECT below = {x, y + 103, x + 195, y + 133};
    // The label wraps within the 30-pixel strip below the picture, and & is shown as written.
    DrawTextW(dc, label.c_str(), int(label.size()), &below, DT_WORDBREAK | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  DeleteObject(small);
}

}  // namespace

// Zero-initialised, so compression is BI_RGB with no colour table; a positive height means
// bottom-up rows.
BITMAPINFO TrueColourInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  return info;
}

// Layers are painted back to front: scene, thumbnails, options, then the text box. The mutex is
// held throughout, so a script's change lands wholly before or after a paint; both WM_PAINT and
// snapshots come through here.
void PaintDisplay(HDC dc, const RECT &area) {
  std::lock_guard<std::mutex> hold(displayLock);
  PaintScene(dc, area, scene);
  HFONT font = CreateFontW(22, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, L"IPAGothic");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  PaintThumbnails(dc);
  if (!options.empty()) {
    for (size_t i = 0; i < options.size(); ++i) {
      int y = OptionTop - int(options.size() - i) * LineHeight;
      bool chosen = int(i) == cursor;
      Fill(dc, {150, y - 2, 490, y + LineHeight - 4}, chosen ? RGB(70, 70, 140) : RGB(20, 20, 50));
      PaintText(dc, 160, y, (chosen ? "▶ " : "　 ") + options[i], RGB(255, 255, 255));
    }
  }
  if (!lines.empty()) {
    Fill(dc, {20, TextTop, area.right - 20, area.bottom - 20}, RGB(10, 10, 30));
    int y = TextTop + 12;
    size_t first = lines.size() > 6 ? lines.size() - 6 : 0;
    for (size_t i = first; i < lines.size(); ++i, y += LineHeight) PaintText(dc, 36, y, lines[i], RGB(240, 240, 250));
  }
  SelectObject(dc, old);
  DeleteObject(font);
}

static void Repaint() {
  // Only marks the window for painting on its own thread; before ARU_Initialize has made the
  // window it does nothing.
  if (HWND window = StandinEngineWindow()) InvalidateRect(window, nullptr, FALSE);
}

void DisplayAddLine(const std::string &utf8) {
  {
    std::lock_guard<std::mutex> hold(displayLock);
    lines.push_back(utf8);
  }
  // The change is made under the mutex, and the window is marked only afterwards, so the lock is
  // never held while calling into the window.
  Repaint();
}

// The scene stays as it was.
void DisplayClear() {
  {
    std::lock_guard<std::mutex> hold(displayLock);
    lines.clear();
    options.clear();
    thumbnails.clear();
  }
  Repaint();
}

void DisplaySetScene(int number) {
  {
    std::lock_guard<std::mutex> hold(displayLock);
    scene = number;
  }
  Repaint();
}

void DisplaySetChoice(const std::vector<std::string> &choices) {
  {
    std::lock_guard<std::mutex> hold(displayLock);
    options = choices;
    cursor = 0;
  }
  Repaint();
}

int DisplayMoveCursor(int delta) {
  int at;
  {
    std::lock_guard<std::mutex> hold(displayLock);
    // Adding the size keeps a step back non-negative: three options, cursor 0, delta -1 gives (0 -
    // 1 + 3) % 3 = 2. With no options the cursor is left as is and still returned.
    if (!options.empty()) cursor = (cursor + delta + int(options.size())) % int(options.size());
    at = cursor;
  }
  Repaint();
  return at;
}

// Uses the same rows as PaintDisplay, in client coordinates: each option answers to the 24 rows of
// its box, and y on none gives -1.
int DisplayOptionAt(int y) {
  std::lock_guard<std::mutex> hold(displayLock);
  for (size_t i = 0; i < options.size(); ++i) {
    int top = OptionTop - int(options.size() - i) * LineHeight;
    if (y >= top - 2 && y < top + LineHeight - 4) return int(i);
  }
  return -1;
}

void DisplayAddThumbnail(const std::vector<BYTE> &file, const std::string &label) {
  {
    std::lock_guard<std::mutex> hold(displayLock);
    thumbnails.push_back({file, label});
  }
  Repaint();
}

// A second click before the script takes the first replaces it.
void DisplayNoteClick(int y) {
  InterlockedExchange(&clickY, y);
  InterlockedExchange(&clickPending, 1);
}

// The flag is cleared as it is read, so each click is taken once.
bool DisplayTakeClick(int *y) {
  if (!InterlockedExchange(&clickPending, 0)) return false;
  if (y) *y = int(clickY);
  return true;
}

// Returns the first of Return, Space, Up and Down to have gone down since the last call, or 0; the
// static states carry over between calls and commands.
int DisplayTakeKey() {
  // Keys reach the game's window, not ours: read them while the game is in front.
  static SHORT before[256];
  HWND main = StandinMainWindow();
  if (!main || GetForegroundWindow() != main) return 0;
  for (int key : {VK_RETURN, VK_SPACE, VK_UP, VK_DOWN}) {
    SHORT now = GetAsyncKeyState(key);
    // The high bit means the key is down now, so a key held down counts once, when it first goes
    // down.
    bool pressed = (now & 0x8000) && !(before[key] & 0x8000);
    before[key] = now;
    if (pressed) return key;
  }
  return 0;
}
