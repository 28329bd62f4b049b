/*
 * Hashes bytes with wrapping 32-bit steps; "a" gives 1*131+97 = 228, so modulus 10 yields 9.
 */
#include "modules/sys/bkdr_hash.h"

uint32_t bkdr_hash_mod(const char* text, size_t len, uint32_t modulus) {
  uint32_t h = static_cast<uint32_t>(len);
  for (size_t i = 0; i < len; ++i) h = h * 131u + static_cast<unsigned char>(text[i]);
  if (modulus == 0) return h + 1u;
  return h % modulus + 1u;
}
