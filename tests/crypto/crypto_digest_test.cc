// md5, md5sum, sha1, hmac and HKDF against their standards' vectors.
#include "tests/crypto/lua_crypto_fixture.h"

namespace {

using Results = std::vector<std::string>;

// Known answers for the empty string and "abc" under md5 and sha1.
TEST_F(LuaCryptoTest, Md5AndSha1KnownAnswers) {
  auto r = run("return hex(c.md5('')), hex(c.md5('abc')), hex(c.sha1('')), hex(c.sha1('abc'))");
  EXPECT_EQ(r, (Results{"d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72",
                        "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                        "a9993e364706816aba3e25717850c26c9cd0d89d"}));
}

TEST_F(LuaCryptoTest, Md5sumReadsTheWholeFile) {
  // Longer than several 512-byte reads, not a multiple of them.
  std::string content;
  // 1500 bytes, the low byte of i * 7: two full 512-byte reads and then 476 bytes.
  for (int i = 0; i < 1500; ++i) content.push_back(static_cast<char>(i * 7));
  write_file(dir_.file("data"), content);
  set_global("path", dir_.file("data"));
  set_global("content", content);
  // A missing file gives 16 zero bytes rather than a failure, and nothing is logged.
  auto r = run("return c.md5sum(path) == c.md5(content), hex(c.md5sum(path .. '.missing'))");
  EXPECT_EQ(r, (Results{"true", "00000000000000000000000000000000"}));
  EXPECT_EQ(log_text(), "");
}

TEST_F(LuaCryptoTest, HmacSha256Rfc4231) {
  // '\11' is the Lua decimal escape for byte 11, repeated 20 times as the key.
  auto r = run(
      "return hex(c.hmac('SHA256', 'Hi There', ('\\11'):rep(20))), "
      "hex(c.hmac('SHA256', 'what do ya want for nothing?', 'Jefe'))");
  EXPECT_EQ(r, (Results{"b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
                        "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"}));
}

TEST_F(LuaCryptoTest, HmacDigestNames) {
  // 'SHA' means SHA1. MD5, SHA512 and RIPEMD160 give 16, 64 and 20 bytes. Names are case
  // sensitive, so 'sha256' returns nothing and logs nothing.
  auto r = run(
      "return c.hmac('SHA', 'd', 'k') == c.hmac('SHA1', 'd', 'k'), #c.hmac('MD5', 'd', 'k'), "
      "#c.hmac('SHA512', 'd', 'k'), #c.hmac('RIPEMD160', 'd', 'k')");
  EXPECT_EQ(r, (Results{"true", "16", "64", "20"}));
  EXPECT_TRUE(run("return c.hmac('sha256', 'd', 'k')").empty());
  EXPECT_EQ(log_text(), "");
}

// RFC 5869 test case 1, then test case 3 (empty salt and info).
TEST_F(LuaCryptoTest, HkdfRfc5869) {
  // hkdf must equal hkdf_extract followed by hkdf_expand. An empty salt and an empty info are
  // accepted.
  auto r = run(
      "local ikm, salt = ('\\11'):rep(22), unhex('000102030405060708090a0b0c')\n"
      "local info = unhex('f0f1f2f3f4f5f6f7f8f9')\n"
      "local prk = c.hkdf_extract('SHA256', salt, ikm)\n"
      "return hex(prk), hex(c.hkdf_expand('SHA256', prk, info, 42)), "
      "c.hkdf('SHA256', salt, ikm, info, 42) == c.hkdf_expand('SHA256', prk, info, 42), "
      "hex(c.hkdf_extract('SHA256', '', ikm)), hex(c.hkdf('SHA256', '', ikm, '', 42))");
  EXPECT_EQ(r, (Results{"077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
                        "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf3400"
                        "7208d5b887185865",
                        "true",
                        "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
                        "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d20"
                        "1395faa4b61a96c8"}));
}

TEST_F(LuaCryptoTest, HkdfLengthLimits) {
  // Lengths of 0 and -1 are logged as "wrong value". Lengths over 255 * 32 = 8160, a 31-byte key
  // shorter than the SHA-256 size, and an unknown digest are refused without any log line. 8160
  // itself is accepted.
  EXPECT_TRUE(run("return c.hkdf_expand('SHA256', ('p'):rep(32), 'info', 0)").empty());
  EXPECT_NE(log_text().find("[lcrypto_hkdf_expand]: wrong value"), std::string::npos);
  EXPECT_TRUE(run("return c.hkdf('SHA256', 's', 'k', 'i', -1)").empty());
  EXPECT_NE(log_text().find("[lcrypto_hkdf]: wrong value"), std::string::npos);

  std::string before = log_text();
  EXPECT_TRUE(run("return c.hkdf_expand('SHA256', ('p'):rep(32), 'i', 255 * 32 + 1)").empty());
  EXPECT_TRUE(run("return c.hkdf_expand('SHA256', ('p'):rep(31), 'i', 16)").empty());
  EXPECT_TRUE(run("return c.hkdf('nope', 's', 'k', 'i', 16)").empty());
  EXPECT_EQ(log_text(), before);
  auto r = run("return #c.hkdf_expand('SHA256', ('p'):rep(32), 'i', 255 * 32)");
  EXPECT_EQ(r, Results{"8160"});
}

}  // namespace
