/*
 * Wraps mbedtls AES for ECB, CBC and GCM on whole buffers. Each call builds its own context in an
 * RAII holder, so the key schedule is freed on every return path and no state is shared between
 * calls. ECB and CBC encryption process the whole blocks first and then, through last_block, one
 * zero-padded final block. Their decryptors reject lengths that are not block multiples before the
 * key is set.
 */
#include "modules/crypto/aes_ops.h"

#include <cstring>

#include <mbedtls/aes.h>
#include <mbedtls/gcm.h>

namespace {

// Pairs init and free on every path; copying is deleted so each context is freed exactly once.
struct AesContext {
  mbedtls_aes_context ctx;
  AesContext() { mbedtls_aes_init(&ctx); }
  ~AesContext() { mbedtls_aes_free(&ctx); }
  AesContext(const AesContext&) = delete;
  AesContext& operator=(const AesContext&) = delete;
};

struct GcmContext {
  mbedtls_gcm_context ctx;
  GcmContext() { mbedtls_gcm_init(&ctx); }
  ~GcmContext() { mbedtls_gcm_free(&ctx); }
  GcmContext(const GcmContext&) = delete;
  GcmContext& operator=(const GcmContext&) = delete;
};

// The last partial block, zero-filled after the data.
void last_block(const unsigned char* data, size_t len, unsigned char block[AES_BLOCK]) {
  // Example: len 37 gives whole 32, so the 5 bytes at offset 32 are copied and 11 zero bytes
  // follow. Callers use it only when len is not a multiple of 16.
  size_t whole = len - len % AES_BLOCK;
  memset(block, 0, AES_BLOCK);
  memcpy(block, data + whole, len - whole);
}

}  // namespace

int aes_ecb_encrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    unsigned char* out, size_t* out_len) {
  AesContext aes;
  // The 128 bits mean only the first 16 bytes of key are read.
  if (mbedtls_aes_setkey_enc(&aes.ctx, key, 128) != 0) return -1;
  size_t whole = len - len % AES_BLOCK;
  for (size_t off = 0; off < whole; off += AES_BLOCK)
    mbedtls_aes_crypt_ecb(&aes.ctx, MBEDTLS_AES_ENCRYPT, data + off, out + off);
  // A partial tail adds one full block: 37 bytes come out as 48. An exact multiple such as 32
  // stays 32 with no padding block.
  if (whole < len) {
    unsigned char block[AES_BLOCK];
    last_block(data, len, block);
    mbedtls_aes_crypt_ecb(&aes.ctx, MBEDTLS_AES_ENCRYPT, block, out + whole);
    whole += AES_BLOCK;
  }
  *out_len = whole;
  return 0;
}

int aes_ecb_decrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    unsigned char* out) {
  if (len % AES_BLOCK != 0) return -1;
  AesContext aes;
  if (mbedtls_aes_setkey_dec(&aes.ctx, key, 128) != 0) return -1;
  for (size_t off = 0; off < len; off += AES_BLOCK)
    mbedtls_aes_crypt_ecb(&aes.ctx, MBEDTLS_AES_DECRYPT, data + off, out + off);
  return 0;
}

int aes_cbc_encrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    const unsigned char* iv, unsigned char* out, size_t* out_len) {
  AesContext aes;
  if (mbedtls_aes_setkey_enc(&aes.ctx, key, 128) != 0) return -1;
  unsigned char chain[AES_BLOCK];
  memcpy(chain, iv, AES_BLOCK);
  size_t whole = len - len % AES_BLOCK;
  // mbedtls advances chain in place, so the tail block below continues the same chain. A whole of
  // 0 skips this call.
  if (whole > 0 &&
      mbedtls_aes_crypt_cbc(&aes.ctx, MBEDTLS_AES_ENCRYPT, whole, chain, data, out) != 0)
    return -1;
  if (whole < len) {
    unsigned char block[AES_BLOCK];
    last_block(data, len, block);
    if (mbedtls_aes_crypt_cbc(&aes.ctx, MBEDTLS_AES_ENCRYPT, AES_BLOCK, chain, block,
                              out + whole) != 0)
      return -1;
    whole += AES_BLOCK;
  }
  *out_len = whole;
  return 0;
}

int aes_cbc_decrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    const unsigned char* iv, unsigned char* out) {
  if (len % AES_BLOCK != 0) return -1;
  AesContext aes;
  if (mbedtls_aes_setkey_dec(&aes.ctx, key, 128) != 0) return -1;
  unsigned char chain[AES_BLOCK];
  memcpy(chain, iv, AES_BLOCK);
  // Empty input succeeds with nothing written.
  if (len == 0) return 0;
  return mbedtls_aes_crypt_cbc(&aes.ctx, MBEDTLS_AES_DECRYPT, len, chain, data, out) == 0 ? 0
                                                                                          : -1;
}

int aes_gcm_crypt(GcmDirection direction, const GcmParams& p, const unsigned char* in,
                  size_t len, unsigned char* tag, size_t tag_len, unsigned char* out) {
  // The key size goes to the library in bits; a length whose bit count
  // does not fit an unsigned int must not wrap into a valid size.
  if (p.key_len > 64) return -1;
  GcmContext gcm;
  if (mbedtls_gcm_setkey(&gcm.ctx, MBEDTLS_CIPHER_ID_AES, p.key,
                         static_cast<unsigned>(p.key_len * 8)) != 0)
    return -1;
  int mode = direction == GCM_ENCRYPT ? MBEDTLS_GCM_ENCRYPT : MBEDTLS_GCM_DECRYPT;
  return mbedtls_gcm_crypt_and_tag(&gcm.ctx, mode, len, p.iv, p.iv_len, p.aad, p.aad_len, in,
                                   out, tag_len, tag) == 0
             ? 0
             : -1;
}
