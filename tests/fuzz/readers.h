// The readers of outside bytes the fuzzer feeds, each picked by the first byte of an
// input, and the seed inputs made from real files the host writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum Reader : uint8_t {
  SystemFile,      // KIRESYS.SAV as loaded
  SubFile,         // KIRESUB.SAV as loaded
  SlotFile,        // KIRE%04d.SAV as loaded by host function 1
  SlotHeader16,    // the first 16 bytes of a slot file, as the labels read them
  ValueBlock,      // a string EngineValue block from the engine
  PackedString,    // a packed string entry from the engine
  SettingsFile,    // KIRELO.ID
  MovieRequest,    // the request string of host function 128
  ModulePath,      // the program's own path, UTF-16
  DocumentsPath,   // the documents folder, UTF-16
  Snapshot,        // the engine's screen snapshot
  ReaderCount
};

// Runs one reader over the payload (a buffer of exactly size bytes).
void ReadAs(Reader reader, const uint8_t *payload, size_t size);

// Seed inputs: a name and the whole input (reader byte, then a real file).
std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedInputs();
