/*
 * Reads and writes the container header and opens sealed containers. A file counts as sealed only
 * when its header's total length, magic and packed length fit the file. Unsealing decrypts the
 * whole payload with the derived key, then inflates its first packed_len bytes to exactly
 * plain_len bytes. Through script_unseal, a successful unseal also records the header's luav bytes
 * as the process-wide stamp. The key is wiped right after decryption.
 */
#include "host/sealed_container.h"

#include <cstring>

#include <mbedtls/platform_util.h>

#include "host/luav_stamp.h"
#include "host/seal_key.h"
#include "modules/crypto/aes_ops.h"
#include "modules/crypto/zlib_ops.h"

namespace {

// Big-endian: the bytes 00 00 01 02 read as 258.
uint32_t read_be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void write_be32(uint32_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Deflate expands at most 1032-fold, so a larger announced plain length can
// never be reached; such a stream would be refused as short anyway, and is
// refused before its buffer is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;

}  // namespace

// Four big-endian words, then luav and key_field copied as raw bytes from offsets 16 and 20, with
// no byte-order conversion.
ContainerHeader container_header_read(const unsigned char* bytes) {
  ContainerHeader h;
  h.magic = read_be32(bytes);
  h.total_len = read_be32(bytes + 4);
  h.packed_len = read_be32(bytes + 8);
  h.plain_len = read_be32(bytes + 12);
  memcpy(h.luav, bytes + 16, 4);
  memcpy(h.key_field, bytes + 20, 4);
  return h;
}

void container_header_write(const ContainerHeader& h, unsigned char* bytes) {
  write_be32(h.magic, bytes);
  write_be32(h.total_len, bytes + 4);
  write_be32(h.packed_len, bytes + 8);
  write_be32(h.plain_len, bytes + 12);
  memcpy(bytes + 16, h.luav, 4);
  memcpy(bytes + 20, h.key_field, 4);
}

ContainerShape container_shape(const unsigned char* bytes, size_t size) {
  if (size < CONTAINER_HEADER_SIZE) return ContainerShape::kTooShort;
  ContainerHeader h = container_header_read(bytes);
  // Checks run in order and the first mismatch decides the shape; total_len must equal the file
  // size exactly, so both trailing and missing bytes fail.
  if (h.total_len != size) return ContainerShape::kSizeMismatch;
  if (h.magic != CONTAINER_MAGIC) return ContainerShape::kBadMagic;
  // Widened to 64 bits so a packed_len near 2^32 cannot wrap the sum past the check.
  if (uint64_t{h.packed_len} + CONTAINER_HEADER_SIZE > size) return ContainerShape::kPackedTooLong;
  return ContainerShape::kSealed;
}

bool script_is_sealed(const unsigned char* bytes, size_t size) {
  return container_shape(bytes, size) == ContainerShape::kSealed;
}

UnsealStatus container_unseal(const unsigned char* header, const unsigned char* payload,
                              size_t payload_len, HeapBytes* chunk, size_t* chunk_len) {
  ContainerHeader h = container_header_read(header);
  // ECB decryption works only on whole blocks.
  if (payload_len % AES_BLOCK != 0) return UnsealStatus::kPayloadNotBlocks;
  // The packed stream must lie inside the payload, since only its first packed_len bytes are
  // inflated.
  if (h.packed_len > payload_len) return UnsealStatus::kNoStream;
  // At least one byte is allocated, so an empty payload still gets a buffer.
  HeapBytes plain_payload(static_cast<unsigned char*>(malloc(payload_len > 0 ? payload_len : 1)));
  if (!plain_payload) return UnsealStatus::kNoStream;

  unsigned char key[16];
  container_key(h.key_field, key);
  int rc = aes_ecb_decrypt(payload, payload_len, key, plain_payload.get());
  mbedtls_platform_zeroize(key, sizeof(key));
  if (rc != 0) return UnsealStatus::kNoStream;

  // Checked before inflating, so no output buffer is sized from an unreachable plain_len; with
  // packed_len 10, at most 10320 plain bytes are accepted. The 64-bit ratio keeps the product from
  // overflowing.
  if (h.plain_len > kMaxInflateRatio * h.packed_len) return UnsealStatus::kShortStream;
  HeapBytes inflated;
  // Only packed_len bytes are inflated; the padding after them is ignored.
  long n = zlib_uncompress_sized(plain_payload.get(), h.packed_len, h.plain_len, &inflated);
  if (n <= 0) return UnsealStatus::kNoStream;
  // Fewer bytes than announced would leave the rest of the chunk undefined.
  if (static_cast<uint64_t>(n) < h.plain_len) return UnsealStatus::kShortStream;
  *chunk = std::move(inflated);
  *chunk_len = h.plain_len;
  return UnsealStatus::kOk;
}

bool script_unseal(const unsigned char* header, const unsigned char* payload,
                   size_t payload_len, HeapBytes* chunk, size_t* chunk_len) {
  if (container_unseal(header, payload, payload_len, chunk, chunk_len) != UnsealStatus::kOk)
    return false;
  // The stamp is written only after a complete unseal, so a failed container leaves the previous
  // stamp in place.
  luav_stamp_store(container_header_read(header).luav);
  return true;
}
