/*
 * Builds and checks the two data file layouts: a 4-byte seed, the scrambled packed block, and for
 * the system file a 4-byte trailer. Decoding works in place and returns the trailer and CRC that
 * the next system encode carries on.
 */
#include "save/system_data_codec.h"

#include <cstring>

#include "engine/packed.h"
#include "save/scramble.h"

uint32_t SystemTrailer(uint32_t crcOfScrambled, uint32_t loadedTrailer, uint32_t loadedCrc) {
  // The difference trailer minus CRC carries over unsigned: CRC 100 with loaded trailer 30 and CRC
  // 10 gives 120; with nothing loaded, both 0, it is the CRC.
  return crcOfScrambled + loadedTrailer - loadedCrc;
}

namespace {

std::vector<uint8_t> Scrambled(const uint8_t *packed, size_t n, uint32_t clock, size_t extra) {
  std::vector<uint8_t> file(4 + n + extra);
  if (n) memcpy(file.data() + 4, packed, n);
  WriteLe32(file.data(), ScrambleBuffer(file.data() + 4, int32_t(n), clock));
  return file;
}

}  // namespace

std::vector<uint8_t> EncodeSystemFile(const uint8_t *packed, size_t n, uint32_t clock, uint32_t loadedTrailer,
                                      uint32_t loadedCrc) {
  std::vector<uint8_t> file = Scrambled(packed, n, clock, 4);
  WriteLe32(file.data() + 4 + n, SystemTrailer(Crc32(uint32_t(n), file.data() + 4), loadedTrailer, loadedCrc));
  return file;
}

std::vector<uint8_t> EncodeSubFile(const uint8_t *packed, size_t n, uint32_t clock) {
  return Scrambled(packed, n, clock, 0);
}

SystemFileCheck DecodeSystemFile(uint8_t *file, size_t size) {
  SystemFileCheck check = {false, false, 0, 0};
  if (size < SystemFileFloor || size > DataFileMaxSize) return check;
  uint32_t trailer = ReadLe32(file + size - 4), crc = Crc32(uint32_t(size - 8), file + 4);
  UnscrambleBuffer(file, int32_t(size - 4));
  // Short files pass only when their size-8 data bytes hold all 256 whole entries.
  if (size < SystemFileMinSize && WholeEntries(file, size - 8, SystemEntryCount) < SystemEntryCount) return check;
  check = {true, file[0] == 1, trailer, crc};
  return check;
}

bool DecodeSubFile(uint8_t *file, size_t size) {
  if (size < SubFileFloor || size > DataFileMaxSize) return false;
  UnscrambleBuffer(file, int32_t(size));
  if (size < SubFileMinSize && WholeEntries(file, size - 4, SubEntryCount) < SubEntryCount) return false;
  return file[0] == 1;
}
