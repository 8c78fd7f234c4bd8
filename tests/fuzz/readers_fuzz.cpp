// Feeds arbitrary bytes to every reader of outside data: save files, settings, value
// blocks, packed strings, movie requests, module and folder paths. Sanitizers report any read
// or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/program_dir.h"
#include "engine/packed.h"
#include "movie/movie_request.h"
#include "save/save_path.h"
#include "save/settings_codec.h"
#include "save/slot_codec.h"
#include "save/system_data_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Exactly size bytes on the heap, so reading one past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  DecodeSystemFile(file.data(), file.size());
  file.assign(data, data + size);
  DecodeSubFile(file.data(), file.size());
  // A slot file as loaded, and its header as the labels read it.
  file.assign(data, data + size);
  DecodeSlotFile(file.data(), file.size());
  if (size >= SlotHeaderSize) {
    SlotHeader header = DecodeSlotHeader(data);
    char label[SlotLabelSize];
    FormatSlotLabel(header.month, header.week, {int(data[0]) * 200, data[1], data[2], data[3], data[4]}, label);
  }
  // A movie request as the take buffer holds it: text with its terminator.
  std::vector<char> request(data, data + size);
  request.push_back('\0');
  MovieArea area;
  char movie[MovieFileSize];
  ParseMovieRequest(request.data(), area, movie);
  static std::vector<uint8_t> thumbnail(ThumbnailFileSize);
  MakeThumbnail(file.data(), file.size(), thumbnail.data());

  char take[TakeBufferSize], variable[VariableStringBufferSize];
  ValueBlockText(data, size, take, sizeof take);
  PackedStringText(data, size, variable, sizeof variable);
  for (int i = 0; i < SettingsCount; ++i) SettingFromBytes(data, size, i);

  // Paths come from the system as UTF-16: two bytes a character.
  std::vector<wchar_t> text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(wchar_t(data[i] | data[i + 1] << 8));
  text.push_back(L'\0');
  ProgramDirectoryLength(text.data());
  wchar_t folder[SavePathSize], tessaline[SavePathSize], path[SavePathSize];
  if (ComposeSaveFolder(text.data(), folder, tessaline)) ComposeSavePath(folder, "KIRE1019.SAV", path);
  EndsWithBackslash(text.data());
  return 0;
}
