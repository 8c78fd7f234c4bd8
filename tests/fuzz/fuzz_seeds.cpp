// Writes the fuzzer's seed inputs, made from real files the host writes, into a folder.
//   fuzz_seeds FOLDER
#include <cstdio>
#include <string>

#include "tests/fuzz/readers.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  for (const auto &seed : SeedInputs()) {
    std::string path = std::string(argv[1]) + "/" + seed.first;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 1;
    fwrite(seed.second.data(), 1, seed.second.size(), f);
    fclose(f);
  }
  return 0;
}
