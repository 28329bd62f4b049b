// The buffer-level inflaters: every output size around the growth steps of
// gzip_uncompress comes back whole, and a known size is never exceeded.
#include <gtest/gtest.h>

#include <string>

#include "modules/crypto/zlib_ops.h"
#include "tests/crypto/lua_crypto_fixture.h"

namespace {

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string as_string(const HeapBytes& buf, long n) {
  return std::string(reinterpret_cast<const char*>(buf.get()), static_cast<size_t>(n));
}

// Mixed data: runs of one byte between pseudo-random bytes, so that the
// expansion factor varies with the length.
std::string sample(size_t n) {
  std::string s;
  unsigned x = 12345;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    if (x >> 28 == 0)
      s.append((x >> 8) % 700, 'r');
    else
      s.push_back(static_cast<char>(x >> 16));
  }
  s.resize(n);
  return s;
}

TEST(GzipUncompress, EveryLengthComesBackWhole) {
  for (size_t n = 1; n < 6000; n += 37) {
    std::string plain = sample(n);
    std::string gz = deflate_bytes(plain, true);
    HeapBytes out;
    long got = gzip_uncompress(bytes(gz), gz.size(), 0, &out);
    ASSERT_EQ(got, static_cast<long>(n)) << n;
    EXPECT_EQ(as_string(out, got), plain) << n;
  }
}

TEST(GzipUncompress, OutputsThatFillTheBufferExactly) {
  // The first capacity is 3 x the input length and then doubles; outputs
  // of exactly a capacity, and one byte more, must both come back whole.
  int exact_fits = 0;
  for (size_t n = 1; n < 600; ++n) {
    std::string plain(n, 'q');
    std::string gz = deflate_bytes(plain, true);
    HeapBytes out;
    long got = gzip_uncompress(bytes(gz), gz.size(), 0, &out);
    ASSERT_EQ(got, static_cast<long>(n)) << n;
    EXPECT_EQ(as_string(out, got), plain);
    for (size_t cap = 3 * gz.size(); cap <= n; cap *= 2) exact_fits += cap == n;
  }
  EXPECT_GE(exact_fits, 2);
}

TEST(GzipUncompress, KnownSizeBoundsTheOutput) {
  std::string plain = sample(5000);
  std::string gz = deflate_bytes(plain, true);
  HeapBytes out;
  EXPECT_EQ(gzip_uncompress(bytes(gz), gz.size(), 4999, &out), 5000);
  EXPECT_EQ(gzip_uncompress(bytes(gz), gz.size(), 4998, &out), -1);
  EXPECT_EQ(gzip_uncompress(bytes(gz), 0, 0, &out), -1);
}

TEST(ZlibUncompressSized, RefusesImpossibleSizes) {
  std::string z = deflate_bytes("hello", false);
  HeapBytes out;
  EXPECT_EQ(zlib_uncompress_sized(bytes(z), z.size(), 5, &out), 5);
  EXPECT_EQ(zlib_uncompress_sized(bytes(z), z.size(), -1, &out), -1);
  EXPECT_EQ(zlib_uncompress_sized(bytes(z), z.size(), 3, &out), -1);
}

}  // namespace
