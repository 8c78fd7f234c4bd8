// Feeds arbitrary bytes to the readers of outside data; the first byte of an input
// picks the reader. Sanitizers report any read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // Exactly the payload's bytes on the heap, so reading one past the end is caught.
  std::vector<uint8_t> payload(data + 1, data + size);
  ReadAs(Reader(data[0] % ReaderCount), payload.data(), payload.size());
  return 0;
}
