// zlib_uncompress_sized on arbitrary streams. The first four bytes are the
// announced size (signed, kept below 1 MiB so the fuzzer's memory limit
// is about the code, not the request).
#include <cstdint>
#include <cstring>

#include "modules/crypto/zlib_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t announced;
  memcpy(&announced, data, 4);
  long long expected = announced % (1 << 20);
  HeapBytes out;
  long n = zlib_uncompress_sized(data + 4, size - 4, expected, &out);
  if (n > 0 && n > expected + 1) __builtin_trap();
  return 0;
}
