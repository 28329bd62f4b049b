#include "channel/errmsg.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void set_errmsg(char** errmsg, const char* text) {
  if (errmsg == nullptr || text == nullptr || text[0] == '\0') return;
  char* copy = strdup(text);
  if (copy != nullptr) *errmsg = copy;  // out of memory: the failure goes without text
}

void set_errmsg_format(char** errmsg, const char* format, ...) {
  if (errmsg == nullptr) return;
  char buf[300];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  set_errmsg(errmsg, buf);
}

const char* errno_text(int err, char* buf, size_t len) {
  // strerror() may share one buffer between threads; the GNU strerror_r
  // returns either a constant text or `buf`.
  return strerror_r(err, buf, len);
}
