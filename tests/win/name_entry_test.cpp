#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/host_state.h"
#include "app/name_entry.h"
#include "tests/win/box_answerer.h"
#include "tests/win/fake_engine.h"

namespace {

// Reads a classic dialog template item by item.
class TemplateReader {
 public:
  explicit TemplateReader(const BYTE *p) : p_(p) {}
  WORD Word() {
    WORD w;
    memcpy(&w, p_, 2);
    p_ += 2;
    return w;
  }
  DWORD Dword() {
    DWORD d;
    memcpy(&d, p_, 4);
    p_ += 4;
    return d;
  }
  std::wstring Text() {
    std::wstring text;
    for (WORD c; (c = Word()) != 0;) text += wchar_t(c);
    return text;
  }
  // A name or an ordinal: "#n" for the ordinal n, "" for none.
  std::wstring NameOrOrdinal() {
    WORD first;
    memcpy(&first, p_, 2);
    if (first == 0xFFFF) {
      Word();
      return L"#" + std::to_wstring(Word());
    }
    return Text();
  }
  void AlignToDword(const BYTE *base) {
    while ((p_ - base) % 4) ++p_;
  }
  const BYTE *p_;
};

struct Control {
  WORD id;
  std::wstring className, text;
  DWORD style;
  short x, y, cx, cy;
  bool operator==(const Control &o) const {
    return id == o.id && className == o.className && text == o.text && style == o.style && x == o.x && y == o.y &&
           cx == o.cx && cy == o.cy;
  }
};

std::ostream &operator<<(std::ostream &out, const Control &c) {
  std::string className(c.className.begin(), c.className.end());  // ASCII: names or "#n"
  return out << c.id << " class " << className << " text of " << c.text.size() << " style 0x" << std::hex << c.style
             << std::dec << " " << c.x << "," << c.y << "," << c.cx << "," << c.cy;
}

template <class Text>
Text Repeat(const Text &unit, size_t times) {
  Text text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}
std::string Repeat(const char *unit, size_t times) { return Repeat(std::string(unit), times); }
std::wstring Repeat(const wchar_t *unit, size_t times) { return Repeat(std::wstring(unit), times); }

}  // namespace

TEST(NameEntry, DialogTemplate) {
  HRSRC found = FindResourceW(nullptr, L"KIRELO_DIALOG", MAKEINTRESOURCEW(5));  // RT_DIALOG
  ASSERT_TRUE(found);
  const BYTE *base = static_cast<const BYTE *>(LockResource(LoadResource(nullptr, found)));
  TemplateReader r(base);
  EXPECT_EQ(r.Dword(), 0x80C800C0u);  // style
  EXPECT_EQ(r.Dword(), 0u);           // extended style
  WORD count = r.Word();
  EXPECT_EQ(count, 10);
  short frame[4];
  for (short &v : frame) v = short(r.Word());
  EXPECT_EQ(std::vector<short>(frame, frame + 4), (std::vector<short>{0, 0, 186, 95}));
  EXPECT_EQ(r.NameOrOrdinal(), L"");  // no menu
  EXPECT_EQ(r.NameOrOrdinal(), L"");  // the default class
  EXPECT_EQ(r.Text(), L"「Kirelo Nasuhe」名前入力");
  EXPECT_EQ(r.Word(), 9);
  EXPECT_EQ(r.Text(), L"ＭＳ Ｐゴシック");

  const std::wstring button = L"#128", edit = L"#129", label = L"#130";
  const Control expected[] = {
      {50200, button, L"OK", 0x50010001, 28, 66, 50, 14},
      {50201, button, L"キャンセル", 0x50010000, 106, 65, 50, 14},
      {50101, edit, L"", 0x50810080, 16, 39, 38, 15},
      {50102, edit, L"", 0x50810080, 70, 39, 38, 15},
      {50103, edit, L"", 0x50810080, 126, 39, 38, 15},
      {50001, label, L"姓", 0x50020000, 14, 29, 9, 8},
      {50002, label, L"名前", 0x50020000, 72, 29, 17, 8},
      {50003, label, L"愛称", 0x50020000, 133, 29, 17, 8},
      {50004, label, L"主人公の名前と愛称を入力して下さい。", 0x50020000, 25, 7, 128, 8},
      {50005, label, L"（各３文字以内）", 0x50020000, 62, 16, 55, 8},
  };
  for (WORD i = 0; i < count && i < 10; ++i) {
    r.AlignToDword(base);
    Control c;
    c.style = r.Dword();
    EXPECT_EQ(r.Dword(), 0u) << "extended style of control " << i;
    c.x = short(r.Word()), c.y = short(r.Word()), c.cx = short(r.Word()), c.cy = short(r.Word());
    c.id = r.Word();
    c.className = r.NameOrOrdinal();
    c.text = r.NameOrOrdinal();
    WORD extra = r.Word();
    r.p_ += extra;
    EXPECT_EQ(c, expected[i]) << "control " << i;
  }
}

