// Digests and key derivation of c.crypto: md5, md5sum, sha1, hmac and the
// three HKDF functions. Results are raw bytes.
#include <cstring>

#include <mbedtls/hkdf.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>

#include "engine/log.h"
#include "modules/crypto/crypto_functions.h"
#include "modules/crypto/lua_args.h"
#include "modules/crypto/md5_file.h"
#include "modules/crypto/out_box.h"

namespace {

// Pushes the exact bytes with their length, so zero bytes inside a digest survive.
void push_bytes(lua_State* L, const unsigned char* bytes, size_t len) {
  lua_pushlstring(L, reinterpret_cast<const char*>(bytes), len);
}

// Names are matched exactly ("SHA256", not "sha256"); unknown: nullptr.
const mbedtls_md_info_t* digest_by_name(lua_State* L, int index) {
  // Callers check this argument with lua_isstring first; a number given here is read in its string
  // form and so names no digest.
  return mbedtls_md_info_from_string(lua_tostring(L, index));
}

// The requested output length of hkdf_expand and hkdf: false (after
// logging) when it is not positive. Lengths above 255 digests are refused
// here without allocating, exactly as the library would refuse them.
bool okm_length_ok(lua_State* L, int index, const mbedtls_md_info_t* md, const char* tag,
                   lua_Integer* length) {
  *length = lua_tointeger(L, index);
  if (*length <= 0) {
    log_write(LOG_ERROR, tag, "wrong value");
    return false;
  }
  // The cap is 255 digest lengths, e.g. 8160 bytes for SHA256 (255 x 32). A longer request returns
  // false without a log line, unlike the non-positive case.
  return *length <= 255 * static_cast<lua_Integer>(mbedtls_md_get_size(md));
}

}  // namespace

int lcrypto_md5(lua_State* L) {
  // Exactly one argument; a number is accepted and hashed in its string form.
  if (lua_gettop(L) != 1 || !lua_isstring(L, 1)) return wrong_format("lcrypto_md5");
  size_t len;
  const unsigned char* data = arg_bytes(L, 1, &len);
  // Zero-filled, and the md5 call's result is ignored, so 16 bytes are always pushed.
  unsigned char digest[16] = {0};
  mbedtls_md5_ret(data, len, digest);
  push_bytes(L, digest, sizeof(digest));
  return 1;
}

int lcrypto_md5sum(lua_State* L) {
  if (lua_gettop(L) != 1 || !lua_isstring(L, 1)) return wrong_format("lcrypto_md5sum");
  unsigned char digest[16] = {0};
  // When the file cannot be opened md5_file leaves the buffer alone, so 16 zero bytes come back
  // rather than nothing.
  md5_file(lua_tostring(L, 1), digest);
  push_bytes(L, digest, sizeof(digest));
  return 1;
}

int lcrypto_sha1(lua_State* L) {
  if (lua_gettop(L) != 1 || !lua_isstring(L, 1)) return wrong_format("lcrypto_sha1");
  size_t len;
  const unsigned char* data = arg_bytes(L, 1, &len);
  unsigned char digest[20];
  // Unlike md5, a failed sha1 returns no values.
  if (mbedtls_sha1_ret(data, len, digest) != 0) return 0;
  push_bytes(L, digest, sizeof(digest));
  return 1;
}

int lcrypto_hmac(lua_State* L) {
  if (lua_gettop(L) != 3 || !args_are_strings(L, 1, 3)) return wrong_format("lcrypto_hmac");
  const mbedtls_md_info_t* md = digest_by_name(L, 1);
  // An unknown digest name returns no values and logs nothing.
  if (md == nullptr) return 0;
  size_t data_len, key_len;
  const unsigned char* data = arg_bytes(L, 2, &data_len);
  const unsigned char* key = arg_bytes(L, 3, &key_len);
  // Sized for the largest digest; only mbedtls_md_get_size(md) bytes are pushed, e.g. 20 for SHA1.
  unsigned char mac[MBEDTLS_MD_MAX_SIZE] = {0};
  if (mbedtls_md_hmac(md, key, key_len, data, data_len, mac) != 0) return 0;
  push_bytes(L, mac, mbedtls_md_get_size(md));
  return 1;
}

