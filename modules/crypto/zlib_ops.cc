#include "modules/crypto/zlib_ops.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <zlib.h>

namespace {

// zlib counts in unsigned int; longer buffers are offered in part, which
// is safe: zlib never goes past what it is offered.
uInt clamp_uint(size_t n) { return n > UINT_MAX ? UINT_MAX : static_cast<uInt>(n); }

struct Inflater {
  z_stream zs{};
  bool ready = false;
  explicit Inflater(int window_bits) { ready = inflateInit2(&zs, window_bits) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&zs);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

struct Deflater {
  z_stream zs{};
  bool ready = false;
  Deflater() { ready = deflateInit(&zs, 9) == Z_OK; }
  ~Deflater() {
    if (ready) deflateEnd(&zs);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

// A buffer of n + 1 bytes, or none when n + 1 cannot be represented.
HeapBytes alloc_size_plus_one(long long n) {
  if (n < 0 || static_cast<unsigned long long>(n) >= SIZE_MAX) return nullptr;
  return HeapBytes(static_cast<unsigned char*>(malloc(static_cast<size_t>(n) + 1)));
}

bool grow(HeapBytes* buf, size_t capacity) {
  void* p = realloc(buf->get(), capacity);
  if (p == nullptr) return false;
  buf->release();
  buf->reset(static_cast<unsigned char*>(p));
  return true;
}

}  // namespace

long zlib_compress(const unsigned char* in, size_t in_len, unsigned char* out,
                   size_t capacity) {
  Deflater d;
  if (!d.ready) {
    fputs("deflateInit error", stdout);
    return -1;
  }
  d.zs.next_in = const_cast<unsigned char*>(in);
  d.zs.avail_in = clamp_uint(in_len);
  d.zs.next_out = out;
  d.zs.avail_out = clamp_uint(capacity);
  int rc = deflate(&d.zs, Z_FINISH);
  if (rc != Z_STREAM_END || d.zs.total_in != in_len) {
    printf("deflate error(%d)", rc);
    return -1;
  }
  return static_cast<long>(d.zs.total_out);
}

long zlib_uncompress(const unsigned char* in, size_t in_len, unsigned char* out,
                     size_t capacity) {
  Inflater inf(MAX_WBITS);
  if (!inf.ready) return -1;
  inf.zs.next_in = const_cast<unsigned char*>(in);
  inf.zs.avail_in = clamp_uint(in_len);
  inf.zs.next_out = out;
  inf.zs.avail_out = clamp_uint(capacity);
  int rc = inflate(&inf.zs, Z_FINISH);
  if (rc != Z_STREAM_END || inf.zs.total_in != in_len) return -1;
  return static_cast<long>(inf.zs.total_out);
}

long zlib_uncompress_sized(const unsigned char* in, size_t in_len, long long size,
                           HeapBytes* out) {
  HeapBytes buf = alloc_size_plus_one(size);
  if (!buf) return -1;
  long n = zlib_uncompress(in, in_len, buf.get(), static_cast<size_t>(size) + 1);
  if (n <= 0) return -1;
  *out = std::move(buf);
  return n;
}

long gzip_uncompress(const unsigned char* in, size_t in_len, long long size, HeapBytes* out) {
  if (in_len == 0) return -1;
  bool size_known = size > 0;
  if (!size_known && in_len > SIZE_MAX / 3) return -1;
  size_t capacity = size_known ? static_cast<size_t>(size) + 1 : 3 * in_len;
  if (size_known && static_cast<unsigned long long>(size) >= SIZE_MAX) return -1;

  Inflater inf(MAX_WBITS + 16);  // gzip wrapper only
  if (!inf.ready) return -1;
  HeapBytes buf;
  size_t produced = 0;
  inf.zs.next_in = const_cast<unsigned char*>(in);
  for (;;) {
    if (!grow(&buf, capacity)) return -1;
    // Offered input is topped up each round (only matters past 4 GiB).
    size_t consumed = inf.zs.total_in;
    inf.zs.next_in = const_cast<unsigned char*>(in) + consumed;
    inf.zs.avail_in = clamp_uint(in_len - consumed);
    inf.zs.next_out = buf.get() + produced;
    inf.zs.avail_out = clamp_uint(capacity - produced);
    int rc = inflate(&inf.zs, Z_FINISH);
    produced = inf.zs.total_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_BUF_ERROR || inf.zs.avail_out != 0 || size_known) return -1;
    // Output full, size unknown: double the buffer. Growing by a fixed step
    // would copy the output again every round, quadratic for data that
    // expands a lot.
    if (capacity > SIZE_MAX / 2) return -1;
    capacity *= 2;
  }
  *out = std::move(buf);
  return static_cast<long>(produced);
}
