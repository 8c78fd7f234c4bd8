// Byte formats of "KIRESYS.SAV" (seed, scrambled block, trailer) and "KIRESUB.SAV"
// (seed, scrambled block), without Windows headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "save/save_path.h"  // DataFileMaxSize

enum : uint32_t {
  SystemFileMinSize = 1280,  // 256 integer entries of 5 bytes
  SubFileMinSize = 20480,    // 4096 integer entries
};

// The trailer carries a difference between trailer and CRC of the last loaded file on.
uint32_t SystemTrailer(uint32_t crcOfScrambled, uint32_t loadedTrailer, uint32_t loadedCrc);

std::vector<uint8_t> EncodeSystemFile(const uint8_t *packed, size_t n, uint32_t clock, uint32_t loadedTrailer,
                                      uint32_t loadedCrc);
std::vector<uint8_t> EncodeSubFile(const uint8_t *packed, size_t n, uint32_t clock);

struct SystemFileCheck {
  bool sizeOk;   // at least SystemFileMinSize and at most DataFileMaxSize
  bool usable;   // sizeOk and the data starts with an integer entry
  uint32_t trailer, crc;
};

// In place over the size bytes of a whole system file: when the size is acceptable,
// takes the trailer and the CRC of the scrambled bytes, then unscrambles the data to
// the start of the buffer (the last 8 bytes are left over).
SystemFileCheck DecodeSystemFile(uint8_t *file, size_t size);
// The same for a sub file (no trailer); true when usable.
bool DecodeSubFile(uint8_t *file, size_t size);
