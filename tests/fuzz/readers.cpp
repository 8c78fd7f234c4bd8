/*
 * Runs one fuzz payload through the reader its Reader value names, and builds the seed inputs from
 * the encoders of the same formats. ReadAs throws every result away: only the reads themselves
 * matter, so sanitizers can see any access out of bounds. SeedInputs encodes real files and puts
 * the reader byte in front of each with Input, the same layout the fuzz entry point splits apart.
 * Utf16 and WideText mirror each other: one writes little-endian UTF-16 code units, the other
 * reads them back as a NUL-terminated wchar_t string.
 */
#include "tests/fuzz/readers.h"

#include <cstring>

#include "engine/packed.h"
#include "engine/program_dir.h"
#include "movie/movie_request.h"
#include "save/save_path.h"
#include "save/scramble.h"
#include "tests/common/packed_entries.h"
#include "save/settings_codec.h"
#include "save/slot_codec.h"
#include "save/system_data_codec.h"

namespace {

// Pairs bytes low then high, so 0x5C 0x00 gives L'\\'. An odd trailing byte is dropped, and an
// empty payload gives only the terminator.
std::vector<wchar_t> WideText(const uint8_t *p, size_t size) {
  std::vector<wchar_t> text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(wchar_t(p[i] | p[i + 1] << 8));
  text.push_back(L'\0');
  return text;
}

// The reader byte goes first because the fuzz entry point takes data[0] as the reader and the rest
// as the payload.
std::vector<uint8_t> Input(Reader reader, const std::vector<uint8_t> &payload) {
  std::vector<uint8_t> input(1, reader);
  input.insert(input.end(), payload.begin(), payload.end());
  return input;
}

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Utf16(const std::u16string &s) {
  std::vector<uint8_t> out;
  for (char16_t c : s) out.insert(out.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8)});
  return out;
}

}  // namespace

