#pragma once

struct lua_State;

// The Lua functions of c.crypto, grouped by file: ciphers, digests and key
// derivation, compression.
int lcrypto_encrypt(lua_State* L);
int lcrypto_decrypt(lua_State* L);
int lcrypto_gcm_encrypt(lua_State* L);
int lcrypto_gcm_decrypt(lua_State* L);

int lcrypto_md5(lua_State* L);
int lcrypto_md5sum(lua_State* L);
int lcrypto_sha1(lua_State* L);
int lcrypto_hmac(lua_State* L);
int lcrypto_hkdf_extract(lua_State* L);
int lcrypto_hkdf_expand(lua_State* L);
int lcrypto_hkdf(lua_State* L);

int lcrypto_zip(lua_State* L);
int lcrypto_unzip(lua_State* L);
int lcrypto_gunzip(lua_State* L);
