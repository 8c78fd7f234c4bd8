/*
 * Maps characters that code page 932 lacks to forms it has, by binary search in a table sorted by
 * code point. It rewrites UTF-16 text through that map, first joining each surrogate pair into one
 * code point.
 */
#include "engine/simplified_map.h"

#include <algorithm>

const Cp932Form Cp932Forms[] = {
#include "engine/simplified_map_table.inc"
};
const size_t Cp932FormCount = sizeof Cp932Forms / sizeof Cp932Forms[0];

char16_t Cp932FormOf(char32_t c) {
  const Cp932Form *end = Cp932Forms + Cp932FormCount;
  const Cp932Form *found =
      std::lower_bound(Cp932Forms, end, c, [](const Cp932Form &form, char32_t key) { return form.from < key; });
  // lower_bound yields the first entry not below c, and only an exact match counts.
  return found != end && found->from == c ? found->to : 0;
}

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string WithCp932Forms(const std::u16string &text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    char32_t c = unit;
    bool pair = IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    // D840 DC00 gives 0x20000; advancing i consumes the low unit, so the pair yields one output
    // unit.
    if (pair) c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (char16_t form = Cp932FormOf(c))
      out += form;
    else if (pair || IsHighSurrogate(unit) || IsLowSurrogate(unit))
      out += u'?';
    else
      out += unit;
  }
  return out;
}
