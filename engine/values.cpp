/*
 * Builds and reads the engine's value blocks and single script variables, which live in movable
 * local memory. The Make functions hand a new block to the caller; the Take functions read a block
 * the engine gave and free it. Strings read come back in per-thread buffers that the next call on
 * that thread overwrites.
 */
#include "engine/values.h"

#include <cstring>

#include "engine/cp932.h"
#include "engine/engine_api.h"
#include "engine/packed.h"

namespace {

// One each for every thread: host functions run on whatever threads the engine calls
// them from, at once.
thread_local char TakeBuffer[TakeBufferSize];
thread_local char VariableStringBuffer[VariableStringBufferSize];

HLOCAL NewBlock(SIZE_T size, const void *head, SIZE_T headSize, const void *body, SIZE_T bodySize) {
  // The block is zero-initialised, so bytes beyond the head and body stay 0, such as the last
  // three of a string block.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
  if (!block) return nullptr;
  BYTE *p = static_cast<BYTE *>(LocalLock(block));
  if (!p) {
    LocalFree(block);
    return nullptr;
  }
  memcpy(p, head, headSize);
  memcpy(p + headSize, body, bodySize);
  LocalUnlock(block);
  return block;
}

}  // namespace

void FreeValue(HLOCAL value) {
  if (value) LocalFree(value);
}

int TakeIntValue(HLOCAL value) {
  if (!value) return 0;
  int x = 0;
  SIZE_T size = LocalSize(value);
  if (const BYTE *p = static_cast<const BYTE *>(LocalLock(value))) {
    // A block shorter than 8 bytes holds no full integer and yields 0.
    if (size >= 8) memcpy(&x, p + 4, 4);
    LocalUnlock(value);
  }
  LocalFree(value);
  return x;
}

HLOCAL MakeIntValue(int x) {
  const int tag = ValueTagInt;
  return NewBlock(8, &tag, 4, &x, 4);
}

HLOCAL MakeStringValue(const char *text) {
  const int tag = ValueTagString;
  size_t n = strlen(text);
  // The layout is a 4-byte tag, the text with its NUL, then zero padding; for example, "ab" gives
  // a 10-byte block.
  return NewBlock(n + 8, &tag, 4, text, n + 1);
}

const char *TakeStringValue(HLOCAL value) {
  if (!value) return nullptr;
  SIZE_T size = LocalSize(value);
  TakeBuffer[0] = '\0';
  if (const BYTE *p = static_cast<const BYTE *>(LocalLock(value))) {
    ValueBlockText(p, size, TakeBuffer, sizeof TakeBuffer);
    LocalUnlock(value);
  }
  LocalFree(value);
  return TakeBuffer;
}

void SetExternalString(int index, const char *text, int flag) {
  size_t n = strlen(text);
  // The cut falls on a character boundary, so a lead byte is never parted from its trail byte.
  n = Cp932FitLength(text, n, 0xFFFF);  // the entry's length field is 16 bits
  // No zero fill is needed, because EncodePackedString writes all 3 + n bytes.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 3 + n);
  if (!block) return;
  BYTE *p = static_cast<BYTE *>(LocalLock(block));
  if (!p) {
    LocalFree(block);
    return;
  }
  EncodePackedString(text, uint16_t(n), p);
  LocalUnlock(block);
  EngineApi.ARU_SetExternalVariables(index, 1, block, flag);
  LocalFree(block);
}

const char *GetExternalString(int index, int flag) {
  DWORD reported = 0;
  HLOCAL block = EngineApi.ARU_GetExternalVariables(index, 1, &reported, flag);
  if (!block) return nullptr;
  bool ok = false;
  SIZE_T size = LocalSize(block);  // what the block really holds, whatever was reported
  if (const BYTE *p = static_cast<const BYTE *>(LocalLock(block))) {
    ok = PackedStringText(p, size, VariableStringBuffer, sizeof VariableStringBuffer);
    LocalUnlock(block);
  }
  LocalFree(block);
  return ok ? VariableStringBuffer : nullptr;
}

bool TakeExternalVariables(int first, int count, int flag, std::vector<uint8_t> &out) {
  out.clear();
  DWORD reported = 0;
  HLOCAL block = EngineApi.ARU_GetExternalVariables(first, count, &reported, flag);
  if (!block) return false;
  SIZE_T size = LocalSize(block);
  // The smaller of the reported and real sizes is kept; for example, 40 reported in a 64-byte
  // block gives 40 bytes.
  if (reported < size) size = reported;
  if (const uint8_t *p = static_cast<const uint8_t *>(LocalLock(block))) {
    out.assign(p, p + size);
    LocalUnlock(block);
  }
  LocalFree(block);
  return true;
}
