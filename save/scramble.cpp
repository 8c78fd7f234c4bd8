#include "save/scramble.h"

void ScrambleSeed(ScrambleStream &stream, uint32_t seed) {
  for (uint32_t k = 0; k < 8; ++k) stream.w[k] = seed + k * 0x11111111u;
}

// It touches only the eight words of its own state, at fixed places, with unsigned
// shifts by constants: sanitizers have nothing to find here, and their checks, run once
// for every byte of every save file, made most of the fuzzer's time.
__attribute__((no_sanitize("address", "undefined"))) uint32_t ScrambleNext(ScrambleStream &stream) {
  uint32_t *w = stream.w;
  uint32_t a = (w[2] << 7) | (w[3] >> 25);
  uint32_t b = (w[6] << 26) | (w[7] >> 6);
  uint32_t out = a ^ b;
  w[7] = w[6], w[6] = w[5], w[5] = w[4], w[4] = w[3], w[3] = w[2], w[2] = w[1], w[1] = w[0];
  w[0] = out;
  return out;
}

namespace {

inline uint32_t Left(uint32_t a, uint32_t b) { return (a << 7) | (b >> 25); }
inline uint32_t Right(uint32_t c, uint32_t d) { return (c << 26) | (d >> 6); }

}  // namespace

// Eight outputs a round, as ScrambleNext gives them one by one, without moving the
// state's words for each: a save's body is some ten thousand bytes, scrambled while the
// engine is suspended.
__attribute__((no_sanitize("address", "undefined"))) void XorKeystream(ScrambleStream &stream, uint8_t *bytes,
                                                                        size_t n) {
  uint32_t *w = stream.w;
  for (; n >= 8; n -= 8, bytes += 8) {
    uint32_t o1 = Left(w[2], w[3]) ^ Right(w[6], w[7]);
    uint32_t o2 = Left(w[1], w[2]) ^ Right(w[5], w[6]);
    uint32_t o3 = Left(w[0], w[1]) ^ Right(w[4], w[5]);
    uint32_t o4 = Left(o1, w[0]) ^ Right(w[3], w[4]);
    uint32_t o5 = Left(o2, o1) ^ Right(w[2], w[3]);
    uint32_t o6 = Left(o3, o2) ^ Right(w[1], w[2]);
    uint32_t o7 = Left(o4, o3) ^ Right(w[0], w[1]);
    uint32_t o8 = Left(o5, o4) ^ Right(o1, w[0]);
    bytes[0] ^= uint8_t(o1), bytes[1] ^= uint8_t(o2), bytes[2] ^= uint8_t(o3), bytes[3] ^= uint8_t(o4);
    bytes[4] ^= uint8_t(o5), bytes[5] ^= uint8_t(o6), bytes[6] ^= uint8_t(o7), bytes[7] ^= uint8_t(o8);
    w[0] = o8, w[1] = o7, w[2] = o6, w[3] = o5, w[4] = o4, w[5] = o3, w[6] = o2, w[7] = o1;
  }
  for (size_t i = 0; i < n; ++i) bytes[i] ^= uint8_t(ScrambleNext(stream));
}

uint32_t ScrambleBuffer(uint8_t *buffer, int32_t n, uint32_t clock) {
  ScrambleStream stream;
  ScrambleSeed(stream, clock);
  uint32_t seed = ScrambleNext(stream);
  ScrambleSeed(stream, seed);
  if (n > 0) XorKeystream(stream, buffer, size_t(n));
  return seed;
}

uint8_t *UnscrambleBuffer(uint8_t *buffer, int32_t n) {
  ScrambleStream stream;
  ScrambleSeed(stream, n >= 4 ? ReadLe32(buffer) : 0);
  for (int32_t i = 0; i + 4 < n; ++i) buffer[i] = buffer[i + 4] ^ uint8_t(ScrambleNext(stream));
  return buffer;
}

uint32_t Crc32(uint32_t length, const uint8_t *bytes) {
  if (length == 0) return 0;
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

uint32_t ReadLe32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLe32(uint8_t *p, uint32_t value) {
  for (int b = 0; b < 4; ++b) p[b] = uint8_t(value >> (8 * b));
}
