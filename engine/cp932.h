// Character rules of code page 932 (Shift_JIS as Windows has it), with no Windows
// header, so byte-level code can walk and cut text by characters.
#pragma once
#include <cstddef>

inline bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the longest prefix of text[0..n) that ends on a character boundary and is
// at most limit bytes long. A lead byte with nothing after it counts as one character.
inline size_t Cp932FitLength(const char *text, size_t n, size_t limit) {
  size_t i = 0;
  while (i < n) {
    size_t step = (IsCp932LeadByte((unsigned char)text[i]) && i + 1 < n && text[i + 1] != '\0') ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

// Copies the NUL-terminated text into out[0..size), cut at a character boundary so that
// it fits with its terminator. Returns the number of bytes copied (without the NUL).
inline size_t Cp932CopyTruncated(char *out, size_t size, const char *text) {
  if (size == 0) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  size_t fit = Cp932FitLength(text, n, size - 1);
  for (size_t i = 0; i < fit; ++i) out[i] = text[i];
  out[fit] = '\0';
  return fit;
}
