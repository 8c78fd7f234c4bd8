// Byte layouts of value blocks and packed variables (no Windows header).
#pragma once
#include <cstddef>
#include <cstdint>

enum { TakeBufferSize = 512, VariableStringBufferSize = 256 };
enum { ValueTagInt = 1, ValueTagString = 2 };

// The text of a string value block of size bytes (tag, then text from offset 4) into
// out (outSize bytes): up to its NUL or the block's end, cut at a character boundary
// of code page 932 to fit with its terminator. False when the block has no text field.
bool ValueBlockText(const unsigned char *block, size_t size, char *out, size_t outSize);

// The text of a single packed string entry (tag 2, 16-bit length, characters) into out,
// bounded by the block's size and cut to fit as above. False when the block does not
// start with a string entry.
bool PackedStringText(const unsigned char *block, size_t size, char *out, size_t outSize);

// How many whole entries (tag 1 and 5 bytes, or tag 2, a 16-bit length and as many
// characters) stand back to back from the start of the size bytes, counting at most
// limit. An entry of another tag, or one the size cuts, ends the count.
size_t WholeEntries(const unsigned char *block, size_t size, size_t limit);

// Fills a packed string entry for text of n bytes into out (3 + n bytes).
void EncodePackedString(const char *text, uint16_t n, unsigned char *out);
