/*
 * Reads and writes the engine's value-block and packed-variable layouts without reading past the
 * size given. Copied text is cut at code page 932 character boundaries so that it fits with its
 * NUL.
 */
#include "engine/packed.h"

#include <cstring>

#include "engine/cp932.h"

namespace {

void CopyFitted(const char *text, size_t n, char *out, size_t outSize) {
  // outSize is at least 1 here, because both callers return first when it is 0.
  size_t fit = Cp932FitLength(text, n, outSize - 1);
  memcpy(out, text, fit);
  out[fit] = '\0';
}

}  // namespace

bool ValueBlockText(const unsigned char *block, size_t size, char *out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  if (!block || size < 4) return false;
  const char *text = reinterpret_cast<const char *>(block + 4);
  size_t n = 0;
  while (4 + n < size && text[n]) ++n;
  CopyFitted(text, n, out, outSize);
  return true;
}

bool PackedStringText(const unsigned char *block, size_t size, char *out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  if (!block || size < 3 || block[0] != ValueTagString) return false;
  size_t n = size_t(block[1]) | size_t(block[2]) << 8;
  // A stated length larger than what the block holds is clamped to the block.
  if (n > size - 3) n = size - 3;
  CopyFitted(reinterpret_cast<const char *>(block + 3), n, out, outSize);
  return true;
}

size_t WholeEntries(const unsigned char *block, size_t size, size_t limit) {
  size_t count = 0, at = 0;
  while (count < limit && at < size) {
    size_t entry;
    if (block[at] == ValueTagInt)
      entry = 5;
    else if (block[at] == ValueTagString && size - at >= 3)
      entry = 3 + (size_t(block[at + 1]) | size_t(block[at + 2]) << 8);
    else
      break;
    // An entry reaching past the end is not counted, and neither is anything after it.
    if (entry > size - at) break;
    at += entry;
    ++count;
  }
  return count;
}

void EncodePackedString(const char *text, uint16_t n, unsigned char *out) {
  out[0] = ValueTagString;
  out[1] = (unsigned char)(n & 0xFF);
  out[2] = (unsigned char)(n >> 8);
  memcpy(out + 3, text, n);
}
