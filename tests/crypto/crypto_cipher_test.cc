// encrypt/decrypt (AES-128 ECB and CBC with zero padding) and GCM.
#include "tests/crypto/lua_crypto_fixture.h"

namespace {

// A 16-byte key, put in front of each chunk as Lua source.
const char kKey[] = "local key = '0123456789abcdef'\n";

// Expects exactly one returned value and gives it, or "" when nothing came back.
std::string one(const std::vector<std::string>& r) {
  EXPECT_EQ(r.size(), 1u);
  return r.empty() ? "" : r[0];
}

// Lengths round up to 16-byte blocks: 0 stays 0, 16 stays 16, and 17 becomes 32 in both ECB and
// CBC.
TEST_F(LuaCryptoTest, EncryptPadsToWholeBlocks) {
  auto r = run(std::string(kKey) +
               "return #c.encrypt('', key), #c.encrypt(('x'):rep(16), key), "
               "#c.encrypt(('x'):rep(17), key), #c.encrypt(('x'):rep(17), key, 'cbc')");
  EXPECT_EQ(r, (std::vector<std::string>{"0", "16", "32", "32"}));
}

// encrypt with no mode argument matches what decrypt undoes with 'ecb'.
TEST_F(LuaCryptoTest, Fips197KnownAnswerInEcb) {
  auto r = run(
      "local key = unhex('000102030405060708090a0b0c0d0e0f')\n"
      "local ct = c.encrypt(unhex('00112233445566778899aabbccddeeff'), key)\n"
      "return hex(ct), hex(c.decrypt(ct, key, 'ecb'))");
  EXPECT_EQ(r, (std::vector<std::string>{"69c4e0d86a7b0430d8cdb78070b4c55a",
                                         "00112233445566778899aabbccddeeff"}));
}

// 20 bytes are padded to 32, and decrypt hands back all 32: the data followed by 12 NUL bytes. The
// padding is not removed.
TEST_F(LuaCryptoTest, DecryptReturnsDataWithZeroPadding) {
  for (const char* mode : {"ecb", "cbc"}) {
    auto r = run(std::string(kKey) + "local mode = '" + mode +
                 "'\n"
                 "local data = 'twenty bytes of text'\n"
                 "return c.decrypt(c.encrypt(data, key, mode), key, mode) == "
                 "data .. ('\\0'):rep(12)");
    EXPECT_EQ(one(r), "true") << mode;
  }
}

// Rebuilds CBC by hand from single-block ECB calls: xor with the fixed vector, then with the
// previous ciphertext block. Both must equal the library's CBC output.
TEST_F(LuaCryptoTest, CbcChainsFromTheFixedVector) {
  // First block = AES(P1 xor IV), second = AES(P2 xor C1); the vector is
  // the same for every call, so two calls agree.
  auto r = run(std::string(kKey) +
               "local iv = '63847502CDCDCDCD'\n"
               "local function xor(a, b) local t = {} for i = 1, #a do "
               "t[i] = string.char(a:byte(i) ~ b:byte(i)) end return table.concat(t) end\n"
               "local p = ('A'):rep(32)\n"
               "local ct = c.encrypt(p, key, 'cbc')\n"
               "local c1 = c.encrypt(xor(p:sub(1, 16), iv), key)\n"
               "local c2 = c.encrypt(xor(p:sub(17), c1), key)\n"
               "return ct == c1 .. c2, ct == c.encrypt(p, key, 'cbc')");
  EXPECT_EQ(r, (std::vector<std::string>{"true", "true"}));
}

// Two equal plaintext blocks give equal ciphertext blocks in ECB but not in CBC. Passing nil as
// the mode behaves like leaving it out.
TEST_F(LuaCryptoTest, EcbRepeatsEqualBlocksCbcDoesNot) {
  auto r = run(std::string(kKey) +
               "local e = c.encrypt(('B'):rep(32), key)\n"
               "local b = c.encrypt(('B'):rep(32), key, 'cbc')\n"
               "return e:sub(1, 16) == e:sub(17), b:sub(1, 16) == b:sub(17), "
               "e == c.encrypt(('B'):rep(32), key, nil)");
  EXPECT_EQ(r, (std::vector<std::string>{"true", "false", "true"}));
}

// Mode names are matched exactly: upper-case 'CBC' and the unknown 'cfb' both fail with a logged
// message.
TEST_F(LuaCryptoTest, UnknownModeFails) {
  EXPECT_TRUE(run(std::string(kKey) + "return c.encrypt('data', key, 'CBC')").empty());
  EXPECT_NE(log_text().find("[lcrypto_encrypt]: failed to encrypt"), std::string::npos);
  EXPECT_TRUE(run(std::string(kKey) + "return c.decrypt(('x'):rep(16), key, 'cfb')").empty());
  EXPECT_NE(log_text().find("[lcrypto_decrypt]: failed to decrypt"), std::string::npos);
}

TEST_F(LuaCryptoTest, DecryptRefusesPartialBlocks) {
  // 15 bytes is not a whole 16-byte block, and the length is shown in the log.
  EXPECT_TRUE(run(std::string(kKey) + "return c.decrypt(('x'):rep(15), key)").empty());
  EXPECT_NE(log_text().find("[lcrypto_decrypt]: wrong len(15) for decrypt"), std::string::npos);
}

// Only 16 key bytes are used: a longer key works like its first 16 bytes,
// a shorter one is refused rather than read past its end.
TEST_F(LuaCryptoTest, KeyLength) {
  // key .. 'more' is 20 bytes and encrypts like the 16-byte key. 'short key' has only 9 bytes and
  // is refused.
  auto r = run(std::string(kKey) +
               "return c.encrypt('data', key .. 'more') == c.encrypt('data', key)");
  EXPECT_EQ(one(r), "true");
  EXPECT_TRUE(run("return c.encrypt('data', 'short key')").empty());
  EXPECT_NE(log_text().find("[lcrypto_encrypt]: failed to encrypt"), std::string::npos);
  EXPECT_TRUE(run("return c.decrypt(('x'):rep(16), 'short key', 'cbc')").empty());
  EXPECT_NE(log_text().find("[lcrypto_decrypt]: failed to decrypt"), std::string::npos);
}

// Test case 4 of the GCM paper by McGrew and Viega (AES-128 with
// additional data).
const char kGcmCase4[] =
    "local k = unhex('feffe9928665731c6d6a8f9467308308')\n"
    "local p = unhex('d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39')\n"
    "local a = unhex('feedfacedeadbeeffeedfacedeadbeefabaddad2')\n"
    "local iv = unhex('cafebabefacedbaddecaf888')\n";

// gcm_encrypt returns the ciphertext and a 16-byte tag. gcm_decrypt returns the plaintext and a
// tag of its own, which the caller compares with the original.
TEST_F(LuaCryptoTest, GcmKnownAnswer) {
  auto r = run(std::string(kGcmCase4) +
               "local ct, tag = c.gcm_encrypt(p, k, iv, a)\n"
               "local pt, tag2 = c.gcm_decrypt(ct, k, iv, a)\n"
               "return hex(ct), hex(tag), pt == p, tag2 == tag");
  EXPECT_EQ(r, (std::vector<std::string>{
                   "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b2"
                   "5466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
                   "5bc94fbc3221a5db94fae95ae7121a47", "true", "true"}));
}

TEST_F(LuaCryptoTest, GcmWithoutAdditionalData) {
  // Test case 2: zero key, zero vector, one zero block, no additional data.
  auto r = run("local ct, tag = c.gcm_encrypt(('\\0'):rep(16), ('\\0'):rep(16), "
               "('\\0'):rep(12), '')\n"
               "return hex(ct), hex(tag)");
  EXPECT_EQ(r, (std::vector<std::string>{"0388dace60b6a392f328c2b971b2fe78",
                                         "ab6e47d42cec13bdf53a67b21257bddf"}));
}

// A 20-byte key and an empty vector are refused without any log line. A 32-byte key is accepted:
// empty plaintext gives 0 bytes of ciphertext and a 16-byte tag.
TEST_F(LuaCryptoTest, GcmRefusalsAreSilent) {
  EXPECT_TRUE(run("return c.gcm_encrypt('data', ('k'):rep(20), 'iv', '')").empty());
  EXPECT_TRUE(run("return c.gcm_decrypt('data', ('k'):rep(16), '', '')").empty());
  EXPECT_EQ(log_text(), "");
  auto r = run("local ct, tag = c.gcm_encrypt('', ('k'):rep(32), 'iv', 'aad') "
               "return #ct, #tag");
  EXPECT_EQ(r, (std::vector<std::string>{"0", "16"}));
}

}  // namespace
