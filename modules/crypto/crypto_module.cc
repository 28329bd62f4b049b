/*
 * Builds the c.crypto table from kCryptoFunctions and registers its opener. wrong_format is the
 * shared early exit that logs and returns no Lua values.
 */
#include "modules/crypto/crypto_module.h"

#include "engine/log.h"
#include "modules/crypto/crypto_functions.h"
#include "modules/crypto/lua_args.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

const luaL_Reg kCryptoFunctions[] = {
    {"md5", lcrypto_md5},
    {"md5sum", lcrypto_md5sum},
    {"sha1", lcrypto_sha1},
    {"hmac", lcrypto_hmac},
    {"hkdf_extract", lcrypto_hkdf_extract},
    {"hkdf_expand", lcrypto_hkdf_expand},
    {"hkdf", lcrypto_hkdf},
    {"encrypt", lcrypto_encrypt},
    {"decrypt", lcrypto_decrypt},
    {"gcm_encrypt", lcrypto_gcm_encrypt},
    {"gcm_decrypt", lcrypto_gcm_decrypt},
    {"zip", lcrypto_zip},
    {"unzip", lcrypto_unzip},
    {"gunzip", lcrypto_gunzip},
    {nullptr, nullptr},
};

}  // namespace

int wrong_format(const char* tag) {
  log_write(LOG_ERROR, tag, "wrong format");
  return 0;
}

int luaopen_c_crypto(lua_State* L) {
  // Raises a Lua error when the running Lua core and this C code disagree on the version.
  luaL_checkversion(L);
  // The size hint leaves out the closing null entry, so it equals the 14 functions.
  lua_createtable(L, 0, sizeof(kCryptoFunctions) / sizeof(kCryptoFunctions[0]) - 1);
  luaL_setfuncs(L, kCryptoFunctions, 0);
  return 1;
}

void crypto_module_register(lua_State* L) { luaL_requiref(L, "c.crypto", luaopen_c_crypto, 0); }
