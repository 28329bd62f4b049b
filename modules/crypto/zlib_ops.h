#pragma once
#include <cstddef>

#include "modules/crypto/heap_bytes.h"

// One-shot zlib and gzip helpers on whole buffers.

// Deflates `in` at level 9 with the zlib wrapper into `out` (capacity
// bytes). Returns the compressed length, or -1 when the stream does not fit
// or zlib fails; the failure is printed on standard output.
long zlib_compress(const unsigned char* in, size_t in_len, unsigned char* out, size_t capacity);

// Inflates one zlib stream into `out`. Returns the length, or -1 unless the
// stream ends within `capacity` bytes and uses all of the input.
long zlib_uncompress(const unsigned char* in, size_t in_len, unsigned char* out,
                     size_t capacity);

// Inflates into a new buffer of `size` + 1 bytes. Returns the length (> 0)
// and the buffer through `out`, or -1.
long zlib_uncompress_sized(const unsigned char* in, size_t in_len, long long size,
                           HeapBytes* out);

// Inflates the first gzip member of `in`. With `size` > 0 the output may
// hold at most size + 1 bytes; with `size` <= 0 the buffer grows until the
// member ends. Returns the length and the buffer, or -1.
long gzip_uncompress(const unsigned char* in, size_t in_len, long long size, HeapBytes* out);
