#pragma once
#include <cstddef>

// AES on whole byte buffers. The AES-128 operations read exactly 16 key
// bytes. Encryption pads a last partial block with zero bytes and never
// adds a padding block; decryption works on whole blocks only.

enum : size_t { AES_BLOCK = 16, AES128_KEY = 16 };

// Ciphertext length (blocks x 16) through `out_len`. `out` holds
// len rounded up to whole blocks. 0 on success, -1 when the key is refused.
int aes_ecb_encrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    unsigned char* out, size_t* out_len);
// -1 when len is not a multiple of 16 or the key is refused.
int aes_ecb_decrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    unsigned char* out);

// `iv` is 16 bytes and is not changed: the chain runs on a copy.
int aes_cbc_encrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    const unsigned char* iv, unsigned char* out, size_t* out_len);
int aes_cbc_decrypt(const unsigned char* data, size_t len, const unsigned char* key,
                    const unsigned char* iv, unsigned char* out);

enum GcmDirection { GCM_DECRYPT = 0, GCM_ENCRYPT = 1 };

struct GcmParams {
  const unsigned char* key;
  size_t key_len;  // 16, 24 or 32
  const unsigned char* iv;
  size_t iv_len;  // not 0
  const unsigned char* aad;
  size_t aad_len;
};

// Encrypts or decrypts `len` bytes into `out` (same length) and writes the
// tag of `tag_len` bytes computed over the ciphertext and the additional
// data. Decryption does not compare tags; the caller does. 0 or -1.
int aes_gcm_crypt(GcmDirection direction, const GcmParams& params, const unsigned char* in,
                  size_t len, unsigned char* tag, size_t tag_len, unsigned char* out);
