// The forms code page 932 has of simplified Chinese characters it lacks (张 -> 張), and
// of the middle dot of foreign names (· -> ・), so a name typed on a Chinese system
// reaches the engine in characters, not as '?'. No Windows header: the table and its
// look-up are tested natively.
#pragma once
#include <cstddef>
#include <string>

struct Cp932Form {
  char32_t from;  // a simplified character code page 932 lacks (a code point)
  char16_t to;    // its traditional or Japanese form that code page 932 has
};

// The table from tools/make_simplified_map.py, sorted by from.
extern const Cp932Form Cp932Forms[];
extern const size_t Cp932FormCount;

// The form of c in the table; 0 when the table has none (c is either in code page 932
// as it is, or has no form there).
char16_t Cp932FormOf(char32_t c);

// The text with each character of the table replaced by its form. A character outside
// the BMP without a form, and a lone surrogate, becomes one '?' (code page 932 has
// nothing beyond the BMP, and a converter would make one '?' of each code unit); every
// other character stays as it is.
std::u16string WithCp932Forms(const std::u16string &text);