void ReadAs(Reader reader, const uint8_t *payload, size_t size) {
  std::vector<uint8_t> copy(payload, payload + size);  // the readers that work in place
  switch (reader) {
    case SystemFile:
      DecodeSystemFile(copy.data(), copy.size());
      break;
    case SubFile:
      DecodeSubFile(copy.data(), copy.size());
      break;
    case SlotFile:
      DecodeSlotFile(copy.data(), copy.size());
      break;
    case SlotHeader16:
      // Reads the header from the caller's payload, not the copy, and only when a whole header is
      // there.
      if (size >= SlotHeaderSize) {
        SlotHeader header = DecodeSlotHeader(payload);
        char label[SlotLabelSize];
        // The first time field comes from payload byte 16 times 200 when that byte exists (byte 10
        // gives 2000), and is 2007 otherwise.
        CalendarTime time = {size > 16 ? payload[16] * 200 : 2007, 5, 3, 14, 5};
        FormatSlotLabel(header.month, header.week, time, label);
      }
      break;
    case ValueBlock: {
      char take[TakeBufferSize];
      ValueBlockText(payload, size, take, sizeof take);
      break;
    }
    case PackedString: {
      char variable[VariableStringBufferSize];
      PackedStringText(payload, size, variable, sizeof variable);
      break;
    }
    case SettingsFile: {
      int32_t values[SettingsCount];
      for (int i = 0; i < SettingsCount; ++i) values[i] = SettingFromBytes(payload, size, i);
      // Only the first four decoded settings reach the repair step, in index order.
      RepairSettings(values[0], values[1], values[2], values[3]);
      break;
    }
    case MovieRequest: {
      std::vector<char> request(payload, payload + size);
      request.push_back('\0');  // as the take buffer holds it
      MovieArea area;
      char file[MovieFileSize];
      ParseMovieRequest(request.data(), area, file);
      break;
    }
    case ModulePath:
      // The path is read as a NUL-terminated wide string built from the payload.
      ProgramDirectoryLength(WideText(payload, size).data());
      break;
    case DocumentsPath: {
      std::vector<wchar_t> text = WideText(payload, size);
      wchar_t folder[SavePathSize], tessaline[SavePathSize], path[SavePathSize];
      // The save path is composed only when the folder is, and the backslash check runs on the raw
      // text either way.
      if (ComposeSaveFolder(text.data(), folder, tessaline)) ComposeSavePath(folder, "KIRE1019.SAV", path);
      EndsWithBackslash(text.data());
      break;
    }
    case Snapshot: {
      // A snapshot about as long as a whole one, short or long by the payload's first
      // byte: inputs this large would slow every other reader. Only its length and its
      // header steer the reader, so the payload is its head; the pixels are whatever
      // the buffer holds. The snapshot ends where the buffer's allocation ends, so a
      // read past it is still caught, without a new 900 KB block for every input.
      static std::vector<uint8_t> buffer(SnapshotMinSize + 64);
      // Length runs from SnapshotMinSize - 64 to SnapshotMinSize + 63. The seed's first byte, 64,
      // gives exactly SnapshotMinSize.
      size_t length = SnapshotMinSize - 64 + (size ? payload[0] : 0) % 128;
      // Puts the snapshot at the end of the buffer, which is SnapshotMinSize + 64 bytes long, so
      // every length fits and its last byte is the allocation's last.
      uint8_t *snapshot = buffer.data() + buffer.size() - length;
      // Copies no more than the snapshot's length, even when the payload is longer.
      if (size) memcpy(snapshot, payload, size < length ? size : length);
      static std::vector<uint8_t> thumbnail(ThumbnailFileSize);
      MakeThumbnail(snapshot, length, thumbnail.data());
      break;
    }
    case ReaderCount:
      break;
  }
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedInputs() {
  // Entries count up from the base: 256 for the system file and 4096 for the sub file, both from
  // 0, and 5120 for the slot from 100.
  std::vector<uint8_t> system = IntegerEntries(256, 0), sub = IntegerEntries(4096, 0);
  std::vector<uint8_t> slot = IntegerEntries(5120, 100);
  std::vector<uint8_t> slotFile = EncodeSlotFile(slot.data(), slot.size(), 12345);
  int32_t settings[SettingsCount] = {40031, 40011, 40022, 32};
  std::vector<uint8_t> settingsFile(SettingsFileSize);
  EncodeSettings(settings, settingsFile.data());
  // Code page 932 text: 名前 is 96 BC 91 4F, ソ is 83 5C, 表 is 95 5C.
  std::vector<uint8_t> valueBlock = {2, 0, 0, 0, 0x96, 0xBC, 0x91, 0x4F, 'a', 0, 0, 0, 0};
  // A string entry (tag 2, length 5, then 83 5C 95 5C 'a'), then an integer entry (tag 1) holding
  // 7.
  std::vector<uint8_t> packed = {2, 5, 0, 0x83, 0x5C, 0x95, 0x5C, 'a', 1, 7, 0, 0, 0};
  // slot-header keeps 17 bytes of the encoded slot, so byte 16 exists for the time. The snapshot
  // seed's first byte, 64, picks a full-size snapshot whose head starts with 'B' 'M'.
  return {
      {"system", Input(SystemFile, EncodeSystemFile(system.data(), system.size(), 77, 5, 3))},
      {"sub", Input(SubFile, EncodeSubFile(sub.data(), sub.size(), 78))},
      {"slot", Input(SlotFile, slotFile)},
      {"slot-plain", Input(SlotFile, EncodeSlotFile(slot.data(), 40, 0xC9CFE818u))},
      {"slot-header", Input(SlotHeader16, std::vector<uint8_t>(slotFile.begin(), slotFile.begin() + 17))},
      {"value-block", Input(ValueBlock, valueBlock)},
      {"packed-string", Input(PackedString, packed)},
      {"settings", Input(SettingsFile, settingsFile)},
      {"movie-request", Input(MovieRequest, Bytes("0100,0050,0320,0240,\x93\xae\x89\xe6\\clip.avi"))},
      {"module-path", Input(ModulePath, Utf16(u"C:\\Games\\ソフト表\\kirelo.exe"))},
      {"documents-path", Input(DocumentsPath, Utf16(u"C:\\Users\\José\\Documents"))},
      {"snapshot", Input(Snapshot, std::vector<uint8_t>{64, 'B', 'M', 0x36, 0x10, 0x0E, 0})},
  };
}
