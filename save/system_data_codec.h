// Byte formats of "KIRESYS.SAV" (seed, scrambled block, trailer) and "KIRESUB.SAV"
// (seed, scrambled block), without Windows headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "save/save_path.h"  // DataFileMaxSize

enum : uint32_t {
  // Files of these sizes or more are taken whatever their entries: the sizes of 256 and
  // 4096 integer entries. A shorter file is taken when its data holds that many whole
  // entries (strings of 0 or 1 characters are shorter than integers).
  SystemFileMinSize = 1280,
  SubFileMinSize = 20480,
  SystemEntryCount = 256,
  SubEntryCount = 4096,
  // Nothing shorter can be read: the seed and the trailer, or the seed.
  SystemFileFloor = 8,
  SubFileFloor = 4,
};

// The trailer carries a difference between trailer and CRC of the last loaded file on.
uint32_t SystemTrailer(uint32_t crcOfScrambled, uint32_t loadedTrailer, uint32_t loadedCrc);

std::vector<uint8_t> EncodeSystemFile(const uint8_t *packed, size_t n, uint32_t clock, uint32_t loadedTrailer,
                                      uint32_t loadedCrc);
std::vector<uint8_t> EncodeSubFile(const uint8_t *packed, size_t n, uint32_t clock);

struct SystemFileCheck {
  bool sizeOk;   // at most DataFileMaxSize, and long enough (SystemFileMinSize or whole entries)
  bool usable;   // sizeOk and the data starts with an integer entry
  uint32_t trailer, crc;
};

// In place over the size bytes of a whole system file: takes the trailer and the CRC of
// the scrambled bytes, then unscrambles the data to the start of the buffer (the last 8
// bytes are left over). Trailer and CRC stay 0 when the file is too short to be taken.
SystemFileCheck DecodeSystemFile(uint8_t *file, size_t size);
// The same for a sub file (no trailer); true when usable.
bool DecodeSubFile(uint8_t *file, size_t size);
