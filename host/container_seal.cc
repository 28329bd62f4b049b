/*
 * Produces a sealed container from a script chunk by deflating it, padding the packed bytes to
 * whole AES blocks, encrypting them with the derived key, and writing the header in front of the
 * ciphertext.
 */
#include "host/container_seal.h"

#include <cstdint>

#include <mbedtls/platform_util.h>
#include <zlib.h>

#include "host/seal_key.h"
#include "host/sealed_container.h"
#include "modules/crypto/aes_ops.h"
#include "modules/crypto/zlib_ops.h"

bool container_seal(const unsigned char* script, size_t len, const unsigned char luav[4],
                    const unsigned char key_field[4], std::vector<unsigned char>* out) {
  // Bounding len keeps the lengths stored in the 32-bit header fields from wrapping.
  if (len > UINT32_MAX / 2) return false;
  std::vector<unsigned char> packed(compressBound(static_cast<uLong>(len)));
  long packed_len = zlib_compress(script, len, packed.data(), packed.size());
  if (packed_len <= 0) return false;

  // Rounds up to whole cipher blocks: with AES_BLOCK at 16, 37 packed bytes give a 48-byte
  // payload.
  size_t payload_len = (static_cast<size_t>(packed_len) + AES_BLOCK - 1) / AES_BLOCK * AES_BLOCK;
  out->assign(CONTAINER_HEADER_SIZE + payload_len, 0);
  unsigned char key[16];
  container_key(key_field, key);
  size_t written = 0;
  int rc = aes_ecb_encrypt(packed.data(), static_cast<size_t>(packed_len), key,
                           out->data() + CONTAINER_HEADER_SIZE, &written);
  // The derived key is wiped as soon as encryption returns, whether it succeeded or not.
  mbedtls_platform_zeroize(key, sizeof(key));
  // The ciphertext must fill exactly the payload that total_len will describe.
  if (rc != 0 || written != payload_len) return false;

  ContainerHeader h;
  h.magic = CONTAINER_MAGIC;
  h.total_len = static_cast<uint32_t>(out->size());
  // packed_len is the unpadded deflate length, so the unsealer inflates only those bytes and
  // ignores the padding.
  h.packed_len = static_cast<uint32_t>(packed_len);
  h.plain_len = static_cast<uint32_t>(len);
  for (int i = 0; i < 4; ++i) {
    h.luav[i] = luav[i];
    h.key_field[i] = key_field[i];
  }
  container_header_write(h, out->data());
  return true;
}