int lcrypto_hkdf_extract(lua_State* L) {
  if (lua_gettop(L) != 3 || !args_are_strings(L, 1, 3))
    return wrong_format("lcrypto_hkdf_extract");
  const mbedtls_md_info_t* md = digest_by_name(L, 1);
  if (md == nullptr) return 0;
  size_t salt_len, ikm_len;
  const unsigned char* salt = arg_bytes(L, 2, &salt_len);
  const unsigned char* ikm = arg_bytes(L, 3, &ikm_len);
  unsigned char prk[MBEDTLS_MD_MAX_SIZE] = {0};
  if (mbedtls_hkdf_extract(md, salt, salt_len, ikm, ikm_len, prk) != 0) return 0;
  push_bytes(L, prk, mbedtls_md_get_size(md));
  return 1;
}

int lcrypto_hkdf_expand(lua_State* L) {
  const char* tag = "lcrypto_hkdf_expand";
  // The length must have the integer subtype: 32.0 is a float and is refused as a wrong format.
  if (lua_gettop(L) != 4 || !args_are_strings(L, 1, 3) || !lua_isinteger(L, 4))
    return wrong_format(tag);
  const mbedtls_md_info_t* md = digest_by_name(L, 1);
  if (md == nullptr) return 0;
  lua_Integer length;
  if (!okm_length_ok(L, 4, md, tag, &length)) return 0;
  size_t prk_len, info_len;
  const unsigned char* prk = arg_bytes(L, 2, &prk_len);
  const unsigned char* info = arg_bytes(L, 3, &info_len);

  // Returning 0 after the box is pushed still yields no values, since a C function returns only
  // the top n stack slots.
  OutBox* box = out_box_push(L);
  if (!out_box_alloc(box, static_cast<size_t>(length))) {
    log_write(LOG_ERROR, tag, "OOM");
    return 0;
  }
  // The library fills exactly length bytes, so the pushed string is length long, not one digest
  // long.
  if (mbedtls_hkdf_expand(md, prk, prk_len, info, info_len, box->bytes,
                          static_cast<size_t>(length)) != 0)
    return 0;
  out_box_push_string(L, box, static_cast<size_t>(length));
  return 1;
}

int lcrypto_hkdf(lua_State* L) {
  const char* tag = "lcrypto_hkdf";
  // Four strings (digest name, salt, ikm, info) and an integer length: extract and expand in one
  // call, with the same length rules as hkdf_expand.
  if (lua_gettop(L) != 5 || !args_are_strings(L, 1, 4) || !lua_isinteger(L, 5))
    return wrong_format(tag);
  const mbedtls_md_info_t* md = digest_by_name(L, 1);
  if (md == nullptr) return 0;
  lua_Integer length;
  if (!okm_length_ok(L, 5, md, tag, &length)) return 0;
  size_t salt_len, ikm_len, info_len;
  const unsigned char* salt = arg_bytes(L, 2, &salt_len);
  const unsigned char* ikm = arg_bytes(L, 3, &ikm_len);
  const unsigned char* info = arg_bytes(L, 4, &info_len);

  OutBox* box = out_box_push(L);
  if (!out_box_alloc(box, static_cast<size_t>(length))) {
    log_write(LOG_ERROR, tag, "OOM");
    return 0;
  }
  if (mbedtls_hkdf(md, salt, salt_len, ikm, ikm_len, info, info_len, box->bytes,
                   static_cast<size_t>(length)) != 0)
    return 0;
  out_box_push_string(L, box, static_cast<size_t>(length));
  return 1;
}