// Cancel writes back what was read: the cut of the variables themselves.
TEST(NameEntry, VariablesLongerThanTheBuffersAreCutAtCharacters) {
  const struct {
    std::string stored, kept;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz01234"},
      {std::string(30, 'a') + "表", std::string(30, 'a')},
      {std::string(29, 'a') + "表", std::string(29, 'a') + "表"},
  };
  fake::MainWindowStandIn main;
  Instance = GetModuleHandleW(nullptr);
  for (const auto &c : cases) {
    fake::Install();
    std::vector<BYTE> block = {2, BYTE(c.stored.size()), 0};
    block.insert(block.end(), c.stored.begin(), c.stored.end());
    fake::variablesBlock = block;  // what each of the three variables holds
    // Modal to the main window; the boxes take any length (the hint is advice only).
    bool owned = false, mainDisabled = false;
    std::vector<LRESULT> limits;
    BoxAnswerer cancel(L"「Kirelo Nasuhe」名前入力", 50201, [&] {
      HWND box = FindWindowW(nullptr, L"「Kirelo Nasuhe」名前入力");
      owned = GetWindow(box, GW_OWNER) == main.window;
      mainDisabled = !IsWindowEnabled(main.window);
      for (int id : {50101, 50102, 50103}) limits.push_back(SendMessageW(GetDlgItem(box, id), EM_GETLIMITTEXT, 0, 0));
    });
    RunNameEntry(main.window, 10);
    cancel.Join();
    ASSERT_TRUE(cancel.found);
    EXPECT_TRUE(owned);
    EXPECT_TRUE(mainDisabled);
    for (LRESULT limit : limits) EXPECT_GE(limit, 30000) << "a box limited to " << limit;
    std::vector<BYTE> written = {2, BYTE(c.kept.size()), 0};
    written.insert(written.end(), c.kept.begin(), c.kept.end());
    EXPECT_EQ(fake::setBlocks, std::vector<std::vector<BYTE>>(3, written)) << c.stored.size();
    EXPECT_EQ(fake::calls,
              (std::vector<std::string>{"ARU_GetExternalVariables 10 1 0", "ARU_GetExternalVariables 11 1 0",
                                        "ARU_GetExternalVariables 12 1 0", "ARU_SetExternalVariables 10 1 0",
                                        "ARU_SetExternalVariables 11 1 0", "ARU_SetExternalVariables 12 1 0"}));
    EXPECT_STREQ(Surname, c.kept.c_str());
  }
}

// What the player types, the code page 932 bytes the engine receives, and what the next
// dialog shows: a simplified character code page 932 lacks arrives in the form it has.
TEST(NameEntry, TypedNamesReachTheEngineInCodePage932) {
  const struct {
    std::wstring typed;
    std::string bytes;
    std::wstring shown;
  } cases[] = {
      {L"Taro 7", "Taro 7", L"Taro 7"},
      {L"广", "\x9B\xF6", L"广"},  // in code page 932 as typed
      {L"山田", "\x8E\x52\x93\x63", L"山田"},
      {L"张伟", "\x92\xA3\x88\xCC", L"張偉"},
      {L"马发说", "\x94\x6E\xE1\xA2\x90\xE0", L"馬發説"},  // 説: the Japanese form of 說
      {L"邓", "\xFB\xB9", L"鄧"},  // an IBM extension kanji: the system has FB B9, not NEC's EE 9D
      {L"\U0002B695", "\xE9\xDC", L"鰤"},                  // from outside the BMP
      // No form: one '?' a character.
      {L"嬷", "?", L"?"},
      {L"José", "Jos?", L"Jos?"},
      {L"\U0001F600张", "?\x92\xA3", L"?張"},
      {Repeat(L"\U0001F600", 20), std::string(20, '?'), std::wstring(20, L'?')},  // not one a code unit
      // The cut after the forms: 16 characters of two bytes, one byte and 16 of two.
      {std::wstring(16, L'张'), Repeat("\x92\xA3", 15), std::wstring(15, L'張')},
      {L"a" + std::wstring(16, L'张'), "a" + Repeat("\x92\xA3", 15), L"a" + std::wstring(15, L'張')},
  };
  fake::MainWindowStandIn main;
  Instance = GetModuleHandleW(nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(&c - cases);
    fake::Install();
    fake::variablesNull = true;  // the boxes show the buffers, that is what was typed last
    BoxAnswerer ok(L"「Kirelo Nasuhe」名前入力", 50200, [&] {
      HWND box = FindWindowW(nullptr, L"「Kirelo Nasuhe」名前入力");
      for (int id : {50101, 50102, 50103}) SetDlgItemTextW(box, id, c.typed.c_str());
    });
    RunNameEntry(main.window, 10);
    ok.Join();
    ASSERT_TRUE(ok.found);
    std::vector<BYTE> written = {2, BYTE(c.bytes.size()), 0};
    written.insert(written.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(fake::setBlocks, std::vector<std::vector<BYTE>>(3, written));

    std::vector<std::wstring> shown;
    BoxAnswerer cancel(L"「Kirelo Nasuhe」名前入力", 50201, [&] {
      HWND box = FindWindowW(nullptr, L"「Kirelo Nasuhe」名前入力");
      for (int id : {50101, 50102, 50103}) {
        wchar_t text[256] = L"";
        GetDlgItemTextW(box, id, text, 256);
        shown.push_back(text);
      }
    });
    RunNameEntry(main.window, 10);
    cancel.Join();
    ASSERT_TRUE(cancel.found);
    EXPECT_EQ(shown, std::vector<std::wstring>(3, c.shown));
  }
}
