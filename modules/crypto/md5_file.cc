/*
 * Streams a file through MD5 in 512-byte reads, so a file of any size is hashed with fixed memory.
 * Fd and Md5Context tie the descriptor and the digest context to scope, so both are released on
 * every return.
 */
#include "modules/crypto/md5_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <mbedtls/md5.h>

namespace {

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

struct Md5Context {
  mbedtls_md5_context ctx;
  Md5Context() { mbedtls_md5_init(&ctx); }
  ~Md5Context() { mbedtls_md5_free(&ctx); }
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;
};

}  // namespace

void md5_file(const char* path, unsigned char out[16]) {
  Fd file(open(path, O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return;
  Md5Context md5;
  mbedtls_md5_starts_ret(&md5.ctx);
  unsigned char piece[512];
  ssize_t n;
  while ((n = read(file.fd, piece, sizeof(piece))) > 0)
    mbedtls_md5_update_ret(&md5.ctx, piece, static_cast<size_t>(n));
  mbedtls_md5_finish_ret(&md5.ctx, out);
}
