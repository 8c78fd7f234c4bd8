/*
 * Lays out slot files, thumbnails, labels and the autosave order. Encoding copies the month and
 * week out of the packed block into the header and scrambles from byte 4 with a single keystream;
 * decoding reverses it with the stored seed.
 */
#include "save/slot_codec.h"

#include <cstdio>
#include <cstring>

#include "save/scramble.h"

namespace {

// Four bytes from at, zero past n: with n = 3 and at = 1, bytes 1 and 2, then zeros.
int32_t BlockInt(const uint8_t *packed, size_t n, size_t at) {
  uint8_t bytes[4] = {};
  for (size_t i = 0; i < 4; ++i)
    if (at + i < n) bytes[i] = packed[at + i];
  return int32_t(ReadLe32(bytes));
}

}  // namespace

std::vector<uint8_t> EncodeSlotFile(const uint8_t *packed, size_t n, uint32_t clock) {
  std::vector<uint8_t> file(SlotHeaderSize + n);
  ScrambleStream stream;
  ScrambleSeed(stream, clock);
  uint32_t seed = ScrambleNext(stream);
  // Bytes 4-7 stay zero from the vector's initialisation, and the XOR below covers them too.
  WriteLe32(&file[0], seed);
  WriteLe32(&file[8], uint32_t(BlockInt(packed, n, 1)));
  WriteLe32(&file[12], uint32_t(BlockInt(packed, n, 6)));
  if (n) memcpy(&file[SlotHeaderSize], packed, n);
  if (seed != 0) {
    ScrambleSeed(stream, seed);
    XorKeystream(stream, &file[4], file.size() - 4);
  }
  return file;
}

SlotHeader DecodeSlotHeader(const uint8_t header[SlotHeaderSize]) {
  uint8_t plain[SlotHeaderSize];
  memcpy(plain, header, SlotHeaderSize);
  // The keystream runs as one sequence from byte 4, so the first 12 bytes decode alone exactly as
  // within the whole file.
  DecodeSlotFile(plain, SlotHeaderSize);
  return {int32_t(ReadLe32(&plain[8])), int32_t(ReadLe32(&plain[12]))};
}

void DecodeSlotFile(uint8_t *file, size_t size) {
  if (size < SlotHeaderSize) return;
  uint32_t seed = ReadLe32(file);
  if (seed == 0) return;
  ScrambleStream stream;
  ScrambleSeed(stream, seed);
  XorKeystream(stream, file + 4, size - 4);
}

bool MakeThumbnail(const uint8_t *snapshot, size_t size, uint8_t *out) {
  if (!snapshot || size < SnapshotMinSize) return false;
  memcpy(out, snapshot, 54);
  WriteLe32(out + 18, ThumbnailWidth);
  WriteLe32(out + 22, ThumbnailHeight);
  for (uint32_t t = 0; t < ThumbnailHeight; ++t) {
    // Rows 83, 87 ... 479 for t = 0 ... 99, the last within 480; stepping 12 bytes takes every
    // fourth 3-byte pixel.
    const uint8_t *row = snapshot + 54 + (83 + 4 * t) * SnapshotRowBytes;
    uint8_t *to = out + 54 + t * ThumbnailRowBytes;
    for (uint32_t c = 0; c < ThumbnailWidth; ++c) memcpy(to + 3 * c, row + 12 * c, 3);
  }
  return true;
}

void FormatSlotLabel(int32_t monthField, int32_t weekField, const CalendarTime &time, char *out) {
  bool marked = monthField > 100;
  // A field of 103 shows month 3 with an asterisk.
  int month = marked ? int(monthField - 100) : int(monthField);
  snprintf(out, SlotLabelSize, "%2d月%2d週%c %02d/%02d/%02d %02d:%02d", month, int(weekField), marked ? '*' : ' ',
           time.year, time.month, time.day, time.hour, time.minute);
}

void SortAutosaves(const uint64_t times[AutosaveCount], int order[AutosaveCount]) {
  uint64_t t[AutosaveCount];
  for (int k = 0; k < AutosaveCount; ++k) {
    t[k] = times[k];
    order[k] = k;
  }
  for (int i = 0; i < AutosaveCount - 1; ++i)
    for (int j = i; j < AutosaveCount; ++j)
      if (t[i] >= t[j]) {
        uint64_t time = t[i];
        t[i] = t[j];
        t[j] = time;
        int index = order[i];
        order[i] = order[j];
        order[j] = index;
      }
}
