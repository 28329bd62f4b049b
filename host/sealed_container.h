#pragma once
#include <cstddef>
#include <cstdint>

#include "modules/crypto/heap_bytes.h"

// A sealed script container: a 24-byte header, then the script deflated
// (zlib wrapper) and encrypted with AES-128 in ECB mode. Header numbers are
// big-endian; luav and the key field are kept as stored.
//
//   0 magic 0x20180412   4 total length (whole file)   8 packed length
//  12 plain length      16 luav (4 bytes)             20 key field (4 bytes)

enum : size_t { CONTAINER_HEADER_SIZE = 24 };
constexpr uint32_t CONTAINER_MAGIC = 0x20180412;

struct ContainerHeader {
  uint32_t magic;
  uint32_t total_len;
  uint32_t packed_len;
  uint32_t plain_len;
  unsigned char luav[4];
  unsigned char key_field[4];
};

// Reads the header from the first 24 bytes.
ContainerHeader container_header_read(const unsigned char* bytes);
// Writes `header` as the first 24 bytes.
void container_header_write(const ContainerHeader& header, unsigned char* bytes);

// Why a file is or is not a container, in the order the tests are made.
enum class ContainerShape { kSealed, kTooShort, kSizeMismatch, kBadMagic, kPackedTooLong };
ContainerShape container_shape(const unsigned char* bytes, size_t size);

// True when the bytes form a sealed container; anything else is loaded as
// a plain chunk.
bool script_is_sealed(const unsigned char* bytes, size_t size);

enum class UnsealStatus {
  kOk,
  kPayloadNotBlocks,  // payload length not a multiple of 16
  kNoStream,          // no valid zlib stream: wrong key or damaged payload
  kShortStream,       // the stream ends before the announced plain length
};

// Decrypts and inflates a container whose header passed the shape test;
// `payload` is everything after the header. Does not touch the luav stamp.
UnsealStatus container_unseal(const unsigned char* header, const unsigned char* payload,
                              size_t payload_len, HeapBytes* chunk, size_t* chunk_len);

// The loader's unsealing: container_unseal, and on success the container's
// luav field becomes the process-wide luav stamp.
bool script_unseal(const unsigned char* header, const unsigned char* payload,
                   size_t payload_len, HeapBytes* chunk, size_t* chunk_len);
