// The save-data keystream and CRC-32 (no Windows header). Every operation owns its
// generator, so operations on different threads never mix their streams.
#pragma once
#include <cstddef>
#include <cstdint>

struct ScrambleStream {
  uint32_t w[8];
};

// w[k] = seed + k * 0x11111111.
void ScrambleSeed(ScrambleStream &stream, uint32_t seed);
// The next 32-bit output; scrambling uses its low 8 bits.
uint32_t ScrambleNext(ScrambleStream &stream);

// XORs n bytes with the low 8 bits of the stream's next n outputs.
void XorKeystream(ScrambleStream &stream, uint8_t *bytes, size_t n);

// Seeds a stream with clock, draws the seed S from it, reseeds with S and XORs the n
// bytes with the keystream of S. Returns S, which the file stores before the data.
uint32_t ScrambleBuffer(uint8_t *buffer, int32_t n, uint32_t clock);
// buffer holds a 4-byte little-endian seed and n - 4 scrambled bytes; afterwards the
// plain data occupies the first n - 4 bytes and the last 4 bytes are left as they were.
uint8_t *UnscrambleBuffer(uint8_t *buffer, int32_t n);

// CRC-32 as zlib has it (reflected 0xEDB88320, initial and final 0xFFFFFFFF).
uint32_t Crc32(uint32_t length, const uint8_t *bytes);

uint32_t ReadLe32(const uint8_t *p);
void WriteLe32(uint8_t *p, uint32_t value);
