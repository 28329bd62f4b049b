// Container test and unsealing on arbitrary files. The first byte picks the
// form: even, the rest is a file as read from disk; odd, the rest is a
// header's length fields and a payload that is encrypted with this build's
// key first, so that the fuzzer reaches the inflation step.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/seal_key.h"
#include "host/sealed_container.h"
#include "modules/crypto/aes_ops.h"

namespace {

void unseal_file(const unsigned char* bytes, size_t size) {
  if (!script_is_sealed(bytes, size)) return;
  HeapBytes chunk;
  size_t chunk_len = 0;
  if (script_unseal(bytes, bytes + CONTAINER_HEADER_SIZE, size - CONTAINER_HEADER_SIZE, &chunk,
                    &chunk_len)) {
    // Touch every byte of the chunk: all of it must be inside the buffer.
    unsigned sum = 0;
    for (size_t i = 0; i < chunk_len; ++i) sum += chunk[i];
    if (sum == UINT32_MAX) __builtin_trap();
  }
}

void unseal_built(const unsigned char* data, size_t size) {
  if (size < 8) return;
  std::vector<unsigned char> payload(data + 8, data + size);
  payload.resize((payload.size() + 15) / 16 * 16);
  std::vector<unsigned char> file(CONTAINER_HEADER_SIZE + payload.size());
  ContainerHeader h{};
  h.magic = CONTAINER_MAGIC;
  h.total_len = static_cast<uint32_t>(file.size());
  uint32_t packed, plain;
  memcpy(&packed, data, 4);
  memcpy(&plain, data + 4, 4);
  h.packed_len = payload.empty() ? 0 : packed % (payload.size() + 1);
  h.plain_len = plain;
  memcpy(h.key_field, "fuzz", 4);
  container_header_write(h, file.data());
  unsigned char key[16];
  container_key(h.key_field, key);
  size_t written = 0;
  if (!payload.empty())
    aes_ecb_encrypt(payload.data(), payload.size(), key, file.data() + CONTAINER_HEADER_SIZE,
                    &written);
  unseal_file(file.data(), file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    unseal_file(data + 1, size - 1);
  else
    unseal_built(data + 1, size - 1);
  return 0;
}
