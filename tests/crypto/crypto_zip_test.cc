// zip, unzip and gunzip: sizes, wrappers and damaged streams.
#include "tests/crypto/lua_crypto_fixture.h"

namespace {

using Results = std::vector<std::string>;

const char kText[] = "local text = ('compressible text, '):rep(50)\n";  // 900 bytes

// The second zip argument is the output room. The first byte 0x78 shows a zlib-wrapped stream, and
// unzip is given the expected plain size.
TEST_F(LuaCryptoTest, ZipRoundTripWithTheExactSize) {
  auto r = run(std::string(kText) +
               "local z = c.zip(text, 1000)\n"
               "return c.unzip(z, #text) == text, z:byte(1) == 0x78, #z < #text");
  EXPECT_EQ(r, (Results{"true", "true", "true"}));
}

TEST_F(LuaCryptoTest, ZipNeverGrowsItsOutput) {
  // zlib's own return code is printed: 0 after partial progress, -5 with
  // no room at all.
  testing::internal::CaptureStdout();
  // 8 bytes is too little room and 0 is none. Each failure prints zlib's code to stdout with no
  // newline and logs nothing.
  EXPECT_TRUE(run(std::string(kText) + "return c.zip(text, 8)").empty());
  EXPECT_TRUE(run(std::string(kText) + "return c.zip(text, 0)").empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "deflate error(0)deflate error(-5)");
  EXPECT_EQ(log_text(), "");
}

TEST_F(LuaCryptoTest, UnzipFailures) {
  // unzip has room for size + 1 bytes. Size #text - 2 fails while #text - 1 passes. Trailing
  // bytes, a cut stream, empty output, raw text and a negative size all fail.
  const char* calls[] = {
      "c.unzip(c.zip(text, 1000), #text - 2)",     // output longer than size + 1
      "c.unzip(c.zip(text, 1000) .. 'x', #text)",  // a byte after the stream
      "c.unzip(c.zip(text, 1000):sub(1, -2), #text)",
      "c.unzip(c.zip('', 100), 10)",  // nothing comes out
      "c.unzip(text, #text)",
      "c.unzip(c.zip(text, 1000), -1)",
  };
  for (const char* call : calls) {
    std::string before = log_text();
    EXPECT_TRUE(run(std::string(kText) + "return " + call).empty()) << call;
    EXPECT_NE(log_text().substr(before.size()).find("[lcrypto_unzip]: failed to unzip"),
              std::string::npos)
        << call;
  }
  // One byte of slack is allowed: the buffer holds size + 1 bytes.
  EXPECT_EQ(run(std::string(kText) + "return c.unzip(c.zip(text, 1000), #text - 1) == text"),
            Results{"true"});
}

class GunzipTest : public LuaCryptoTest {
 protected:
  void SetUp() override {
    LuaCryptoTest::SetUp();
    std::string plain;
    // 200000 bytes repeating "abcab", compressed twice with deflate_bytes: with true into gz, with
    // false into zl.
    for (int i = 0; i < 200000; ++i) plain.push_back("abcab"[i % 5]);
    set_global("plain", plain);
    set_global("gz", deflate_bytes(plain, true));
    set_global("zl", deflate_bytes(plain, false));
  }
};

TEST_F(GunzipTest, SizeKnownOrNot) {
  // The size is optional, and -5 or 0 behaves as if it were left out. Bytes after the gzip stream
  // are ignored, unlike with unzip.
  auto r = run(
      "return #gz * 100 < #plain, c.gunzip(gz) == plain, c.gunzip(gz, #plain) == plain, "
      "c.gunzip(gz, -5) == plain, c.gunzip(gz, 0) == plain, c.gunzip(gz .. 'trailing') == plain");
  EXPECT_EQ(r, (Results{"true", "true", "true", "true", "true", "true"}));
}

TEST_F(GunzipTest, Failures) {
  // A size two bytes short, zl's stream, a stream cut in half or by one byte, an empty string and
  // zip's output all fail with a logged message.
  const char* calls[] = {
      "c.gunzip(gz, #plain - 2)", "c.gunzip(zl)", "c.gunzip(gz:sub(1, #gz // 2))",
      "c.gunzip(gz:sub(1, -2))",  "c.gunzip('')", "c.gunzip(c.zip('', 100))",
  };
  for (const char* call : calls) {
    std::string before = log_text();
    EXPECT_TRUE(run(std::string("return ") + call).empty()) << call;
    EXPECT_NE(log_text().substr(before.size()).find("[lcrypto_gunzip]: failed to unzip"),
              std::string::npos)
        << call;
  }
}

// An allocation that cannot succeed is reported, not raised.
TEST_F(LuaCryptoTest, HugeOutputIsOutOfMemory) {
  // 1 << 60 bytes cannot be allocated. zip logs "OOM", and hkdf and unzip simply return no values.
  EXPECT_TRUE(run("return c.zip('data', 1 << 60)").empty());
  EXPECT_NE(log_text().find("[lcrypto_zip]: OOM"), std::string::npos);
  EXPECT_TRUE(run("return c.hkdf('SHA512', 's', 'k', 'i', 1 << 60)").empty());
  EXPECT_TRUE(run("return c.unzip(c.zip('data', 100), 1 << 60)").empty());
}

}  // namespace
