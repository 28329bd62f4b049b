/*
 * Derives a container's 16-byte key: the build's 24 hex digits become 12 bytes, followed by the
 * container's 4-byte key field.
 */
#include "host/seal_key.h"

#include <cstring>

#ifndef BRISEL_SEAL_KEY
#error "BRISEL_SEAL_KEY (24 hex digits) is set by the build"
#endif

namespace {

constexpr char kBuiltinKeyHex[] = BRISEL_SEAL_KEY;
// 24 digits plus the terminating null make 25 bytes, so a setting of the wrong length stops the
// build.
static_assert(sizeof(kBuiltinKeyHex) == 25, "BRISEL_SEAL_KEY must be 24 hex digits");

// Maps digits and both letter cases to 0 through 15; the input is assumed to be a hex digit.
constexpr unsigned char hex_value(char c) {
  return static_cast<unsigned char>(c >= '0' && c <= '9'   ? c - '0'
                                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                           : c - 'A' + 10);
}

}  // namespace

void container_key(const unsigned char key_field[4], unsigned char key[16]) {
  // Each pair of digits becomes one byte with the first digit as the high nibble: 'a' then '3'
  // gives 0xa3.
  for (int i = 0; i < 12; ++i)
    key[i] = static_cast<unsigned char>(hex_value(kBuiltinKeyHex[2 * i]) << 4 |
                                        hex_value(kBuiltinKeyHex[2 * i + 1]));
  memcpy(key + 12, key_field, 4);
}
