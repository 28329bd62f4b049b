#include "channel/scli.h"

#include <cstdio>
#include <cstdlib>
#include <sys/time.h>

#include "channel/errmsg.h"
#include "channel/local_sock.h"
#include "channel/owned.h"
#include "channel/scli_message.h"
#include "channel/stream_read.h"

namespace {

// Every single wait of a request (connect, room to write, each part of the
// reply) gets the full time; a request that keeps moving has no overall
// limit.
constexpr struct timeval kRequestTimeout = {180, 0};

}  // namespace

int scli_request(const char* dir, int nwords, char** words, char** reply, char** errmsg) {
  if (reply != nullptr) *reply = nullptr;
  if (errmsg != nullptr) *errmsg = nullptr;
  if (nwords < 1 || nwords > 3) {
    set_errmsg(errmsg, kScliUsage);
    return -1;
  }
  MallocText message(scli_build_message(nwords, words, errmsg));
  if (!message) return -1;

  char path[256];
  snprintf(path, sizeof(path), "%s/.__scli", dir != nullptr ? dir : "");
  UniqueFd fd(local_sock_connect(path, errmsg, kRequestTimeout));
  if (fd.get() < 0) return -1;
  if (local_sock_write(fd.get(), message.get(), errmsg, kRequestTimeout) != 0) return -1;

  char* text = nullptr;
  if (stream_read_message(fd.get(), &text, errmsg, kRequestTimeout) != 0) return -1;
  if (reply != nullptr)
    *reply = text;
  else
    free(text);
  return 0;
}
