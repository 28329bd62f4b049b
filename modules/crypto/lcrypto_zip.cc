// zip, unzip and gunzip of c.crypto: one-shot zlib and gzip on strings.
#include "engine/log.h"
#include "modules/crypto/crypto_functions.h"
#include "modules/crypto/lua_args.h"
#include "modules/crypto/out_box.h"
#include "modules/crypto/zlib_ops.h"

namespace {

// Hands a buffer from the zlib helpers to the box. Kept out of the Lua
// functions so that no owning object is alive when they push.
long unzip_into(OutBox* box, const unsigned char* in, size_t len, lua_Integer size, bool gzip) {
  HeapBytes buf;
  long n = gzip ? gzip_uncompress(in, len, size, &buf) : zlib_uncompress_sized(in, len, size, &buf);
  box->bytes = buf.release();
  return n;
}

int push_unzipped(lua_State* L, const char* tag, bool gzip, lua_Integer size) {
  size_t len;
  const unsigned char* in = arg_bytes(L, 1, &len);
  OutBox* box = out_box_push(L);
  long n = unzip_into(box, in, len, size, gzip);
  if (n <= 0) {
    log_write(LOG_ERROR, tag, "failed to unzip");
    return 0;
  }
  out_box_push_string(L, box, static_cast<size_t>(n));
  return 1;
}

}  // namespace

int lcrypto_zip(lua_State* L) {
  const char* tag = "lcrypto_zip";
  if (lua_gettop(L) != 2 || !lua_isstring(L, 1) || !lua_isinteger(L, 2)) return wrong_format(tag);
  size_t len;
  const unsigned char* data = arg_bytes(L, 1, &len);
  lua_Integer capacity = lua_tointeger(L, 2);

  OutBox* box = out_box_push(L);
  if (capacity < 0 || !out_box_alloc(box, static_cast<size_t>(capacity))) {
    log_write(LOG_ERROR, tag, "OOM");
    return 0;
  }
  long n = zlib_compress(data, len, box->bytes, static_cast<size_t>(capacity));
  if (n <= 0) return 0;
  out_box_push_string(L, box, static_cast<size_t>(n));
  return 1;
}

int lcrypto_unzip(lua_State* L) {
  const char* tag = "lcrypto_unzip";
  if (lua_gettop(L) != 2 || !lua_isstring(L, 1) || !lua_isinteger(L, 2)) return wrong_format(tag);
  return push_unzipped(L, tag, false, lua_tointeger(L, 2));
}

// Without a second argument, or with one of zero or less, the size is
// unknown and the output grows as needed.
int lcrypto_gunzip(lua_State* L) {
  const char* tag = "lcrypto_gunzip";
  int argc = lua_gettop(L);
  if (argc < 1 || argc > 2 || !lua_isstring(L, 1) || (argc == 2 && !lua_isinteger(L, 2)))
    return wrong_format(tag);
  return push_unzipped(L, tag, true, argc == 2 ? lua_tointeger(L, 2) : 0);
}
