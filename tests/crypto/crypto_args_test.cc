// Every c.crypto function refuses a wrong argument count or type with
// "wrong format" under its own tag, and returns no values.
#include "tests/crypto/lua_crypto_fixture.h"

namespace {

// One refused call: the Lua expression and the tag expected in its log line.
struct BadCall {
  const char* call;
  const char* tag;
};

// The cases cover missing and extra arguments, tables, nil and booleans. They also cover a float
// 16.0 where an integer is wanted and a string '16' or '10' where a number is wanted.
const BadCall kBadCalls[] = {
    {"c.md5()", "lcrypto_md5"},
    {"c.md5('a', 'b')", "lcrypto_md5"},
    {"c.md5({})", "lcrypto_md5"},
    {"c.md5sum(nil)", "lcrypto_md5sum"},
    {"c.sha1(true)", "lcrypto_sha1"},
    {"c.hmac('SHA256', 'data')", "lcrypto_hmac"},
    {"c.hmac('SHA256', 'data', {})", "lcrypto_hmac"},
    {"c.hkdf_extract('SHA256', 'salt')", "lcrypto_hkdf_extract"},
    {"c.hkdf_expand('SHA256', 'prk', 'info', 16.0)", "lcrypto_hkdf_expand"},
    {"c.hkdf_expand('SHA256', 'prk', 'info')", "lcrypto_hkdf_expand"},
    {"c.hkdf('SHA256', 'salt', 'ikm', 'info', '16')", "lcrypto_hkdf"},
    {"c.encrypt('data')", "lcrypto_encrypt"},
    {"c.encrypt('data', nil)", "lcrypto_encrypt"},
    {"c.decrypt({}, '0123456789abcdef')", "lcrypto_decrypt"},
    {"c.gcm_encrypt('d', 'k', 'iv')", "gcm_crypt"},
    {"c.gcm_decrypt('d', 'k', 'iv', 'aad', 'extra')", "gcm_crypt"},
    {"c.zip('data', 16.0)", "lcrypto_zip"},
    {"c.zip('data')", "lcrypto_zip"},
    {"c.unzip('data')", "lcrypto_unzip"},
    {"c.unzip('data', '10')", "lcrypto_unzip"},
    {"c.gunzip()", "lcrypto_gunzip"},
    {"c.gunzip('data', nil)", "lcrypto_gunzip"},
    {"c.gunzip('data', 10, 1)", "lcrypto_gunzip"},
};

void PrintTo(const BadCall& bad, std::ostream* os) { *os << bad.call; }

class CryptoArgsTest : public LuaCryptoTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(CryptoArgsTest, RefusedWithWrongFormat) {
  const BadCall& bad = GetParam();
  // run gives the chunk's returned values as strings. An empty result means the call returned
  // nothing.
  EXPECT_TRUE(run(std::string("return ") + bad.call).empty()) << bad.call;
  // The tagged "wrong format" line may appear anywhere in the log. The whole log is printed when
  // it is missing.
  EXPECT_NE(log_text().find(std::string("[error][") + bad.tag + "]: wrong format"),
            std::string::npos)
      << bad.call << "\n" << log_text();
}

INSTANTIATE_TEST_SUITE_P(AllFunctions, CryptoArgsTest, ::testing::ValuesIn(kBadCalls));

TEST_F(LuaCryptoTest, ModuleHasItsFourteenFunctions) {
  // Counts every entry of c, asserting on the way that each one is a function.
  auto r = run(
      "local n = 0 for k, v in pairs(c) do assert(type(v) == 'function') n = n + 1 end "
      "return n");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "14");
}

TEST_F(LuaCryptoTest, NumbersAreTakenInTheirStringForm) {
  // A number argument is hashed the same as its string form, so 12 and '12' give equal digests.
  auto r = run("return c.md5(12) == c.md5('12')");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "true");
}

}  // namespace
