// gzip_uncompress on arbitrary input. The first four bytes are the expected
// size (zero or less: unknown, so the buffer grows).
#include <cstdint>
#include <cstring>

#include "modules/crypto/zlib_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t announced;
  memcpy(&announced, data, 4);
  long long expected = announced % (1 << 20);
  HeapBytes out;
  long n = gzip_uncompress(data + 4, size - 4, expected, &out);
  if (expected > 0 && n > expected + 1) __builtin_trap();
  return 0;
}
