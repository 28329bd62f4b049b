// encrypt, decrypt (AES-128, "ecb" or "cbc", zero padding) and the two GCM
// functions of c.crypto.
#include <cstring>

#include "engine/log.h"
#include "modules/crypto/aes_ops.h"
#include "modules/crypto/crypto_functions.h"
#include "modules/crypto/lua_args.h"
#include "modules/crypto/out_box.h"

namespace {

// The same initialisation vector for every "cbc" call; the operations chain
// on their own copy, so it never changes.
const unsigned char kCbcIv[AES_BLOCK] = {'6', '3', '8', '4', '7', '5', '0', '2',
                                         'C', 'D', 'C', 'D', 'C', 'D', 'C', 'D'};

enum class AesMode { kEcb, kCbc, kUnknown };

// Data and key are strings; a third argument that is a string names the
// mode, anything else (nil included) leaves the default "ecb".
bool cipher_args_ok(lua_State* L) { return lua_gettop(L) >= 2 && args_are_strings(L, 1, 2); }

AesMode cipher_mode(lua_State* L) {
  if (lua_gettop(L) < 3 || !lua_isstring(L, 3)) return AesMode::kEcb;
  const char* mode = lua_tostring(L, 3);
  if (strcmp(mode, "ecb") == 0) return AesMode::kEcb;
  if (strcmp(mode, "cbc") == 0) return AesMode::kCbc;
  return AesMode::kUnknown;
}

int push_nothing_logged(const char* tag, const char* message) {
  log_write(LOG_ERROR, tag, "%s", message);
  return 0;
}

int gcm_crypt(lua_State* L, GcmDirection direction) {
  if (lua_gettop(L) != 4 || !args_are_strings(L, 1, 4)) return wrong_format("gcm_crypt");
  size_t len, key_len, iv_len, aad_len;
  const unsigned char* data = arg_bytes(L, 1, &len);
  GcmParams params;
  params.key = arg_bytes(L, 2, &key_len);
  params.key_len = key_len;
  params.iv = arg_bytes(L, 3, &iv_len);
  params.iv_len = iv_len;
  params.aad = arg_bytes(L, 4, &aad_len);
  params.aad_len = aad_len;

  OutBox* box = out_box_push(L);
  if (!out_box_alloc(box, len)) return push_nothing_logged("gcm_crypt", "OOM");
  unsigned char tag[16];
  if (aes_gcm_crypt(direction, params, data, len, tag, sizeof(tag), box->bytes) != 0) return 0;
  out_box_push_string(L, box, len);
  lua_pushlstring(L, reinterpret_cast<const char*>(tag), sizeof(tag));
  return 2;
}

}  // namespace

// Keys shorter than 16 bytes are refused like a key the library refuses:
// reading past the end of the key string is never an option, and quietly
// padding it would weaken the key without telling the caller.
int lcrypto_encrypt(lua_State* L) {
  const char* tag = "lcrypto_encrypt";
  if (!cipher_args_ok(L)) return wrong_format(tag);
  size_t len, key_len;
  const unsigned char* data = arg_bytes(L, 1, &len);
  const unsigned char* key = arg_bytes(L, 2, &key_len);
  AesMode mode = cipher_mode(L);

  OutBox* box = out_box_push(L);
  if (!out_box_alloc(box, len + AES_BLOCK - len % AES_BLOCK))
    return push_nothing_logged(tag, "OOM");
  size_t out_len = 0;
  int rc = -1;
  if (key_len >= AES128_KEY && mode == AesMode::kCbc)
    rc = aes_cbc_encrypt(data, len, key, kCbcIv, box->bytes, &out_len);
  else if (key_len >= AES128_KEY && mode == AesMode::kEcb)
    rc = aes_ecb_encrypt(data, len, key, box->bytes, &out_len);
  if (rc != 0) return push_nothing_logged(tag, "failed to encrypt");
  out_box_push_string(L, box, out_len);
  return 1;
}

int lcrypto_decrypt(lua_State* L) {
  const char* tag = "lcrypto_decrypt";
  if (!cipher_args_ok(L)) return wrong_format(tag);
  size_t len, key_len;
  const unsigned char* data = arg_bytes(L, 1, &len);
  const unsigned char* key = arg_bytes(L, 2, &key_len);
  AesMode mode = cipher_mode(L);
  if (len % AES_BLOCK != 0) {
    log_write(LOG_ERROR, tag, "wrong len(%d) for decrypt", static_cast<int>(len));
    return 0;
  }

  OutBox* box = out_box_push(L);
  if (!out_box_alloc(box, len)) return push_nothing_logged(tag, "OOM");
  int rc = -1;
  if (key_len >= AES128_KEY && mode == AesMode::kCbc)
    rc = aes_cbc_decrypt(data, len, key, kCbcIv, box->bytes);
  else if (key_len >= AES128_KEY && mode == AesMode::kEcb)
    rc = aes_ecb_decrypt(data, len, key, box->bytes);
  if (rc != 0) return push_nothing_logged(tag, "failed to decrypt");
  out_box_push_string(L, box, len);
  return 1;
}

int lcrypto_gcm_encrypt(lua_State* L) { return gcm_crypt(L, GCM_ENCRYPT); }

int lcrypto_gcm_decrypt(lua_State* L) { return gcm_crypt(L, GCM_DECRYPT); }
