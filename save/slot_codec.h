// Byte formats of the save slots (no Windows header): the slot file with its scrambled
// header and body, the 160 x 100 thumbnail taken from the engine's snapshot, the menu
// label and the order of the autosaves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint32_t {
  SlotHeaderSize = 16,
  SlotLabelSize = 256,  // the label with its terminator
  SnapshotWidth = 640,
  SnapshotHeight = 480,
  SnapshotRowBytes = SnapshotWidth * 3,
  SnapshotMinSize = 54 + SnapshotRowBytes * SnapshotHeight,
  ThumbnailWidth = 160,
  ThumbnailHeight = 100,
  ThumbnailRowBytes = ThumbnailWidth * 3,
  ThumbnailFileSize = 54 + ThumbnailRowBytes * ThumbnailHeight,  // 48054
};

// A whole slot file for the packed variables 4352-9471: the seed drawn from clock,
// zero, the month and week (the integers at bytes 1-4 and 6-9 of the block, 0 where the
// block is shorter), then the block; bytes 4 on XORed with one keystream of the seed.
// A drawn seed of 0 reads back as "not scrambled", so such a file is stored plain.
std::vector<uint8_t> EncodeSlotFile(const uint8_t *packed, size_t n, uint32_t clock);

struct SlotHeader {
  int32_t month, week;
};
// The month and week of the first 16 bytes of a slot file (seed 0: stored plain).
SlotHeader DecodeSlotHeader(const uint8_t header[SlotHeaderSize]);

// In place over the size bytes of a whole slot file (at least the header): unscrambles
// header and body when the seed is not 0. The body then starts at offset 16.
void DecodeSlotFile(uint8_t *file, size_t size);

// Fills out (ThumbnailFileSize bytes) from a 640 x 480 24-bit snapshot file image: its
// 54 header bytes with width 160 and height 100, then stored row 83 + 4t of the
// snapshot for each thumbnail row t, taking every fourth pixel. False (out untouched)
// when the snapshot is too short to hold the picture.
bool MakeThumbnail(const uint8_t *snapshot, size_t size, uint8_t *out);

struct CalendarTime {
  int year, month, day, hour, minute;
};
// "%2d月%2d週%c %02d/%02d/%02d %02d:%02d" in code page 932 into out (SlotLabelSize
// bytes, always terminated): a month field above 100 shows less 100 and an asterisk.
void FormatSlotLabel(int32_t monthField, int32_t weekField, const CalendarTime &time, char *out);

enum { AutosaveCount = 20 };
// Sorts the autosave positions by write time (64-bit, as stored; all bits set for no
// file), exchanging records i and j (i <= j) whenever record i is not earlier, so equal
// times keep a fixed order. order[k] receives the original index now at position k.
void SortAutosaves(const uint64_t times[AutosaveCount], int order[AutosaveCount]);
